/*
 * Saves a report to a temporary file, reads it back and sends it as the attachment of one SMTP
 * message through libcurl. MailReport runs the whole route: it saves the report, builds the
 * krMail, reads the server from the settings and hands both to SendMail, which checks them before
 * it connects. SendMail tells of a failure through its error text alone, and MailReport passes
 * that text to the host. The two settings functions work in one config group and put the store's
 * path back afterwards, because its other users read relative to that path.
 */
#include "engine/mailOutput.h"

#include "db/kcDatabase.h"
#include "db/tables.h"
#include "engine/curlTransfer.h"
#include "engine/ftpDestination.h"
#include "engine/ftpUpload.h"
#include "engine/krRunHost.h"
#include "engine/krRunner.h"

#include <wx/base64.h>
#include <wx/config.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <ctime>
#include <memory>

namespace {
// The leading slash makes the path absolute, so it does not depend on the group the store was in.
const char* const kGroup = "/Mail";

// Releases what a message's transfer was given.
struct MailParts {
    curl_mime* mime = nullptr;
    curl_slist* headers = nullptr;
    curl_slist* recipients = nullptr;
    // The libcurl free functions accept null, so an early return in SendMail releases just the
    // parts made so far.
    ~MailParts()
    {
        curl_mime_free(mime);
        curl_slist_free_all(headers);
        curl_slist_free_all(recipients);
    }
};

// SendMail refuses a sender or recipient with CR or LF, which would end a header line too early.
bool HasLineBreak(const wxString& text) { return text.find_first_of("\r\n") != wxString::npos; }

// A header value as RFC 2047 asks when it is not plain ASCII.
wxString HeaderText(const wxString& text)
{
    if (text.IsAscii())
        return text;
    const wxScopedCharBuffer utf8 = text.utf8_str();
    // The Base64 is taken over the UTF-8 bytes: "Käse" becomes "=?UTF-8?B?S8Okc2U=?=".
    return "=?UTF-8?B?" + wxBase64Encode(utf8.data(), utf8.length()) + "?=";
}

// The Date header, in English whatever the locale.
wxString DateHeader()
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // UTC, to match the fixed +0000 below. gmtime_r fills the local struct instead of a buffer
    // shared between threads.
    gmtime_r(&now, &t);
    return wxString::Format("Date: %s, %02d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday],
                            t.tm_mday, months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min,
                            t.tm_sec);
}

// A file name for the temporary copy: the attachment's own, without any folder.
wxString LocalName(const wxString& attachmentName)
{
    // "out/a\b.pdf" gives "a_b.pdf"; "out/" leaves nothing and gets the default name.
    wxString name = attachmentName.AfterLast('/');
    name.Replace("\\", "_");
    return name.empty() ? wxString("report.txt") : name;
}
}  // namespace

krMailServer ReadMailServer(wxConfigBase& store)
{
    krMailServer s;
    const wxString oldPath = store.GetPath();
    store.SetPath(kGroup);
    s.host = store.Read("Host", wxString()).Strip(wxString::both);
    s.user = store.Read("User", wxString());
    s.password = store.Read("Password", wxString());
    s.sender = store.Read("Sender", wxString()).Strip(wxString::both);
    // The word TLS, in upper or lower case, selects TLS from the first byte; a missing or unknown
    // value means STARTTLS.
    s.security = store.Read("Security", wxString()).Upper() == "TLS"
                     ? krMailServer::Security::kTls
                     : krMailServer::Security::kStartTls;
    // The port that goes with the security mode is set first, and just a number from 1 to 65535
    // replaces it: "abc", 0 and 70000 leave it as it is.
    s.port = s.security == krMailServer::Security::kTls ? 465 : 587;
    unsigned long port = 0;
    if (store.Read("Port", wxString()).ToULong(&port) && port >= 1 && port <= 65535)
        s.port = static_cast<unsigned short>(port);
    store.SetPath(oldPath);
    return s;
}

