#pragma once
// The start-up's windows: the key tray's folder chooser and the session's
// login and first-run dialogs. The program calls it once after the toolkit
// is up.
void install_startup_dialogs();
