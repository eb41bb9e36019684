#include "core/gui_mode.h"
#include <thread>

namespace {
// Static initialisation runs on the process's first thread, which becomes the toolkit's.
const std::thread::id gui_thread_id = std::this_thread::get_id();
}

bool on_gui_thread()
{
    return std::this_thread::get_id() == gui_thread_id;
}
