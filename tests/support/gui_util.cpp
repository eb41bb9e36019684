/*
 * Lets a test act on a dialog whose modal loop blocks the test's own code. when_modal starts a
 * self-deleting timer beforehand; its ticks arrive in the nested loop, look for a modal dialog and
 * hand it to the action. The action finds, presses and closes things through the other functions.
 */
#include "tests/support/gui_util.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace {

wxDialog* topmost_modal(const wxDialog* not_this)
{
    // Goes from the window created last to the first, so of nested modal dialogs the inner one is
    // found.
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
        auto* dlg = wxDynamicCast(*it, wxDialog);
        if (dlg && dlg->IsModal() && dlg != not_this)
            return dlg;
    }
    return nullptr;
}

// Polls from a timer so that the action runs inside the nested modal loop.
class modal_poller : public wxTimer {
public:
    modal_poller(std::function<void(wxDialog*)> action, int wait_ms, const wxDialog* not_this)
        : action_(std::move(action)), left_(wait_ms), not_this_(not_this)
    {
        Start(20);
    }
    void Notify() override
    {
        wxDialog* dlg = topmost_modal(not_this_);
        // Counts ticks of 20 ms: a wait of 5000 ends at the 250th, and the action then gets null.
        left_ -= 20;
        if (!dlg && left_ > 0)
            return;
        Stop();
        auto action = std::move(action_);
        // The action may run an event loop that carries out this deletion while it is still
        // working, so it was moved to a local first and no member is used after it.
        wxTheApp->CallAfter([this] { delete this; });
        action(dlg);
    }

private:
    std::function<void(wxDialog*)> action_;
    int left_;
    const wxDialog* not_this_;
};

} // namespace

void when_modal(std::function<void(wxDialog*)> action, int wait_ms, const wxDialog* not_this)
{
    new modal_poller(std::move(action), wait_ms, not_this);
}

wxWindow* find_named(wxWindow* parent, const wxString& name)
{
    return wxWindow::FindWindowByName(name, parent);
}

bool press(wxWindow* parent, const wxString& name)
{
    auto* button = wxDynamicCast(find_named(parent, name), wxButton);
    if (!button)
        return false;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    return true;
}

void close_box(wxDialog* dialog)
{
    dialog->Close();
}