bool WriteMailServer(wxConfigBase& store, const krMailServer& s)
{
    const wxString oldPath = store.GetPath();
    store.SetPath(kGroup);
    // The chain stops at the first write that fails, so the later keys then keep their old values.
    bool ok = store.Write("Host", s.host) && store.Write("Port", wxString::Format("%u", s.port)) &&
              store.Write("User", s.user) && store.Write("Password", s.password) &&
              store.Write("Security",
                          s.security == krMailServer::Security::kTls ? "TLS" : "STARTTLS") &&
              store.Write("Sender", s.sender);
    store.SetPath(oldPath);
    // Flush stands first so that it runs even after a failed write; the result is true only when
    // both went well.
    return store.Flush() && ok;
}

std::vector<wxString> SplitRecipients(const wxString& list)
{
    std::vector<wxString> to;
    wxStringTokenizer parts(list, ",;");
    while (parts.HasMoreTokens()) {
        const wxString address = parts.GetNextToken().Strip(wxString::both);
        if (!address.empty())
            to.push_back(address);
    }
    return to;
}

wxString AttachmentType(const wxString& fileName)
{
    const wxString name = fileName.AfterLast('/');
    // AfterLast gives the whole string when there is no dot, so without the Contains test a file
    // named just "pdf" would count as a PDF. The folder is cut off first, so that a dot in its
    // name does not count either.
    const wxString extension = name.Contains(".") ? name.AfterLast('.').Lower() : wxString();
    static const struct {
        const char* extension;
        const char* type;
    } types[] = {
        {"txt", "text/plain; charset=UTF-8"},
        {"csv", "text/csv; charset=UTF-8"},
        {"pdf", "application/pdf"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
    };
    for (const auto& t : types)
        if (extension == t.extension)
            return t.type;
    return "application/octet-stream";
}

bool SendMail(const krMailServer& server, const krMail& mail, wxString& error,
              unsigned timeoutSeconds)
{
    // These checks need no connection, so a missing setting is told at once instead of after a
    // network wait.
    if (server.host.empty()) {
        error = "No mail server is set in the settings";
        return false;
    }
    if (server.sender.empty() || HasLineBreak(server.sender)) {
        error = "No sender address is set for the mail server in the settings";
        return false;
    }
    if (mail.to.empty()) {
        error = "The message has no recipient";
        return false;
    }
    krCurl curl(timeoutSeconds);
    CURL* h = curl.Handle();
    if (!h) {
        error = curl_easy_strerror(CURLE_FAILED_INIT);
        return false;
    }
    // Declared after curl, so it is destroyed before it on each return. The lists and the MIME
    // tree must live until Perform is done, because libcurl keeps pointers to them and no copies.
    MailParts parts;
    wxString toHeader;
    for (const wxString& address : mail.to) {
        if (HasLineBreak(address)) {
            error = "A recipient address holds a line break";
            return false;
        }
        // Each address goes to two places: this list, which tells the server where to deliver, and
        // the To header, which the readers see.
        parts.recipients = curl_slist_append(parts.recipients, address.utf8_str());
        toHeader += (toHeader.empty() ? "" : ", ") + address;
    }
    // A line break in the subject becomes a space and does not stop the message, unlike one in an
    // address. The body text below uses the same cleaned subject.
    wxString subject = mail.subject;
    subject.Replace("\r", " ");
    subject.Replace("\n", " ");
    for (const wxString& header : {"From: " + server.sender, "To: " + toHeader,
                                   "Subject: " + HeaderText(subject), DateHeader()})
        parts.headers = curl_slist_append(parts.headers, header.utf8_str());

    parts.mime = curl_mime_init(h);
    curl_mimepart* body = curl_mime_addpart(parts.mime);
    const wxString bodyText = wxString::Format("The report \"%s\" is attached.\r\n", subject);
    const wxScopedCharBuffer text = bodyText.utf8_str();
    // libcurl copies the data, so the buffer need not outlive the call. Quoted-printable carries a
    // report name that is not ASCII over 7-bit mail.
    curl_mime_data(body, text.data(), text.length());
    curl_mime_type(body, "text/plain; charset=UTF-8");
    curl_mime_encoder(body, "quoted-printable");
    curl_mimepart* file = curl_mime_addpart(parts.mime);
    // This is a copy as well, so a large attachment is in memory twice while it is sent.
    curl_mime_data(file, mail.attachment.data(), mail.attachment.size());
    curl_mime_filename(file, mail.attachmentName.utf8_str());
    curl_mime_type(file, AttachmentType(mail.attachmentName).utf8_str());
    curl_mime_encoder(file, "base64");

    const bool tls = server.security == krMailServer::Security::kTls;
    // With smtps the connection is encrypted from the start; with smtp it opens in plain text and
    // is upgraded before the login.
    const wxString url = wxString::Format("%s://%s:%u", tls ? "smtps" : "smtp", server.host,
                                          server.port);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // libcurl copies string options, so the temporary buffers from utf8_str(), here and below, may
    // end with their statements.
    curl_easy_setopt(h, CURLOPT_URL, static_cast<const char*>(url.utf8_str()));
    // STARTTLS is required: the password and the report never cross the network in the clear.
    if (!tls)
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // Without a user name no login is set up, for servers that take mail without one.
    if (!server.user.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, static_cast<const char*>(server.user.utf8_str()));
        curl_easy_setopt(h, CURLOPT_PASSWORD,
                         static_cast<const char*>(server.password.utf8_str()));
    }
    // The angle brackets are added here, so the Sender setting holds the bare address.
    curl_easy_setopt(h, CURLOPT_MAIL_FROM,
                     static_cast<const char*>(("<" + server.sender + ">").utf8_str()));
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, parts.recipients);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, parts.headers);
    curl_easy_setopt(h, CURLOPT_MIMEPOST, parts.mime);
    const CURLcode code = curl.Perform();
    if (code == CURLE_OK)
        return true;
    error = curl.FailureText(code);
    return false;
}

