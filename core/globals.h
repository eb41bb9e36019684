#pragma once
// Process-wide values of the core library.

// Set, the message functions show dialogs; clear, they print to standard
// output (tests and headless runs).
extern unsigned char gui_mode;
