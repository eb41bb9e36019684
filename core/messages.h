#pragma once
// Program-wide message functions.
//
// With gui_mode clear both print the text to standard output (no line break
// added) and return 1 at once. With gui_mode set on the GUI thread they show a
// dialog through the installed message_sink. Called on a worker thread they
// queue the text instead (windows belong to the GUI thread); the GUI thread
// shows the queue with show_queued_messages() after it has joined the worker.
#include <wx/string.h>

// Modal box captioned "News:". Always returns 1.
int newsbox(const wxString& text);

// Self-closing message: 1 when the user pressed "Ok", 0 when it closed itself
// after min(seconds, 31) seconds; 0 seconds never closes by itself.
int throwmsg(const wxString& text, int seconds);

// Modal box with its own caption and an OK button (no parent, centred), for
// the alerts that name their gravity in the caption ("RED ALERT:",
// "Grave Problem:", "Message"). With gui_mode clear it prints the caption, a
// line break and the text. Always returns 1.
int captioned_box(const wxString& caption, const wxString& text);

// While one lives, the messages the constructing thread raises are dropped
// (nests): a caller that reports a failure once, in its own words, keeps the
// inner steps' reports of that same failure from piling up before it.
class muted_messages {
public:
    muted_messages();
    ~muted_messages();
    muted_messages(const muted_messages&) = delete;
    muted_messages& operator=(const muted_messages&) = delete;
};

// Shows, in order, what worker threads queued. GUI thread only; elsewhere a no-op.
void show_queued_messages();

// Number of texts waiting in the queue (for tests and the GUI loop).
size_t queued_message_count();

// The dialog layer plugs in here; without it messages print even in gui_mode.
struct message_sink {
    int (*news)(const wxString& text);
    int (*thrown)(const wxString& text, int seconds);
    // Optional: without it captioned boxes print as with gui_mode clear.
    int (*captioned)(const wxString& caption, const wxString& text) = nullptr;
};
void set_message_sink(const message_sink* sink);
