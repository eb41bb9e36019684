/*
 * Passes progress on to a view made by an installed factory. Only the progress_box constructor
 * consults the factory, so it must be set before the box is built.
 */
#include "core/progress.h"
#include "core/globals.h"
#include "core/gui_mode.h"

namespace {
progress_factory factory = nullptr;
}

void set_progress_factory(progress_factory f)
{
    factory = f;
}

progress_box::progress_box(const wxString& title, const wxString& message, int maximum)
    : maximum_(maximum > 0 ? maximum : 1)
{
    if (gui_mode && factory && on_gui_thread())
        view_ = factory(title, message, maximum_);
}

progress_box::~progress_box() = default;

void progress_box::update(int value)
{
    update(value, wxString());
}

void progress_box::update(int value, const wxString& message)
{
    if (!view_)
        return;
    // With maximum_ 100, 250 becomes 100 and -5 becomes 0.
    if (value > maximum_)
        value = maximum_;
    if (value < 0)
        value = 0;
    view_->update(value, message);
}
