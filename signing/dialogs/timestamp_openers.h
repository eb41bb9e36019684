#pragma once
// The main menu's openers of the two timestamp dialogs: each runs the guard,
// builds its dialog on the stack and shows it modally; its result.
class wxWindow;

int open_timestamp_dialog(wxWindow* parent);       // "Make&Timestamp": timstamp
int open_timestamp_check_dialog(wxWindow* parent); // "Check&Timestamp": time_verify
