#pragma once
// Driving modal dialogs from a test: the action runs inside the dialog's own
// event loop once it is up, finds controls by name and presses them.
#include <functional>
#include <wx/dialog.h>
#include <wx/string.h>

class wxWindow;

// Schedules action to run once a modal dialog is showing, then returns at once.
// The action gets the topmost modal dialog (or null after the wait ran out).
// A dialog given as not_this is passed over (to catch one it opens in turn).
void when_modal(std::function<void(wxDialog*)> action, int wait_ms = 5000,
                const wxDialog* not_this = nullptr);

// Sends a button click to the control named name inside parent.
bool press(wxWindow* parent, const wxString& name);

// Finds a named child (null when absent).
wxWindow* find_named(wxWindow* parent, const wxString& name);

// Sends the close-box request to a dialog.
void close_box(wxDialog* dialog);
