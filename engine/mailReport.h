#pragma once
// The "E-mail" output: the report saved to a file and sent as the attachment of one message
// (delivery/krMail.h) through the mail server of the settings.

#include <wx/string.h>

class krRunner;

// The trigger route, in its page loop: page `page` of the report saved as `attachmentName`
// says (or as text when `textOnly`), mailed to `recipients` with the report's name as
// subject; a file that holds every page is mailed once, after its last page. False when nothing was sent; the runner's host has been told
// why ("E-mail Error"), which fails an unattended run.
bool MailReport(krRunner& runner, unsigned reportId, const wxString& recipients,
                const wxString& attachmentName, bool textOnly, int page);
