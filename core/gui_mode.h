#pragma once
// Program-wide switch: set, the message functions show dialogs; clear, they
// print to standard output (tests and headless runs).
extern unsigned char gui_mode;

// True on the thread that owns the windows (the one that ran static set-up).
bool on_gui_thread();
