#include "gnupg/dialogs/gpg_busy.h"
#include "core/dialogs/dialog_base.h"
#include "core/globals.h"
#include "core/gui_mode.h"
#include "core/translate.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/globals.h"

#include <chrono>
#include <memory>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/utils.h>

gpg_busy::gpg_busy(wxWindow* parent)
    : quorvant_dialog(parent, wxID_ANY, translated("GnuPG"), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_DIALOG_STYLE | wxSTAY_ON_TOP)
{
    SetName("gpg_busy");
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(named_text(this, translated("GnuPG is running, please wait..."), "busy_text", 10), 0,
             wxBOTTOM, dialog_border);
    activity_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(300, -1));
    activity_->SetName("activity");
    box->Add(activity_, 0, wxEXPAND | wxBOTTOM, dialog_border);
    wxButton* stop = named_button(this, translated("Stop"), "stop", 10);
    box->Add(stop, 0, wxALIGN_RIGHT);
    finish_layout(box);
    stop->Bind(wxEVT_BUTTON, &gpg_busy::OnStop, this);
    // The close box stops GnuPG too; Escape does nothing.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { stop_asked_ = true; });
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_ESCAPE)
            e.Skip();
    });
}

void gpg_busy::OnStop(wxCommandEvent&)
{
    stop_asked_ = true;
}

void gpg_busy::pulse()
{
    activity_->Pulse();
}

namespace {

using clock_type = std::chrono::steady_clock;

// The window of the run going on, with the disabler that keeps the user's
// input away from the other windows while GnuPG runs.
struct busy_state {
    clock_type::time_point started;
    gpg_busy* window = nullptr;
    std::unique_ptr<wxWindowDisabler> others_off;
    int depth = 0;
};
busy_state busy;

// Paints and takes clicks; queued handler work waits, so that the dialog that
// started GnuPG does not go on under its feet (its timer may tick: the GnuPG
// dialogs' timers act only on a dialog that had nothing to work with).
void pump_painting_and_input()
{
    const long what = wxEVT_CATEGORY_UI | wxEVT_CATEGORY_USER_INPUT;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        loop->YieldFor(what);
        return;
    }
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    loop.YieldFor(what);
}

void close_window()
{
    busy.others_off.reset();
    if (busy.window) {
        busy.window->Hide();
        busy.window->Destroy();
        busy.window = nullptr;
    }
}

} // namespace

bool gpg_busy_watch(gpg_wait_phase phase)
{
    if (!gui_mode || !on_gui_thread() || !wxTheApp)
        return true;
    switch (phase) {
    case gpg_wait_phase::begin:
        if (busy.depth++ == 0)
            busy.started = clock_type::now();
        return true;
    case gpg_wait_phase::end:
        if (busy.depth > 0 && --busy.depth == 0)
            close_window();
        return true;
    case gpg_wait_phase::waiting:
        break;
    }
    if (!busy.window && clock_type::now() - busy.started >= std::chrono::milliseconds(gpg_busy_after_ms)) {
        busy.window = new gpg_busy(wxTheApp->GetTopWindow());
        busy.window->Show();
        busy.others_off = std::make_unique<wxWindowDisabler>(busy.window);
    }
    if (!busy.window)
        return true;
    busy.window->pulse();
    pump_painting_and_input();
    return !busy.window->stop_asked();
}
