#pragma once
// The base every dialog of the program stands on: the shared padding, the
// Ok/Cancel row, the idle limit and the armed opener. The session sits above
// core, so what the idle limit and the opener call of it (its disarm, its
// guard) is handed in by the dialog.
#include <functional>
#include <utility>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/timer.h>

constexpr int dialog_border = 10;

// The dialogs' one face: "Sans", Swiss family, normal slant.
wxFont dialog_font(int points, wxFontWeight weight = wxFONTWEIGHT_NORMAL);

// Wraps a dialog's content sizer with the standard border and fits the dialog.
void finish_layout(wxDialog* dialog, wxSizer* content);

// An "Ok"/"Cancel" style pair side by side, the border between them.
wxSizer* ok_cancel_row(wxButton* ok, wxButton* cancel);

class quorvant_dialog : public wxDialog {
public:
    quorvant_dialog() = default;
    // The wxDialog constructor's arguments, passed on as they are.
    template <class... Args>
    explicit quorvant_dialog(wxWindow* parent, Args&&... args) : wxDialog(parent, std::forward<Args>(args)...)
    {
    }
    ~quorvant_dialog() override;

    // Shown only when the guard taken while it was built held (armed_by);
    // otherwise the refused result at once.
    int ShowModal() override;

    // Ticks of the idle timer since the last reset; a busy dialog is never closed.
    int idle_ticks = 0;
    bool busy = false;

protected:
    // Every period_ms a tick; past limit ticks with the dialog not held open
    // (idle_held), at_limit runs (the session's disarm) and the dialog ends with 0.
    void start_idle_limit(int period_ms, int limit, std::function<void()> at_limit);
    void stop_idle_limit();
    // What keeps an idle dialog open past its limit: busy, unless a dialog says otherwise.
    virtual bool idle_held() const { return busy; }
    // Runs at the idle limit before at_limit (a dialog stops its own work here).
    virtual void before_idle_close() {}
    // Stops the idle timer, then ends the modal run with result (closes a modeless one).
    void end_with(int result);
    void finish_layout(wxSizer* content) { ::finish_layout(this, content); }
    // The guard taken while the dialog is built; when it fails, ShowModal
    // gives refused at once. Returns what the guard said.
    bool armed_by(const std::function<bool()>& guard, int refused);

private:
    void idle_tick(wxTimerEvent&);

    wxTimer idle_timer_;
    int idle_timer_id_ = wxID_NONE;
    int idle_limit_ = 0;
    std::function<void()> at_limit_;
    bool shown_ = true;
    int refused_ = wxID_CANCEL;
};

// The armed opener: the guard first (nothing is built when it fails), then
// the dialog built from args; shown modally when it was built, refused otherwise.
template <class Dialog, class... Args>
int open_armed(const std::function<bool()>& guard, int refused, Args&&... args)
{
    if (!guard())
        return refused;
    Dialog dialog(std::forward<Args>(args)...);
    if (!dialog.built())
        return refused;
    return dialog.ShowModal();
}
