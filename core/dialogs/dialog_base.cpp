/*
 * Supplies the shared layout helpers and a base dialog that can refuse to show and can close
 * itself when idle. Timer ticks reach idle_tick, which counts them, asks idle_held, and past the
 * limit runs the closing hooks before end_with. Nothing here resets idle_ticks, so the code that
 * sees activity has to.
 */
#include "core/dialogs/dialog_base.h"

void finish_layout(wxDialog* dialog, wxSizer* content)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, dialog_border);
    dialog->SetSizerAndFit(outer);
    dialog->CentreOnScreen();
}

wxFont dialog_font(int points, wxFontWeight weight)
{
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, weight, false, "Sans", wxFONTENCODING_DEFAULT);
}

wxSizer* ok_cancel_row(wxButton* ok, wxButton* cancel)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(ok, 0, wxRIGHT, dialog_border);
    row->Add(cancel, 0);
    return row;
}

quorvant_dialog::~quorvant_dialog()
{
    idle_timer_.Stop();
    // The id was reserved by hand and kept in a plain int, so it must be given back here.
    if (idle_timer_id_ != wxID_NONE)
        wxWindow::UnreserveControlId(idle_timer_id_);
}

int quorvant_dialog::ShowModal()
{
    // shown_ starts true, so a dialog that never calls armed_by shows normally.
    return shown_ ? wxDialog::ShowModal() : refused_;
}

bool quorvant_dialog::armed_by(const std::function<bool()>& guard, int refused)
{
    shown_ = guard();
    refused_ = refused;
    return shown_;
}

void quorvant_dialog::start_idle_limit(int period_ms, int limit, std::function<void()> at_limit)
{
    idle_limit_ = limit;
    at_limit_ = std::move(at_limit);
    // Its own id, so that a dialog's other timers never reach the idle tick.
    if (idle_timer_id_ == wxID_NONE) {
        // Done on the first start only; a later start reuses the id and does not bind the handler
        // twice.
        idle_timer_id_ = wxWindow::NewControlId();
        idle_timer_.SetOwner(this, idle_timer_id_);
        Bind(wxEVT_TIMER, &quorvant_dialog::idle_tick, this, idle_timer_id_);
    }
    idle_timer_.Start(period_ms);
}

void quorvant_dialog::stop_idle_limit()
{
    idle_timer_.Stop();
}

void quorvant_dialog::idle_tick(wxTimerEvent&)
{
    ++idle_ticks;
    // With a limit of 3, ticks 1 to 3 return and tick 4 closes. Ticks count on while the dialog is
    // held.
    if (idle_ticks <= idle_limit_ || idle_held())
        return;
    // Stopped first: what follows may show a message, and the ticks wait.
    idle_timer_.Stop();
    before_idle_close();
    if (at_limit_)
        at_limit_();
    end_with(0);
}

void quorvant_dialog::end_with(int result)
{
    idle_timer_.Stop();
    if (IsModal())
        EndModal(result);
    else
        Close();
}
