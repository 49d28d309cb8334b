#include "app/KAVOFrame.h"

#include "db/kcDatabase.h"

#include <ostream>

wxIMPLEMENT_DYNAMIC_CLASS(KAVOFrame, wxFrame);

wxBEGIN_EVENT_TABLE(KAVOFrame, wxFrame)
wxEND_EVENT_TABLE()

namespace {
KAVOFrame* g_mainFrame = nullptr;
}

KAVOFrame* MainFrame() { return g_mainFrame; }

KAVOFrame::KAVOFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, pos, size)
{
    g_mainFrame = this;
}

KAVOFrame::~KAVOFrame()
{
    m_closing = true;
    if (g_mainFrame == this)
        g_mainFrame = nullptr;
}

void KAVOFrame::Dispatch(int command, int argument) {}

bool KAVOFrame::Close(bool force)
{
    m_closing = true;
    return wxFrame::Close(force);
}

void KAVOFrame::Dump(std::ostream& out) const { out << "Dump : KAVOFrame\n"; }
