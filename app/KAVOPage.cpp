/*
 * Gives the main frame's pages their parent's font, scrolling, a close that runs once and a
 * visible label for blank names.
 */
#include "app/KAVOPage.h"

#include <ostream>

// Registered under its own name with the toolkit's run-time class information.
wxIMPLEMENT_DYNAMIC_CLASS(KAVOPage, wxPanel);

KAVOPage::KAVOPage(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   long style, const wxString& name)
    : wxScrolledWindow(parent, id, pos, size, style, name)
{
    if (parent)
        SetFont(parent->GetFont());
    FitInside();
    SetScrollRate(25, 25);
}

void KAVOPage::ClosePage()
{
    if (m_closed)
        return;
    Hide();
    // Set before Close, so a ClosePage call made during closing returns at once.
    m_closed = true;
    Close(true);
}

void KAVOPage::Dump(std::ostream& out) const { out << "Dump : KAVOPage\n"; }

wxString KAVOPage::ShownName(const wxString& name)
{
    if (name.Strip(wxString::both).empty())
        return _("(no name)");
    return name;
}
