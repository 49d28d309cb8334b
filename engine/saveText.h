#pragma once
// The plain parts of a report's text output: the separators as stored in a layout, and a
// buffered writer, so that a large query is written in few large blocks.

#include <wx/stream.h>

#include <string>

namespace saveText {

// "\n", "\r" and "\t" written as two characters become a newline, a carriage return and a
// tab, in that order.
std::string Unescape(std::string separator);

class Writer {
public:
    explicit Writer(wxOutputStream& out) : m_out(out) {}
    ~Writer() { Flush(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void Append(const char* bytes, size_t length)
    {
        m_buffer.append(bytes, length);
        if (m_buffer.size() >= kBlockBytes)
            Flush();
    }
    void Append(const std::string& bytes) { Append(bytes.data(), bytes.size()); }
    // Hands the buffer to the stream; the stream's error state tells whether it took it.
    void Flush();

    static constexpr size_t kBlockBytes = 1 << 18;

private:
    wxOutputStream& m_out;
    std::string m_buffer;
};

}  // namespace saveText
