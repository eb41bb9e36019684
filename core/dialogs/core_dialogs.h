#pragma once
// Connects the message functions and the progress helper to real dialogs.
// The program and the dialog tests call it once after the toolkit is up.
void install_core_dialogs();