bool MailReport(krRunner& runner, unsigned reportId, const wxString& recipients,
                const wxString& attachmentName, bool textOnly, int page)
{
    kcDatabase& db = *runner.GetDatabase();
    const wxString reportName = db.GetString(tables::kReports, "name", reportId);
    // textOnly wins over the extension of the attachment name.
    const krOutputKind kind = textOnly ? krOutputKind::kText : OutputKindOf(attachmentName);
    const bool text = kind == krOutputKind::kText;
    const bool onePicture = kind == krOutputKind::kJpeg;

    // This creates an empty file to reserve a unique name. The report is saved beside it under
    // that name plus the attachment's own, which keeps the extension.
    const wxString temp = wxFileName::CreateTempFileName("KAVOMail");
    const wxString saveTo = temp + "-" + LocalName(attachmentName);
    const wxString localFile = onePicture ? PageFilePath(saveTo, page) : saveTo;
    // Holds both paths and deletes the files on each return below, also when the save failed after
    // writing a part. wxLogNull keeps a failed removal out of the log.
    struct Cleanup {
        wxString a, b;
        ~Cleanup()
        {
            wxLogNull quiet;
            for (const wxString& f : {a, b})
                if (!f.empty() && wxFileExists(f))
                    wxRemoveFile(f);
        }
    } cleanup{temp, localFile};
    if (temp.empty() || !runner.Save(reportId, saveTo, text, page))
        return false;

    krMail mail;
    mail.subject = reportName;
    mail.to = SplitRecipients(recipients);
    mail.attachmentName = onePicture ? PageFilePath(attachmentName, page) : attachmentName;
    wxString error;
    bool sent = false;
    // The first obstacle decides the error text. Get(false) gives null instead of creating a
    // config object when the program has set none.
    if (!ReadWholeFile(localFile, mail.attachment))
        error = "Cannot read the saved report " + localFile;
    else if (wxConfigBase* store = wxConfigBase::Get(false))
        sent = SendMail(ReadMailServer(*store), mail, error, db.TimeoutSeconds());
    else
        error = "No mail server is set in the settings";
    if (!sent)
        runner.Host().ShowError(runner.GetParent(),
                                wxString::Format("The report \"%s\" was not e-mailed to %s: %s",
                                                 reportName, recipients, error),
                                "E-mail Error");
    return sent;
}
