// Sending a report to another computer: saved to a temporary file, confirmed by the host
// (the windowed one offers a review in a text editor), and uploaded over FTP, FTP over TLS or
// SFTP.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "delivery/krCurl.h"
#include "delivery/krDialUpManager.h"
#include "delivery/krFtpDestination.h"
#include "output/krOutputKind.h"
#include "delivery/ftpUpload.h"
#include "output/krOutputFile.h"
#include "engine/krOutputSink.h"
#include "engine/krRunHost.h"
#include "delivery/krUpload.h"

#include <wx/log.h>

#include <memory>

bool krRunner::Send(unsigned reportId, const krFtpDestination& to, int page)
{
    const wxString& remotePath = to.remotePath;
    // The remote name says what is sent, as a local path would. A file that holds every page
    // (a PDF document, a workbook) is sent once, after its last page, under the remote name
    // as it is; each page of a picture report is a send of its own.
    const krOutputKind kind = OutputKindOf(remotePath, to.textOnly);
    const bool text = kind == krOutputKind::kText;
    const bool everyPage = OutputKindRowOf(kind).holdsEveryPage;
    // The temporary files of the send, in a folder of its own, stay while the file waits
    // for the page loop's next page.
    std::shared_ptr<krScratchFolder> temp = std::move(m_deliveryFolder);
    m_deliveryFolder.reset();
    const bool goesOn = temp && OutputPending();
    if (!goesOn)
        temp = std::make_shared<krScratchFolder>("KAVOTransmit");
    // Saved under a name of its kind, which is what Save reads it by; a later page's
    // picture has a name of its own.
    const wxString name = "report" + ExtensionOf(kind);
    const wxString saveTo = goesOn ? temp->Path() + "/" + name : temp->File(name);
    const wxString localFile = everyPage ? saveTo : PageFilePath(saveTo, page);
    if (!goesOn && localFile != saveTo)
        temp->File(localFile.AfterLast('/'));
    if (saveTo.empty() || !Save(reportId, saveTo, text, page)) {
        wxLogMessage("Could not generate report");
        return false;
    }
    if (OutputPending()) {
        m_deliveryFolder = temp;
        return true;
    }
    if (!krScratchFolder::MakePrivate(localFile)) {
        wxLogMessage("Could not generate report");
        return false;
    }
    if (!Host().ConfirmSend(m_parent, localFile))
        return false;

    const std::unique_ptr<kcProgress> progress =
        Host().MakeProgress(m_parent, _("Sending Report"), _("Getting Online"), 6);
    krDialUpManager& line = krDialUpManager::Get();
    bool wasOnline = true;
    if (!line.IsAlwaysOnline()) {
        wasOnline = line.IsOnline();
        while (!line.IsOnline()) {
            line.Dial(wxEmptyString, wxEmptyString, wxEmptyString);
            if (!line.IsOnline() && Host().AbandonOffline(m_parent))
                return false;
        }
    }
    progress->Update(1, _("Online.  Generating Report."));
    progress->Update(1, _("Generated.  Connecting to server..."));

    // Plain FTP, FTP over TLS or SFTP, as the server text says.
    // It waits for the server as long as the run waits for the database.
    const std::unique_ptr<krUpload> upload = MakeUpload(to.host, to.user, to.password, to.passive,
                                                        m_db ? m_db->TimeoutSeconds()
                                                             : krCurl::kTimeoutSeconds);
    krUpload& ftp = *upload;
    while (!ftp.Connect()) {
        if (!Host().RetryConnect(m_parent, ftp.LastReply()))
            return false;
    }
    progress->Update(2, _("Connected. Preparing Transfer"));

    std::vector<char> bytes;
    krUpload::Result result = krUpload::Result::kFailed;
    wxString reason = "The report could not be read back from " + localFile;
    if (ReadWholeFile(localFile, bytes)) {
        result = ftp.Upload(everyPage ? remotePath : PageFilePath(remotePath, page), bytes,
                            [&progress] {
                                progress->Update(3, _("Connected. Ready. Sending Report"));
                            });
        reason = ftp.LastReply();
    }
    // A transfer the server did not confirm whole, in place, is not a send: the user is told
    // with the server's words, and the caller hears of a failure.
    if (result == krUpload::Result::kRefused)
        Host().ShowSendError(m_parent, reason, "Transmit Error");
    else if (result == krUpload::Result::kFailed)
        Host().ShowSendError(m_parent, "Error Transmitting Report !!!\n" + reason, "Error");
    temp->Remove();

    progress->Update(4, _("Closing Connection."));
    ftp.Close();
    progress->Update(5, _("Finished."));

    if (!line.IsAlwaysOnline() && !wasOnline && line.IsOnline())
        line.HangUp();
    return result == krUpload::Result::kSent;
}
