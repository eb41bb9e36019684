#pragma once
// Records the text of every message a dialog shows, for dialog tests that
// look for a message by a part of its text.
#include "core/messages.h"

#include <functional>
#include <string>
#include <vector>

// The texts shown while a recording sink is installed, oldest first.
extern std::vector<std::string> shown;
// Called with each text as it is shown (while the box would be up); null: nothing.
extern std::function<void(const std::string& text)> on_shown;

// newsbox and captioned boxes answer 1, throwmsg 0; with_caption records a
// captioned box as "caption|text", else its text alone.
const message_sink* recording_sink(bool with_caption = false);

// Whether some recorded text holds part.
bool was_shown(const std::string& part);
