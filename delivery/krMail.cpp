#include "delivery/krMail.h"

#include "delivery/krCurl.h"

#include <wx/base64.h>
#include <wx/config.h>
#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <memory>

namespace {
const char* const kGroup = "/Mail";

// The message as curl reads it for the DATA command.
struct MessageReader {
    const std::string& message;
    size_t at = 0;
    static size_t Read(char* buffer, size_t size, size_t count, void* self)
    {
        auto* r = static_cast<MessageReader*>(self);
        const size_t n = std::min(size * count, r->message.size() - r->at);
        std::memcpy(buffer, r->message.data() + r->at, n);
        r->at += n;
        return n;
    }
};

bool HasControl(const wxString& text)
{
    for (wxUniChar c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

bool IsAtomChar(wxUniChar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c.IsAscii() && std::strchr("!#$%&'*+-/=?^_`{|}~", static_cast<char>(c)) && c != 0);
}

bool IsDotAtom(const wxString& text)
{
    if (text.empty() || text[0] == '.' || text.Last() == '.' || text.Contains(".."))
        return false;
    for (wxUniChar c : text)
        if (c != '.' && !IsAtomChar(c))
            return false;
    return true;
}

// Splits at commas and semicolons that stand outside quotes, comments and angle brackets.
std::vector<wxString> SplitAddressList(const wxString& list)
{
    std::vector<wxString> entries;
    wxString entry;
    bool quoted = false, escaped = false, angle = false;
    int comment = 0;
    for (wxUniChar c : list) {
        if (escaped)
            escaped = false;
        else if (c == '\\' && (quoted || comment))
            escaped = true;
        else if (quoted)
            quoted = c != '"';
        else if (comment)
            comment += c == '(' ? 1 : c == ')' ? -1 : 0;
        else if (c == '"')
            quoted = true;
        else if (c == '(')
            comment = 1;
        else if (c == '<')
            angle = true;
        else if (c == '>')
            angle = false;
        else if ((c == ',' || c == ';') && !angle) {
            entries.push_back(entry);
            entry.clear();
            continue;
        }
        entry += c;
    }
    entries.push_back(entry);
    return entries;
}

// The entry without its comments; false when a quote or comment does not end.
bool WithoutComments(const wxString& entry, wxString& out)
{
    bool quoted = false, escaped = false;
    int comment = 0;
    for (wxUniChar c : entry) {
        if (comment) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '(')
                ++comment;
            else if (c == ')' && --comment == 0)
                out += ' ';
            continue;
        }
        if (escaped)
            escaped = false;
        else if (quoted && c == '\\')
            escaped = true;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(') {
            comment = 1;
            continue;
        }
        out += c;
    }
    return !quoted && !comment && !escaped;
}

// A display name (atoms and quoted strings) as the reader sees it; false for anything else.
bool PhraseText(const wxString& phrase, wxString& name)
{
    bool quoted = false, escaped = false, space = false;
    for (wxUniChar c : phrase) {
        if (escaped) {
            escaped = false;
        } else if (quoted && c == '\\') {
            escaped = true;
            continue;
        } else if (c == '"') {
            quoted = !quoted;
            continue;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            space = !name.empty();
            continue;
        } else if (!quoted && c != '.' && c.IsAscii() && !IsAtomChar(c)) {
            return false;
        }
        if (space)
            name += ' ';
        space = false;
        name += c;
    }
    return !quoted && !escaped;
}

bool ParseMailbox(const wxString& entry, krMailbox& mailbox)
{
    wxString text;
    if (HasControl(entry) || !WithoutComments(entry, text))
        return false;
    text.Trim(true).Trim(false);
    // The first "<" outside quotes opens the address, and its ">" must end the entry.
    bool quoted = false, escaped = false;
    size_t open = wxString::npos;
    for (size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (escaped)
            escaped = false;
        else if (quoted && c == '\\')
            escaped = true;
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '<' && open == wxString::npos)
            open = i;
    }
    if (open == wxString::npos) {
        mailbox = krMailbox(text);
        return IsMailAddress(text);
    }
    const size_t close = text.find('>', open);
    if (close == wxString::npos || close + 1 != text.length())
        return false;
    wxString name;
    if (!PhraseText(text.substr(0, open), name))
        return false;
    const wxString address = text.substr(open + 1, close - open - 1).Strip(wxString::both);
    mailbox = krMailbox(name, address);
    return IsMailAddress(address);
}

