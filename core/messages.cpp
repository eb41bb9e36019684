/*
 * Sends each message to one of four ends: dropped, printed, queued for the GUI thread, or shown
 * through the installed sink. The three message functions first ask one routing function and touch
 * the sink only when it declines, which takes an unmuted GUI thread, gui_mode set and a sink
 * present. Texts from worker threads wait in a locked queue, and draining it passes each one
 * through the same functions again.
 */
#include "core/messages.h"
#include "core/globals.h"
#include "core/gui_mode.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

enum class message_kind { news, thrown, captioned };

struct queued_message {
    message_kind kind;
    wxString text;
    int seconds;
    wxString caption;
};

std::mutex queue_lock;
std::vector<queued_message> queue;
const message_sink* sink = nullptr;
// A count for each thread, not a flag: nested objects stack, and muting one thread leaves the
// messages of the others alone.
thread_local int muted = 0;

void print_text(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::fwrite(utf8.data(), 1, utf8.length(), stdout);
    std::fflush(stdout);
}

// Decides where a message goes; returns true when it was handled without a dialog.
bool route_without_dialog(message_kind kind, const wxString& text, int seconds,
                          const wxString& caption = wxString())
{
    if (muted > 0)
        return true;
    // Comes before the thread test, so without dialogs a worker's text prints at once and is not
    // queued. A sink lacking the captioned handler sends only that kind to the output.
    if (!gui_mode || !sink || (kind == message_kind::captioned && !sink->captioned)) {
        if (kind == message_kind::captioned)
            print_text(caption + "\n");
        print_text(text);
        return true;
    }
    if (!on_gui_thread()) {
        std::lock_guard<std::mutex> hold(queue_lock);
        queue.push_back({kind, text, seconds, caption});
        // The worker goes on with an answer of 1, even for a thrown message, before anybody has
        // seen the text.
        return true;
    }
    return false;
}

} // namespace

muted_messages::muted_messages()
{
    ++muted;
}

muted_messages::~muted_messages()
{
    --muted;
}

void set_message_sink(const message_sink* s)
{
    // Keeps the pointer and copies nothing, so the struct must outlive its use here; null brings
    // printing back.
    sink = s;
}

int newsbox(const wxString& text)
{
    if (route_without_dialog(message_kind::news, text, 0))
        return 1;
    sink->news(text);
    return 1;
}

int throwmsg(const wxString& text, int seconds)
{
    if (route_without_dialog(message_kind::thrown, text, seconds))
        return 1;
    return sink->thrown(text, seconds);
}

int captioned_box(const wxString& caption, const wxString& text)
{
    if (route_without_dialog(message_kind::captioned, text, 0, caption))
        return 1;
    sink->captioned(caption, text);
    return 1;
}

size_t queued_message_count()
{
    std::lock_guard<std::mutex> hold(queue_lock);
    return queue.size();
}

void show_queued_messages()
{
    if (!on_gui_thread())
        return;
    std::vector<queued_message> pending;
    {
        // Swapping the queue out under the lock lets workers go on queueing while a dialog is
        // open; what they add meanwhile waits for the next call.
        std::lock_guard<std::mutex> hold(queue_lock);
        pending.swap(queue);
    }
    for (const queued_message& m : pending) {
        switch (m.kind) {
        case message_kind::news: newsbox(m.text); break;
        case message_kind::thrown: throwmsg(m.text, m.seconds); break;
        case message_kind::captioned: captioned_box(m.caption, m.text); break;
        }
    }
}
