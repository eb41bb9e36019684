#pragma once
// True on the thread that owns the windows (the one that ran static set-up).
bool on_gui_thread();
