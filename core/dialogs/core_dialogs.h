#pragma once
// Connects the message functions and the progress helper to real dialogs.
// The program and the dialog tests call it once after the toolkit is up.
void install_core_dialogs();

class wxWindow;
// The parent of a message or question shown now: a progress dialog on
// screen (the newest), so that the message stands above it instead of behind
// a bar that no longer moves; else none.
wxWindow* message_parent();
