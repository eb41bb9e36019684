/*
 * Passes filled buffers to a sink, on a second thread once a step announces more to follow. submit
 * and run share one job slot under lock_: submit waits for pending_ to clear, fills the slot and
 * switches buffers, and run clears pending_ after the write. finish comes last, from the
 * destructor if not earlier.
 */
#include "filecipher/modes/write_behind.h"

#include <system_error>
#include <utility>

write_behind::write_behind(size_t bytes, sink to) : to_(std::move(to))
{
    if (!buffers_[0].resize(bytes) || buffers_[0].size() != bytes) {
        buffers_[0] = secure_bytes();
        return;
    }
    if (!buffers_[1].resize(bytes) || buffers_[1].size() != bytes)
        tried_ = true; // one buffer: written on the calling thread
}

write_behind::~write_behind()
{
    finish();
}

void write_behind::run()
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        work_.wait(hold, [this] { return pending_ || stop_; });
        if (!pending_)
            return;
        const unsigned char* bytes = job_;
        const size_t n = job_size_;
        // After a failed write later jobs are taken but not written; pending_ is still cleared, so
        // a waiting submit or finish wakes.
        const bool go_on = ok_;
        hold.unlock();
        const bool written = go_on && to_(bytes, n);
        hold.lock();
        ok_ = ok_ && written;
        pending_ = false;
        idle_.notify_all();
    }
}

bool write_behind::submit(size_t from, size_t n, bool more)
{
    if (!threaded_ && more && !tried_) {
        tried_ = true;
        try {
            thread_ = std::thread([this] { run(); });
            threaded_ = true;
        } catch (const std::system_error&) {
            threaded_ = false;
        }
    }
    if (!threaded_) {
        ok_ = ok_ && (n == 0 || to_(buffer() + from, n));
        return ok_;
    }
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return !pending_; });
    // Covers earlier writes only; a failure of the job handed over now shows at the next submit or
    // at finish.
    if (!ok_)
        return false;
    if (n == 0)
        return true;
    job_ = buffer() + from;
    job_size_ = n;
    pending_ = true;
    current_ ^= 1; // the other buffer: its write, if any, is done
    work_.notify_all();
    return true;
}

bool write_behind::finish()
{
    if (threaded_) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            idle_.wait(hold, [this] { return !pending_; });
            stop_ = true;
        }
        work_.notify_all();
        thread_.join();
        threaded_ = false;
    }
    return ok_;
}
