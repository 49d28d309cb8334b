#include "app/printJobs.h"

#include <cups/cups.h>
#include <wx/cmndata.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#ifdef __WXGTK__
#include <wx/gtk/print.h>

#include <dlfcn.h>
#endif

namespace printing {

bool PrintServerHasPrinters()
{
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cupsFreeDests(n, dests);
    return n > 0;
}

namespace {
wxString& JobName()
{
    static wxString name;
    return name;
}
}  // namespace

void NameNextJob(const wxString& name) { JobName() = name; }

#ifdef __WXGTK__
namespace {
// The GTK print settings, plus the job name. The toolkit's GTK printer hands the print
// operation to its settings right before it runs it, which is the last moment a name can
// be given.
class NamingNativeData : public wxGtkPrintNativeData {
public:
    bool TransferFrom(const wxPrintData& data) override
    {
        const bool ok = wxGtkPrintNativeData::TransferFrom(data);
        if (GetPrintJob() && !JobName().empty()) {
            // GTK is loaded with the toolkit; its development files are not needed for one call.
            using SetJobName = void (*)(GtkPrintOperation*, const char*);
            static const auto setJobName = reinterpret_cast<SetJobName>(
                dlsym(RTLD_DEFAULT, "gtk_print_operation_set_job_name"));
            if (setJobName)
                setJobName(GetPrintJob(), JobName().utf8_str());
        }
        return ok;
    }
};

// The toolkit's GTK print factory, class for class, except for the settings above.
class NamingPrintFactory : public wxPrintFactory {
public:
    wxPrinterBase* CreatePrinter(wxPrintDialogData* data) override
    {
        return new wxGtkPrinter(data);
    }
    wxPrintPreviewBase* CreatePrintPreview(wxPrintout* preview, wxPrintout* printout,
                                           wxPrintDialogData* data) override
    {
        return new wxGtkPrintPreview(preview, printout, data);
    }
    wxPrintPreviewBase* CreatePrintPreview(wxPrintout* preview, wxPrintout* printout,
                                           wxPrintData* data) override
    {
        return new wxGtkPrintPreview(preview, printout, data);
    }
    wxPrintDialogBase* CreatePrintDialog(wxWindow* parent, wxPrintDialogData* data) override
    {
        return new wxGtkPrintDialog(parent, data);
    }
    wxPrintDialogBase* CreatePrintDialog(wxWindow* parent, wxPrintData* data) override
    {
        return new wxGtkPrintDialog(parent, data);
    }
    wxPageSetupDialogBase* CreatePageSetupDialog(wxWindow* parent,
                                                 wxPageSetupDialogData* data) override
    {
        return new wxGtkPageSetupDialog(parent, data);
    }
    wxDCImpl* CreatePrinterDCImpl(wxPrinterDC* owner, const wxPrintData& data) override
    {
        return new wxGtkPrinterDCImpl(owner, data);
    }
    bool HasPrintSetupDialog() override { return false; }
    wxDialog* CreatePrintSetupDialog(wxWindow*, wxPrintData*) override { return nullptr; }
    bool HasOwnPrintToFile() override { return true; }
    bool HasPrinterLine() override { return true; }
    wxString CreatePrinterLine() override { return wxString(); }
    bool HasStatusLine() override { return true; }
    wxString CreateStatusLine() override { return wxString(); }
    wxPrintNativeDataBase* CreatePrintNativeData() override { return new NamingNativeData; }
};

void InstallNamingFactory()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Only where the GTK printing is in use (it is not without a GTK print backend).
    wxPrintNativeDataBase* probe = wxPrintFactory::GetFactory()->CreatePrintNativeData();
    const bool gtk = dynamic_cast<wxGtkPrintNativeData*>(probe) != nullptr;
    delete probe;
    if (gtk)
        wxPrintFactory::SetPrintFactory(new NamingPrintFactory);
}
}  // namespace
#endif

wxPrintData NamingCopy(const wxPrintData& data)
{
#ifdef __WXGTK__
    InstallNamingFactory();
#endif
    wxPrintData copy;
    copy.SetNoCopies(data.GetNoCopies());
    copy.SetCollate(data.GetCollate());
    copy.SetOrientation(data.GetOrientation());
    copy.SetOrientationReversed(data.IsOrientationReversed());
    copy.SetPrinterName(data.GetPrinterName());
    copy.SetColour(data.GetColour());
    copy.SetDuplex(data.GetDuplex());
    copy.SetPaperId(data.GetPaperId());
    copy.SetPaperSize(data.GetPaperSize());
    copy.SetQuality(data.GetQuality());
    copy.SetBin(data.GetBin());
    copy.SetPrintMode(data.GetPrintMode());
    copy.SetFilename(data.GetFilename());
    return copy;
}

}  // namespace printing
