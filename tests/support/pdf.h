#pragma once
// Reading a PDF file back through Debian's poppler-utils (pdfinfo, pdftotext, pdfimages,
// pdffonts). Plain functions without the test framework, so that the benchmarks read their
// PDF files the same way.

#include "tests/support/command.h"

#include <cstdlib>
#include <string>

namespace testing_support {

// pdfinfo's report on the file, its complaints included.
inline std::string PdfInfo(const std::string& path)
{
    return CommandOutput("pdfinfo " + ShellQuoted(path) + " 2>&1");
}

// The value of one "Key: value" line of pdfinfo's report.
inline std::string PdfInfoValue(const std::string& info, const std::string& key)
{
    const size_t at = info.find(key + ":");
    if (at == std::string::npos)
        return "";
    const size_t start = info.find_first_not_of(' ', at + key.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}

// Pages of the file, 0 when pdfinfo cannot read it.
inline int PdfPageCount(const std::string& path)
{
    return std::atoi(PdfInfoValue(PdfInfo(path), "Pages").c_str());
}

// The text pdftotext finds (pages end with a form feed); `options` such as "-layout" or
// "-f 2 -l 2" go before the file name.
inline std::string PdfText(const std::string& path, const std::string& options = "")
{
    return CommandOutput("pdftotext " + options + (options.empty() ? "" : " ") +
                         ShellQuoted(path) + " -");
}

// pdfimages' list of the pictures in the file.
inline std::string PdfImages(const std::string& path)
{
    return CommandOutput("pdfimages -list " + ShellQuoted(path));
}

// pdffonts' list of the fonts in the file.
inline std::string PdfFonts(const std::string& path)
{
    return CommandOutput("pdffonts " + ShellQuoted(path));
}

}  // namespace testing_support
