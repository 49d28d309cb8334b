#include "engine/saveText.h"

#include <wx/log.h>

namespace saveText {

namespace {
void ReplaceAll(std::string& text, const char* from, char to)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == from[0] && i + 1 < text.size() && text[i + 1] == from[1]) {
            out += to;
            ++i;
        } else {
            out += text[i];
        }
    }
    text.swap(out);
}
}  // namespace

std::string Unescape(std::string separator)
{
    ReplaceAll(separator, "\\n", '\n');
    ReplaceAll(separator, "\\r", '\r');
    ReplaceAll(separator, "\\t", '\t');
    return separator;
}

void Writer::Flush()
{
    if (m_buffer.empty())
        return;
    // A failing write is logged by the file layer at every block; the caller reports it once
    // from the stream's state.
    wxLogNull quiet;
    m_out.Write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

}  // namespace saveText