// RFC 2047 encoded words of at most 75 characters, never splitting a character.
std::vector<wxString> EncodedWords(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const char* bytes = utf8.data();
    const size_t length = utf8.length();
    constexpr size_t kBytesPerWord = 39;  // 52 base64 characters: a word of 64
    std::vector<wxString> words;
    for (size_t at = 0; at < length;) {
        size_t end = std::min(length, at + kBytesPerWord);
        while (end < length && end > at + 1 &&
               (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        words.push_back("=?UTF-8?B?" + wxBase64Encode(bytes + at, end - at) + "?=");
        at = end;
    }
    return words;
}

bool IsPlainAtoms(const wxString& text)
{
    for (wxUniChar c : text)
        if (c != ' ' && !IsAtomChar(c))
            return false;
    return true;
}

// The tokens of a display name, each kept whole on a line.
std::vector<wxString> NameTokens(const wxString& name)
{
    if (!name.IsAscii())
        return EncodedWords(name);
    if (IsPlainAtoms(name) && !name.Contains("=?"))
        return {name};
    wxString quoted = name;
    quoted.Replace("\\", "\\\\");
    quoted.Replace("\"", "\\\"");
    return {"\"" + quoted + "\""};
}

// A header of tokens joined by spaces, folded before a token that would pass 76 characters.
std::string FoldedHeader(const wxString& field, const std::vector<wxString>& tokens)
{
    constexpr size_t kLine = 76;
    std::string header = (field + ":").utf8_string();
    size_t lineLength = header.size();
    for (const wxString& token : tokens) {
        const std::string t = token.utf8_string();
        if (lineLength > field.length() + 1 && lineLength + 1 + t.size() > kLine) {
            header += "\r\n";
            lineLength = 0;
        }
        header += " " + t;
        lineLength += 1 + t.size();
    }
    return header + "\r\n";
}

std::vector<wxString> MailboxTokens(const std::vector<krMailbox>& boxes)
{
    std::vector<wxString> tokens;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const wxString comma = i + 1 < boxes.size() ? "," : "";
        if (boxes[i].name.empty()) {
            tokens.push_back(boxes[i].address + comma);
            continue;
        }
        for (const wxString& t : NameTokens(boxes[i].name))
            tokens.push_back(t);
        tokens.push_back("<" + boxes[i].address + ">" + comma);
    }
    return tokens;
}

// Base64 in lines of 76 characters, each ended by CRLF.
void AppendBase64(std::string& out, const char* bytes, size_t length)
{
    static const char* const kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    size_t column = 0;
    for (size_t i = 0; i < length; i += 3) {
        const size_t n = std::min<size_t>(3, length - i);
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (n > 1)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (n > 2)
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += n > 1 ? kDigits[(v >> 6) & 63] : '=';
        out += n > 2 ? kDigits[v & 63] : '=';
        column += 4;
        if (column == 76) {
            out += "\r\n";
            column = 0;
        }
    }
    if (column)
        out += "\r\n";
}

// Content-Disposition with the name by RFC 2231, in continuations of at most 48 encoded characters.
std::string DispositionHeader(const wxString& fileName)
{
    const wxScopedCharBuffer utf8 = fileName.utf8_str();
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < utf8.length(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8.data()[i]);
        char item[4] = {static_cast<char>(c), 0, 0, 0};
        if (!(std::isalnum(c) && c < 0x80) && !std::strchr("!#$&+-.^_`|~", c))
            std::snprintf(item, sizeof item, "%%%02X", c);
        if (pieces.back().size() + std::strlen(item) > 48)
            pieces.emplace_back();
        pieces.back() += item;
    }
    std::string header = "Content-Disposition: attachment";
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string name = pieces.size() == 1 ? "filename*"
                                                    : "filename*" + std::to_string(i) + "*";
        header += ";\r\n " + name + "=" + (i == 0 ? "UTF-8''" : "") + pieces[i];
    }
    return header + "\r\n";
}

