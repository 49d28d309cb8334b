#pragma once
// Reading a PDF file back through Debian's poppler-utils (pdfinfo, pdftotext, pdfimages,
// pdffonts). Plain functions without the test framework, so that the benchmarks read their
// PDF files the same way. Every file read so is also checked by qpdf and rendered by MuPDF,
// once for each state of it; what they say goes to the complaint handler (the tests' fails
// the test).

#include "tests/support/command.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace testing_support {

// What `qpdf --check` and MuPDF's `mutool draw` (every page) say against the file: empty when
// qpdf finds nothing and MuPDF renders every page without an error or a warning.
inline std::string PdfReaderComplaints(const std::string& path)
{
    std::string complaints;
    int status = -1;
    const std::string qpdf = CommandOutput("qpdf --check " + ShellQuoted(path) + " 2>&1",
                                           &status);
    if (status != 0 ||
        qpdf.find("No syntax or stream encoding errors found") == std::string::npos)
        complaints += "qpdf --check (exit status " + std::to_string(status) + "):\n" + qpdf;
    const std::string mupdf = CommandOutput("mutool draw -q -r 24 -F png -o /dev/null " +
                                                ShellQuoted(path) + " 2>&1",
                                            &status);
    // Debian's MuPDF says this of itself, whatever the file.
    const std::string noIcc = "warning: ICC support is not available\n";
    std::string said = mupdf;
    for (size_t at; (at = said.find(noIcc)) != std::string::npos;)
        said.erase(at, noIcc.size());
    if (status != 0 || !said.empty())
        complaints += "mutool draw (exit status " + std::to_string(status) + "):\n" + said;
    return complaints;
}

// Where complaints about a file go: to stderr unless a handler is set.
using PdfComplaintHandler = void (*)(const std::string& path, const std::string& complaints);
inline PdfComplaintHandler& PdfComplaintsGoTo()
{
    static PdfComplaintHandler handler = nullptr;
    return handler;
}

// Checks the file by the readers unless it is as it was when they last read it.
inline void CheckPdfReaders(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return;
    static std::map<std::string, std::string> checked;
    const std::string state = std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                              std::to_string(st.st_mtim.tv_sec) + "." +
                              std::to_string(st.st_mtim.tv_nsec);
    std::string& last = checked[path];
    if (last == state)
        return;
    last = state;
    const std::string complaints = PdfReaderComplaints(path);
    if (complaints.empty())
        return;
    if (PdfComplaintsGoTo())
        PdfComplaintsGoTo()(path, complaints);
    else
        std::fprintf(stderr, "%s: %s", path.c_str(), complaints.c_str());
}

// pdfinfo's report on the file, its complaints included.
inline std::string PdfInfo(const std::string& path)
{
    CheckPdfReaders(path);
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
    CheckPdfReaders(path);
    return CommandOutput("pdftotext " + options + (options.empty() ? "" : " ") +
                         ShellQuoted(path) + " -");
}

// A word of the file and its box, as pdftotext -bbox finds them.
struct PdfWord {
    std::string word;
    double box[4];  // xMin, yMin, xMax, yMax in points
};

inline std::vector<PdfWord> PdfWords(const std::string& path)
{
    std::vector<PdfWord> words;
    const std::string html = PdfText(path, "-bbox");
    size_t at = 0;
    while ((at = html.find("<word ", at)) != std::string::npos) {
        PdfWord w{};
        const size_t end = html.find("</word>", at);
        const std::string tag = html.substr(at, end - at);
        const char* names[] = {"xMin=\"", "yMin=\"", "xMax=\"", "yMax=\""};
        for (int side = 0; side < 4; ++side)
            w.box[side] = std::stod(tag.substr(tag.find(names[side]) + 6));
        w.word = tag.substr(tag.find('>') + 1);
        words.push_back(w);
        at = end;
    }
    return words;
}

// pdfimages' list of the pictures in the file.
inline std::string PdfImages(const std::string& path)
{
    CheckPdfReaders(path);
    return CommandOutput("pdfimages -list " + ShellQuoted(path));
}

// pdffonts' list of the fonts in the file.
inline std::string PdfFonts(const std::string& path)
{
    CheckPdfReaders(path);
    return CommandOutput("pdffonts " + ShellQuoted(path));
}

}  // namespace testing_support
