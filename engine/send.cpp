// Sending a report to another computer: saved to a temporary file, confirmed by the host
// (the windowed one offers a review in a text editor), and uploaded over FTP, FTP over TLS or
// SFTP.

#include "engine/krRunner.h"

#include "engine/dialup.h"
#include "engine/ftpDestination.h"
#include "engine/ftpUpload.h"
#include "engine/krRunHost.h"
#include "engine/upload.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <memory>

namespace {
// The temporary files of one send: the file made for it, and the file the report went to
// beside it (a later page's picture, a PDF document, which need their own names).
class TemporaryFiles {
public:
    TemporaryFiles() : m_path(wxFileName::CreateTempFileName("KAVOTransmit")) {}
    ~TemporaryFiles() { Remove(); }
    const wxString& Path() const { return m_path; }
    void SetSaved(const wxString& saved) { m_saved = saved; }
    void Remove()
    {
        wxLogNull quiet;
        for (const wxString& file : {m_path, m_saved})
            if (!file.empty() && wxFileExists(file))
                wxRemoveFile(file);
    }

private:
    wxString m_path;
    wxString m_saved;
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
    const wxString saveTo = pdf || table ? temp.Path() + ExtensionOf(kind) : temp.Path();
    const wxString localFile = text || pdf || table ? saveTo : PageFilePath(saveTo, page);
    temp.SetSaved(localFile);
    if (temp.Path().empty() || !Save(reportId, saveTo, text, page)) {
        wxLogMessage("Could not generate report");
        return false;
    }
    if (!Host().ConfirmSend(m_parent, localFile))
        return false;

    const std::unique_ptr<kcProgress> progress =
        Host().MakeProgress(m_parent, "Sending Report", "Getting Online", 6);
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
    progress->Update(1, "Online.  Generating Report.");
    progress->Update(1, "Generated.  Connecting to server...");

    // Plain FTP, FTP over TLS or SFTP, as the server text says.
    const std::unique_ptr<krUpload> upload = MakeUpload(host, user, password, passive);
    krUpload& ftp = *upload;
    while (!ftp.Connect()) {
        if (!Host().RetryConnect(m_parent, ftp.LastReply()))
            return false;
    }
    progress->Update(2, "Connected. Preparing Transfer");

    std::vector<char> bytes;
    krUpload::Result result = krUpload::Result::kFailed;
    wxString reason = "The report could not be read back from " + localFile;
    if (ReadWholeFile(localFile, bytes)) {
        result = ftp.Upload(pdf || table ? remotePath : PageFilePath(remotePath, page), bytes,
                            [&progress] { progress->Update(3, "Connected. Ready. Sending Report"); });
        reason = ftp.LastReply();
    }
    // A transfer the server did not confirm whole, in place, is not a send: the user is told
    // with the server's words, and the caller hears of a failure.
    if (result == krUpload::Result::kRefused)
        Host().ShowSendError(m_parent, reason, "Transmit Error");
    else if (result == krUpload::Result::kFailed)
        Host().ShowSendError(m_parent, "Error Transmitting Report !!!\n" + reason, "Error");
    temp.Remove();

    progress->Update(4, "Closing Connection.");
    ftp.Close();
    progress->Update(5, "Finished.");

    if (!line.IsAlwaysOnline() && !wasOnline && line.IsOnline())
        line.HangUp();
    return result == krUpload::Result::kSent;
}
