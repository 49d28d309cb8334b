// Sending a report to another computer: saved to a temporary file, confirmed by the host
// (the windowed one offers a review in a text editor), and uploaded over FTP, FTP over TLS or
// SFTP.

#include "engine/krRunner.h"

#include "db/kcDatabase.h"
#include "engine/curlTransfer.h"
#include "engine/dialup.h"
#include "engine/ftpDestination.h"
#include "engine/ftpUpload.h"
#include "engine/krOutputFile.h"
#include "engine/krRunHost.h"
#include "engine/upload.h"

#include <wx/log.h>

#include <memory>

namespace {
// The temporary files of one send: in a folder of its own (krScratchFolder), the file the
// report is saved as and the one it went to (a later page's picture has its own name).
class TemporaryFiles {
public:
    TemporaryFiles() : m_folder("KAVOTransmit") {}
    // The saved report's path for a name ending in `extension`; empty without a folder.
    wxString SaveTo(const wxString& extension) { return m_folder.File("report" + extension); }
    void SetSaved(const wxString& saved) { m_folder.File(saved.AfterLast('/')); }
    void Remove() { m_folder.Remove(); }

private:
    krScratchFolder m_folder;
};
}  // namespace

bool krRunner::Send(unsigned reportId, const wxString& remotePath, const wxString& host,
                    const wxString& user, const wxString& password, bool textOnly,
                    bool passive, int page)
{
    TemporaryFiles temp;
    // The remote name says what is sent, as a local path would. A PDF document holds every
    // page and is sent once, under the remote name as it is.
    const krOutputKind kind = textOnly ? krOutputKind::kText : OutputKindOf(remotePath);
    const bool text = kind == krOutputKind::kText;
    const bool pdf = kind == krOutputKind::kPdf;
    // A spreadsheet or CSV file, like a PDF document, is saved under a name of its kind.
    const bool table = kind == krOutputKind::kXlsx || kind == krOutputKind::kCsv;
    const wxString saveTo = temp.SaveTo(pdf || table ? ExtensionOf(kind) : wxString());
    const wxString localFile = text || pdf || table ? saveTo : PageFilePath(saveTo, page);
    temp.SetSaved(localFile);
    if (saveTo.empty() || !Save(reportId, saveTo, text, page) ||
        !krScratchFolder::MakePrivate(localFile)) {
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
    const std::unique_ptr<krUpload> upload =
        MakeUpload(host, user, password, passive,
                   m_db ? m_db->TimeoutSeconds() : krCurl::kTimeoutSeconds);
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
        result = ftp.Upload(pdf || table ? remotePath : PageFilePath(remotePath, page), bytes,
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
    temp.Remove();

    progress->Update(4, _("Closing Connection."));
    ftp.Close();
    progress->Update(5, _("Finished."));

    if (!line.IsAlwaysOnline() && !wasOnline && line.IsOnline())
        line.HangUp();
    return result == krUpload::Result::kSent;
}
