/*
 * Holds one process-wide hook, loaded once per step so that a concurrent reset cannot null it
 * mid-call.
 */
#include "core/files/file_steps.h"

#include <atomic>

namespace {
std::atomic<file_step_hook> hook{nullptr};
} // namespace

void set_file_step_hook(file_step_hook h)
{
    hook.store(h, std::memory_order_release);
}

void file_step(file_call call)
{
    if (const file_step_hook h = hook.load(std::memory_order_acquire))
        h(call);
}
