#pragma once
// The "E-mail" output: the report saved to a file and sent as the attachment of one message
// through the SMTP server of the settings (group "Mail": Host, Port, User, Password,
// Security "STARTTLS" or "TLS", Sender). The password stays in the settings file; no message
// or log shows it.

#include <wx/string.h>

#include <vector>

class krRunner;
class wxConfigBase;

struct krMailServer {
    enum class Security { kStartTls, kTls };
    wxString host;
    unsigned short port = 587;  // 465 is the usual port for kTls
    wxString user, password;
    Security security = Security::kStartTls;
    wxString sender;
};

// The server of the settings; a missing Port is 587 with STARTTLS and 465 with TLS.
krMailServer ReadMailServer(wxConfigBase& store);
// Writes the server to the settings and flushes them; false when the file could not be
// written.
bool WriteMailServer(wxConfigBase& store, const krMailServer& server);

// "a@x, b@y,,c@z" gives the three addresses, trimmed, without the empty ones.
std::vector<wxString> SplitRecipients(const wxString& list);

// How long a message sent outside a run waits for the mail server.
inline constexpr unsigned kMailTimeoutSeconds = 30;

struct krMail {
    wxString subject;
    std::vector<wxString> to;
    wxString attachmentName;  // the file name the recipients see
    std::vector<char> attachment;
};

// Sends one message: a short text part and the attachment, base64 encoded. False with the
// server's reply (or why there was none) in `error`. No step waits for the server longer than
// `timeoutSeconds` (0: no limit), the run's Timeout on the trigger route.
bool SendMail(const krMailServer& server, const krMail& mail, wxString& error,
              unsigned timeoutSeconds = kMailTimeoutSeconds);

// The MIME type an attachment's file name asks for.
wxString AttachmentType(const wxString& fileName);

// The trigger route: page `page` of the report (all pages for the kinds that hold them all)
// saved as `attachmentName` says (or as text when `textOnly`), mailed to `recipients` with
// the report's name as subject. False when nothing was sent; the runner's host has been told
// why ("E-mail Error"), which fails an unattended run.
bool MailReport(krRunner& runner, unsigned reportId, const wxString& recipients,
                const wxString& attachmentName, bool textOnly, int page);
