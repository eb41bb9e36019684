/*
 * Makes counter-mode keystream with several threads, one step at a time. begin publishes a step
 * under lock_ and wakes the workers; they and the caller inside end claim pieces of it through the
 * atomic claim_ until none are left, and end returns once all blocks are counted as finished.
 * start must succeed first, and each begin needs its end before the next begin, because a step's
 * buffer, base counter and counts are shared.
 */
#include "filecipher/cntmode_workers.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/cntmode.h"

#include <algorithm>

namespace {
// Index of the worker whose creation start() treats as failed; -1 for none.
std::atomic<int> start_fault{-1};

// About 16 KiB of keystream per claim: small enough that five threads share a
// 256 KiB step evenly, large enough that claiming costs nothing.
size_t piece_blocks(int h)
{
    // h = 64 gives pieces of 256 blocks; an h above 16384 would give 0 and is raised to 1.
    const size_t hb = h > 0 ? size_t(h) : 1;
    return std::max<size_t>(1, (size_t(16) << 10) / hb);
}
} // namespace

void set_cntmode_worker_start_fault(int index)
{
    start_fault.store(index);
}

cntmode_workers::cntmode_workers(stream_counter& counter, int h, const unsigned char* key, int keylen,
                                 int r, unsigned number)
    : counter_(counter), h_(h), key_(key), keylen_(keylen), r_(r), number_(number), piece_(piece_blocks(h))
{
}

cntmode_workers::~cntmode_workers()
{
    stop_all();
}

bool cntmode_workers::start()
{
    if (!base_.reset(counter_.size()) || !helper_counter_.reset(counter_.size()))
        return false;
    for (stream_counter& c : worker_counters_)
        if (!c.reset(counter_.size()))
            return false;
    int failed = -1;
    try {
        threads_.reserve(count);
    } catch (...) {
        failed = 0;
    }
    for (int k = 0; failed < 0 && k < count; ++k) {
        if (start_fault.load() == k) {
            failed = k;
            break;
        }
        try {
            threads_.emplace_back(&cntmode_workers::run, this, k);
        } catch (...) {
            failed = k;
        }
    }
    if (failed < 0)
        return true;
    // Joins the workers that did start before the failure is shown.
    stop_all();
    throwmsg(translated("Can't create the thread!"), 3);
    throwmsg(translated(failed == 0 ? "error in encipher file cntmode multithread t0"
                                    : "error in encipher file cntmode multithread t1"),
             3);
    return false;
}

void cntmode_workers::stop_all()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set under the lock, so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        stop_ = true;
    }
    work_.notify_all();
    for (std::thread& t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
}

bool cntmode_workers::begin(size_t blocks, unsigned char* out)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // base_ keeps the step's first counter value, while the caller's counter moves on past the
        // whole step, ready for the next begin.
        base_.set(counter_.bytes(), counter_.size());
        counter_.add(blocks);
        out_ = out;
        blocks_ = blocks;
        finished_ = 0;
        ok_ = true;
        failed_.store(false, std::memory_order_relaxed);
        ++step_;
        // The upper 32 bits hold the step and the lower 32 the next unclaimed block, so blocks
        // must stay below 2^32 or a claim would carry into the step.
        claim_.store(uint64_t(step_) << 32, std::memory_order_release);
    }
    work_.notify_all();
    return true;
}

// Claims pieces until the step has none left. With 600 blocks and pieces of 256 the claims are 0
// to 255, 256 to 511 and 512 to 599, by whichever threads come first.
bool cntmode_workers::work_on(uint32_t step, const stream_counter& base, unsigned char* out, size_t blocks,
                              stream_counter& counter)
{
    bool all_ok = true;
    uint64_t seen = claim_.load(std::memory_order_acquire);
    for (;;) {
        // A thread that comes late finds a newer step here and leaves without touching the old
        // buffer.
        if (uint32_t(seen >> 32) != step)
            break;
        const size_t first = size_t(uint32_t(seen));
        if (first >= blocks)
            break;
        const size_t n = std::min(piece_, blocks - first);
        if (!claim_.compare_exchange_weak(seen, seen + n, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        seen += n;
        bool ok = !failed_.load(std::memory_order_relaxed);
        if (ok) {
            // Each piece sets its counter from the base, so the order in which pieces are claimed
            // does not matter.
            counter.set(base.bytes(), base.size());
            counter.add(first);
        }
        for (size_t b = 0; ok && b < n; ++b) {
            ok = cntmode_keystream(counter, h_, key_, keylen_, r_, number_, out + (first + b) * size_t(h_));
            counter.increment();
        }
        if (!ok) {
            // The others stop claiming work for a step that has failed.
            failed_.store(true, std::memory_order_relaxed);
            all_ok = false;
        }
        std::lock_guard<std::mutex> hold(lock_);
        // Failed and skipped pieces are counted too; otherwise end would wait forever.
        finished_ += n;
        ok_ = ok_ && ok;
        if (finished_ == blocks_)
            done_.notify_all();
    }
    return all_ok;
}

bool cntmode_workers::end()
{
    uint32_t step;
    unsigned char* out;
    size_t blocks;
    {
        std::lock_guard<std::mutex> hold(lock_);
        step = step_;
        out = out_;
        blocks = blocks_;
    }
    // The caller makes pieces too instead of only waiting for them.
    work_on(step, base_, out, blocks, helper_counter_);
    std::unique_lock<std::mutex> hold(lock_);
    // Workers may still be busy with claimed pieces; only when all blocks are counted is the
    // buffer no longer written to.
    done_.wait(hold, [this] { return finished_ == blocks_; });
    const bool ok = ok_;
    hold.unlock();
    // A failing develop queued its message on the worker: show it here.
    if (!ok)
        show_queued_messages();
    return ok;
}

void cntmode_workers::run(int index)
{
    uint32_t seen = 0;
    stream_counter& counter = worker_counters_[index];
    stream_counter base;
    // A worker that gives up here does not stall a step, since end claims pieces itself.
    if (!base.reset(counter_.size()))
        return;
    for (;;) {
        unsigned char* out;
        size_t blocks;
        uint32_t step;
        {
            std::unique_lock<std::mutex> hold(lock_);
            // Comparing steps covers false wake-ups, and a worker that slept through a step simply
            // joins the latest one.
            work_.wait(hold, [&] { return stop_ || step_ != seen; });
            if (stop_)
                return;
            seen = step = step_;
            out = out_;
            blocks = blocks_;
            // Copied under the lock, because begin may change base_ for the next step while this
            // worker is still on its way into the old one.
            base.set(base_.bytes(), base_.size());
        }
        work_on(step, base, out, blocks, counter);
    }
}
