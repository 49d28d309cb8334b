/*
 * Works out, by string handling alone, where a report goes and what it is written as. A connect
 * string is cut into its parts first; its host may still carry a port, which SplitServerPort takes
 * off in a second step. The output kind depends only on the extension of the file name, and the
 * text and PDF tests both ask OutputKindOf.
 */
#include "engine/ftpDestination.h"

krFtpDestination SplitConnectString(const wxString& connect)
{
    krFtpDestination d;
    const wxString account = connect.BeforeFirst('@');
    d.user = account.BeforeFirst(':');
    d.password = account.AfterLast(':');
    d.host = connect.AfterLast('@').BeforeFirst('/');
    // The "/" after the host is dropped: "host/out/r.txt" gives "out/r.txt", and "host//out/r.txt"
    // gives "/out/r.txt".
    d.remotePath = connect.AfterFirst('/');
    d.textOnly = IsTextOutputPath(connect);
    return d;
}

void SplitServerPort(const wxString& server, wxString& host, unsigned short& port)
{
    // Set first, so that each early return below leaves the whole name with port 21.
    host = server;
    port = 21;
    const int colon = server.Find(':', true);
    if (colon == wxNOT_FOUND)
        return;
    const wxString digits = server.Mid(colon + 1);
    // Five digits at most keep the sum within 99999, so it cannot overflow; "host:70000" gets
    // through the loop and is turned down by the range check.
    if (digits.empty() || digits.length() > 5)
        return;
    unsigned long number = 0;
    for (wxUniChar c : digits) {
        if (c < '0' || c > '9')
            return;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535)
        return;
    host = server.Left(colon);
    port = static_cast<unsigned short>(number);
}

wxString PageFilePath(const wxString& path, int page)
{
    if (page <= 1)
        return path;
    const wxString suffix = wxString::Format("-%d", page);
    const size_t slash = path.find_last_of("/");
    const size_t nameStart = slash == wxString::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A leading dot names a hidden file; it is not an extension.
    if (dot == wxString::npos || dot <= nameStart)
        return path + suffix;
    return path.Left(dot) + suffix + path.Mid(dot);
}

krOutputKind OutputKindOf(const wxString& path)
{
    const wxString name = path.AfterLast('/');
    // A name without any "." has no extension (AfterLast would give the whole name).
    if (!name.Contains("."))
        return krOutputKind::kJpeg;
    const wxString extension = name.AfterLast('.').Lower();
    if (extension == "txt")
        return krOutputKind::kText;
    if (extension == "pdf")
        return krOutputKind::kPdf;
    if (extension == "xlsx")
        return krOutputKind::kXlsx;
    if (extension == "csv")
        return krOutputKind::kCsv;
    return krOutputKind::kJpeg;
}

wxString ExtensionOf(krOutputKind kind)
{
    // Keep in step with OutputKindOf: each extension given here, the empty one included, is read
    // back there as the same kind.
    switch (kind) {
    case krOutputKind::kText:
        return ".txt";
    case krOutputKind::kPdf:
        return ".pdf";
    case krOutputKind::kXlsx:
        return ".xlsx";
    case krOutputKind::kCsv:
        return ".csv";
    case krOutputKind::kJpeg:
        break;
    }
    return wxString();
}

bool IsTextOutputPath(const wxString& path) { return OutputKindOf(path) == krOutputKind::kText; }

bool IsPdfOutputPath(const wxString& path) { return OutputKindOf(path) == krOutputKind::kPdf; }
