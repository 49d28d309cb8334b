#pragma once
// Mail: one message with an attachment, sent through the SMTP server of the settings (group
// "Mail": Host, Port, User, Password, Security "STARTTLS" or "TLS", Sender). The password
// stays in the settings file; no message or log shows it.

#include <wx/string.h>

#include <string>
#include <vector>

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

// One recipient: the address and the name shown beside it (may be empty).
struct krMailbox {
    krMailbox() = default;
    krMailbox(const wxString& address_) : address(address_) {}
    krMailbox(const char* address_) : address(address_) {}
    krMailbox(const wxString& name_, const wxString& address_) : name(name_), address(address_) {}
    bool operator==(const krMailbox& other) const
    {
        return name == other.name && address == other.address;
    }
    wxString name;
    wxString address;  // local@domain, plain ASCII, no angle brackets
};

// The recipients of a list as RFC 5322 writes addresses: "ann@x", "Ann <ann@x>",
// "\"Doe, Ann\" <ann@x>", "ann@x (Ann)", separated by commas (or semicolons) outside quotes,
// angle brackets and comments; empty entries are skipped. False, naming the first entry that
// is no address, when any is not: a text that is no address must never reach the server's
// RCPT command, where "x@y> NOTIFY=..." would be one more parameter.
bool ParseRecipients(const wxString& list, std::vector<krMailbox>& to, wxString& error);
// True for a bare mail address: a dot-atom or quoted local part, "@", a dot-atom or [literal]
// domain, printable ASCII only.
bool IsMailAddress(const wxString& address);

// How long a message sent outside a run waits for the mail server.
inline constexpr unsigned kMailTimeoutSeconds = 30;

struct krMail {
    wxString subject;
    std::vector<krMailbox> to;
    wxString attachmentName;  // the file name the recipients see
    std::vector<char> attachment;
};

// The whole message as it goes to the server: headers folded below 78 characters, names and
// the subject as RFC 2047 encoded words, the attachment's name by RFC 2231, a short text part
// and the attachment in base64. `date` is the Date header's value. False, with why, for a
// recipient that is no address or an attachment name with a control character (it would
// end the header it stands in).
bool ComposeMessage(const wxString& sender, const krMail& mail, const wxString& date,
                    const wxString& boundary, std::string& message, wxString& error);

// Sends one message (ComposeMessage). False with the server's reply (or why there was none)
// in `error`. No step waits for the server longer than `timeoutSeconds` (0: no limit), the
// run's Timeout on the trigger route.
bool SendMail(const krMailServer& server, const krMail& mail, wxString& error,
              unsigned timeoutSeconds = kMailTimeoutSeconds);

// The MIME type an attachment's file name asks for.
wxString AttachmentType(const wxString& fileName);
