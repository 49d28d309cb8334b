#include "engine/mailReport.h"

#include "db/kcDatabase.h"
#include "delivery/ftpUpload.h"
#include "delivery/krMail.h"
#include "engine/krOutputSink.h"
#include "engine/krRunHost.h"
#include "engine/krRunner.h"
#include "output/krOutputFile.h"
#include "output/krOutputKind.h"
#include "report/tables.h"

#include <wx/config.h>

#include <memory>

namespace {
// A file name for the temporary copy: the attachment's own, without any folder.
wxString LocalName(const wxString& attachmentName)
{
    wxString name = attachmentName.AfterLast('/');
    name.Replace("\\", "_");
    return name.empty() ? wxString("report.txt") : name;
}
}  // namespace

bool MailReport(krRunner& runner, unsigned reportId, const wxString& recipients,
                const wxString& attachmentName, bool textOnly, int page)
{
    kcDatabase& db = *runner.GetDatabase();
    const krOutputKind kind = OutputKindOf(attachmentName, textOnly);
    const bool text = kind == krOutputKind::kText;
    // Each page of a picture report is a message of its own; a file that holds every page is
    // mailed once, after its last page.
    const bool onePicture = !OutputKindRowOf(kind).holdsEveryPage;

    // The copy stays in a folder of its own, for its owner alone, and goes with it; it waits
    // there while the file waits for the page loop's next page.
    std::shared_ptr<krScratchFolder> folder = std::move(runner.DeliveryFolder());
    runner.DeliveryFolder().reset();
    const bool goesOn = folder && runner.OutputPending();
    wxString reportName;
    if (!goesOn) {
        reportName = db.GetString(tables::kReports, "name", reportId);
        folder = std::make_shared<krScratchFolder>("KAVOMail");
    }
    const wxString name = LocalName(attachmentName);
    const wxString saveTo = goesOn ? folder->Path() + "/" + name : folder->File(name);
    const wxString localFile = onePicture ? folder->File(PageFilePath(name, page)) : saveTo;
    if (saveTo.empty()) {
        runner.Host().ShowError(runner.GetParent(),
                                wxString::Format("The report \"%s\" was not e-mailed to %s: no "
                                                 "temporary folder could be made",
                                                 reportName, recipients),
                                "E-mail Error");
        return false;
    }
    if (!runner.Save(reportId, saveTo, text, page))
        return false;
    if (runner.OutputPending()) {
        runner.DeliveryFolder() = folder;
        return true;
    }
    if (goesOn)
        reportName = db.GetString(tables::kReports, "name", reportId);

    krMail mail;
    mail.subject = reportName;
    mail.attachmentName = onePicture ? PageFilePath(attachmentName, page) : attachmentName;
    wxString error;
    bool sent = false;
    if (!ParseRecipients(recipients, mail.to, error))
        mail.to.clear();  // said in `error`; nothing is sent to part of a list
    else if (!krScratchFolder::MakePrivate(localFile) ||
             !ReadWholeFile(localFile, mail.attachment))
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
