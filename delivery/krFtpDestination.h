#pragma once
// Where a report is sent: the server text of a send or a trigger ("host", "host:2121",
// "ftps://host[:port]", "sftp://host[:port]"), the connect string Send asks for (the same
// server text with an account and a path): one parser for both routes, so that Send reaches
// every server a trigger reaches.

#include <wx/string.h>

enum class krTransferScheme { kFtp, kFtps, kSftp };

// A send's or trigger's server text: "host", "host:port", "ftps://host[:port]" or
// "sftp://host[:port]" (a trailing "/" is ignored). The port defaults to 21 for FTP and FTPS
// and to 22 for SFTP; a port that is not a number from 1 to 65535 stays part of the host, as
// SplitServerPort does.
struct krServerAddress {
    krTransferScheme scheme = krTransferScheme::kFtp;
    wxString host;
    unsigned short port = 21;
};
krServerAddress ParseServerAddress(const wxString& server);

struct krFtpDestination {
    wxString user;
    wxString password;
    // The server text as a trigger holds it: scheme (when one was typed), host and port.
    wxString host;
    wxString remotePath;
    bool textOnly = false;
    // A connect string always sends in passive mode; a trigger says in its own column.
    bool passive = true;
};

// "[ftps://|sftp://]user:password@host[:port]/path/to/file". After the scheme, the text up to
// the first "/" names the account and the server: the user is its text before the first "@"
// up to the first ":", the password the text after the last ":" before that "@" (none without
// a ":", which an SFTP login with the user's key wants), the host the text after its last
// "@". The remote path is everything after that first "/". Text output is chosen when the
// file name ends in ".txt" (OutputKindOf). User and password can therefore hold none of ":",
// "@" and "/".
krFtpDestination SplitConnectString(const wxString& connect);
// Why a destination cannot be sent to (no server, no file name, a control character, a
// ".." step), empty when it can.
wxString DestinationProblem(const krFtpDestination& to);
// The forms SplitConnectString takes, as Send's prompt shows them.
extern const char* const kConnectStringForms;

// "host:2121" gives host and 2121; a host without a port (or with one that is not a number
// from 1 to 65535) is left whole, with port 21.
void SplitServerPort(const wxString& server, wxString& host, unsigned short& port);

// Why a name cannot go to a server, empty when it can: a control character (CR and LF
// above all) would end the protocol's command line and start another one of the sender's
// choosing. `what` names the field in the message ("The remote path"); the text itself is
// not repeated, since it may be a password.
wxString ControlCharacterProblem(const wxString& what, const wxString& text);
// Why a remote path cannot be uploaded to, empty when it can: a control character, or a
// ".." step, which would leave the folder the path names (a relative path starts in the
// folder the login starts in, and stays below it).
wxString RemotePathProblem(const wxString& path);

// The lines of a known_hosts file that may vouch for a server on `port`: all of them for
// port 22; for any other port only those naming "[host]:port" (ssh's own rule: a plain
// "host" entry is the server on port 22), hashed entries (which hash that form too) and
// revocations.
wxString KnownHostsForPort(const wxString& knownHosts, unsigned port);

// Where an upload to `path` goes until the server holds all of it: beside it, with
// ".partial-" and six random letters or digits after the name, as a local output file is
// written (krOutputFile). Only a complete file is renamed onto `path`, so a reader on the
// server never meets half a report under the report's name.
wxString PartialRemotePath(const wxString& path);
