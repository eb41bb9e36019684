#include "core/messages.h"
#include "core/gui_mode.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

struct queued_message {
    bool news;
    wxString text;
    int seconds;
};

std::mutex queue_lock;
std::vector<queued_message> queue;
const message_sink* sink = nullptr;

void print_text(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    std::fwrite(utf8.data(), 1, utf8.length(), stdout);
    std::fflush(stdout);
}

// Decides where a message goes; returns true when it was handled without a dialog.
bool route_without_dialog(bool news, const wxString& text, int seconds)
{
    if (!gui_mode || !sink) {
        print_text(text);
        return true;
    }
    if (!on_gui_thread()) {
        std::lock_guard<std::mutex> hold(queue_lock);
        queue.push_back({news, text, seconds});
        return true;
    }
    return false;
}

} // namespace

void set_message_sink(const message_sink* s)
{
    sink = s;
}

int newsbox(const wxString& text)
{
    if (route_without_dialog(true, text, 0))
        return 1;
    sink->news(text);
    return 1;
}

int throwmsg(const wxString& text, int seconds)
{
    if (route_without_dialog(false, text, seconds))
        return 1;
    return sink->thrown(text, seconds);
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
        std::lock_guard<std::mutex> hold(queue_lock);
        pending.swap(queue);
    }
    for (const queued_message& m : pending) {
        if (m.news)
            newsbox(m.text);
        else
            throwmsg(m.text, m.seconds);
    }
}
