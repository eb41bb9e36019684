/*
 * Keeps the text of each message in shown instead of opening a box. Both sinks lead to record,
 * which stores the text and then calls on_shown; they differ only in how they treat captions.
 */
#include "tests/support/shown_messages.h"

std::vector<std::string> shown;
std::function<void(const std::string& text)> on_shown;

namespace {

void record(const wxString& text)
{
    // Stored before the callback runs, so was_shown already finds this text from inside it.
    shown.push_back(std::string(text.utf8_str()));
    if (on_shown)
        on_shown(shown.back());
}
int record_news(const wxString& text)
{
    record(text);
    return 1;
}
int record_thrown(const wxString& text, int)
{
    record(text);
    return 0;
}
int record_captioned(const wxString&, const wxString& text)
{
    return record_news(text);
}
int record_with_caption(const wxString& caption, const wxString& text)
{
    return record_news(caption + "|" + text);
}

const message_sink text_only = {record_news, record_thrown, record_captioned};
const message_sink with_caption_sink = {record_news, record_thrown, record_with_caption};

} // namespace

const message_sink* recording_sink(bool with_caption)
{
    return with_caption ? &with_caption_sink : &text_only;
}

bool was_shown(const std::string& part)
{
    // Matches case-sensitively; an empty part matches as soon as anything was recorded.
    for (const std::string& s : shown)
        if (s.find(part) != std::string::npos)
            return true;
    return false;
}