// A boundary no base64 line and no header of ours can hold ("=" and "_" never start one).
wxString MessageBoundary()
{
    return wxString::Format("=_vexa_%08lx%08lx", static_cast<unsigned long>(std::time(nullptr)),
                            static_cast<unsigned long>(std::rand()) ^
                                static_cast<unsigned long>(::getpid()));
}

// The Date header's value, in English whatever the locale.
wxString DateHeader()
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    return wxString::Format("%s, %02d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday], t.tm_mday,
                            months[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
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
    s.security = store.Read("Security", wxString()).Upper() == "TLS"
                     ? krMailServer::Security::kTls
                     : krMailServer::Security::kStartTls;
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
    bool ok = store.Write("Host", s.host) &&
              store.Write("Port", wxString::Format("%u", s.port)) &&
              store.Write("User", s.user) && store.Write("Password", s.password) &&
              store.Write("Security",
                          s.security == krMailServer::Security::kTls ? "TLS" : "STARTTLS") &&
              store.Write("Sender", s.sender);
    store.SetPath(oldPath);
    return store.Flush() && ok;
}

bool IsMailAddress(const wxString& address)
{
    if (address.length() < 3 || address.length() > 254 || !address.IsAscii() ||
        HasControl(address))
        return false;
    size_t at = 0;
    if (address[0] == '"') {
        // A quoted local part: printable characters, "\" escaping the next one; no "@" or
        // angle bracket, which the server's command would read as its own.
        bool escaped = false;
        for (at = 1; at < address.length(); ++at) {
            const wxUniChar c = address[at];
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                break;
            if (c == '@' || c == '<' || c == '>')
                return false;
        }
        if (at >= address.length() || at + 1 >= address.length() || address[++at] != '@')
            return false;
    } else {
        at = address.find('@');
        if (at == wxString::npos || !IsDotAtom(address.substr(0, at)))
            return false;
    }
    const wxString domain = address.substr(at + 1);
    if (domain.StartsWith("[") && domain.EndsWith("]")) {
        if (domain.length() < 3)
            return false;
        for (wxUniChar c : domain.substr(1, domain.length() - 2))
            if (c < 0x21 || c > 0x7E || c == '[' || c == ']' || c == '\\')
                return false;
        return true;
    }
    return IsDotAtom(domain);
}

bool ParseRecipients(const wxString& list, std::vector<krMailbox>& to, wxString& error)
{
    to.clear();
    for (const wxString& entry : SplitAddressList(list)) {
        if (entry.Strip(wxString::both).empty())
            continue;
        krMailbox mailbox;
        if (!ParseMailbox(entry, mailbox)) {
            wxString shown = entry.Strip(wxString::both);
            shown.Replace("\r", "\\r");
            shown.Replace("\n", "\\n");
            error = wxString::Format("\"%s\" is not an e-mail address", shown);
            to.clear();
            return false;
        }
        to.push_back(mailbox);
    }
    return true;
}

wxString AttachmentType(const wxString& fileName)
{
    const wxString name = fileName.AfterLast('/');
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

bool ComposeMessage(const wxString& sender, const krMail& mail, const wxString& date,
                    const wxString& boundary, std::string& message, wxString& error)
{
    std::vector<krMailbox> from;
    if (!ParseRecipients(sender, from, error) || from.size() != 1) {
        error = "No sender address is set for the mail server in the settings";
        return false;
    }
    if (mail.to.empty()) {
        error = "The message has no recipient";
        return false;
    }
    for (const krMailbox& box : mail.to) {
        if (!IsMailAddress(box.address) || HasControl(box.name)) {
            error = wxString::Format("\"%s\" is not an e-mail address", box.address);
            error.Replace("\r", "\\r");
            error.Replace("\n", "\\n");
            return false;
        }
    }
    if (HasControl(mail.attachmentName)) {
        wxString shown = mail.attachmentName;
        shown.Replace("\r", "\\r");
        shown.Replace("\n", "\\n");
        error = wxString::Format("The attachment's name \"%s\" holds a control character", shown);
        return false;
    }
    wxString subject = mail.subject;
    for (wxUniChar c : mail.subject)
        if (c < 0x20 || c == 0x7F)
            subject.Replace(wxString(c), " ");
    std::vector<wxString> subjectTokens;
    if (subject.IsAscii() && subject.length() + 9 <= 76 && !subject.Contains("=?"))
        subjectTokens = {subject};
    else
        subjectTokens = EncodedWords(subject);

    const std::string mark = boundary.utf8_string();
    message.clear();
    message.reserve(mail.attachment.size() / 57 * 78 + 4096);
    message += FoldedHeader("From", MailboxTokens(from));
    message += FoldedHeader("To", MailboxTokens(mail.to));
    message += FoldedHeader("Subject", subjectTokens);
    message += ("Date: " + date + "\r\n").utf8_string();
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: multipart/mixed;\r\n boundary=\"" + mark + "\"\r\n\r\n";

    message += "--" + mark +
               "\r\nContent-Type: text/plain; charset=UTF-8\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n";
    const wxScopedCharBuffer text =
        wxString::Format("The report \"%s\" is attached.\r\n", subject).utf8_str();
    AppendBase64(message, text.data(), text.length());

    message += "--" + mark +
               "\r\nContent-Type: " + AttachmentType(mail.attachmentName).utf8_string() +
               "\r\nContent-Transfer-Encoding: base64\r\n" +
               DispositionHeader(mail.attachmentName) + "\r\n";
    AppendBase64(message, mail.attachment.data(), mail.attachment.size());
    message += "--" + mark + "--\r\n";
    return true;
}

bool SendMail(const krMailServer& server, const krMail& mail, wxString& error,
              unsigned timeoutSeconds)
{
    if (server.host.empty()) {
        error = "No mail server is set in the settings";
        return false;
    }
    std::vector<krMailbox> from;
    if (!ParseRecipients(server.sender, from, error) || from.size() != 1) {
        error = "No sender address is set for the mail server in the settings";
        return false;
    }
    std::string message;
    if (!ComposeMessage(server.sender, mail, DateHeader(), MessageBoundary(), message, error))
        return false;
    krCurl curl(timeoutSeconds);
    CURL* h = curl.Handle();
    if (!h) {
        error = curl_easy_strerror(CURLE_FAILED_INIT);
        return false;
    }
    struct Recipients {
        curl_slist* list = nullptr;
        ~Recipients() { curl_slist_free_all(list); }
    } recipients;
    for (const krMailbox& box : mail.to)
        recipients.list = curl_slist_append(recipients.list, box.address.utf8_str());

    const bool tls = server.security == krMailServer::Security::kTls;
    const wxString url = wxString::Format("%s://%s:%u", tls ? "smtps" : "smtp", server.host,
                                          server.port);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_URL, static_cast<const char*>(url.utf8_str()));
    // STARTTLS is required: the password and the report never cross the network in the clear.
    if (!tls)
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!server.user.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, static_cast<const char*>(server.user.utf8_str()));
        curl_easy_setopt(h, CURLOPT_PASSWORD,
                         static_cast<const char*>(server.password.utf8_str()));
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM,
                     static_cast<const char*>(("<" + from[0].address + ">").utf8_str()));
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.list);
    MessageReader reader{message};
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &MessageReader::Read);
    curl_easy_setopt(h, CURLOPT_READDATA, &reader);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    const CURLcode code = curl.Perform();
    if (code == CURLE_OK)
        return true;
    error = curl.FailureText(code);
    return false;
}
