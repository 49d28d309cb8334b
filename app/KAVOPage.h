#pragma once
// Base class of every notebook page of the main frame.

#include <wx/scrolwin.h>

class KAVOPage : public wxScrolledWindow {
public:
    KAVOPage() = default;
    KAVOPage(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
             const wxString& name = "KAVOPage");

    // Recomputes the scrollable area after the page's contents changed size.
    void Refit() { FitInside(); }

    // The page's name as its tab and Go item show it: a nameless report still needs a
    // visible label (an empty menu label is a toolkit assertion).
    static wxString ShownName(const wxString& name);
    wxString GetShownName() const { return ShownName(GetName()); }

    const wxString& GetPageKey() const { return m_pageKey; }
    void SetPageKey(const wxString& key) { m_pageKey = key; }

    // Hides the page and closes it (forced) once; a second call does nothing.
    void ClosePage();
    bool IsPageClosed() const { return m_closed; }

    void Dump(std::ostream& out) const;

private:
    wxString m_pageKey;
    bool m_closed = false;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(KAVOPage);
};
