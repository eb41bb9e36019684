/*
 * Makes keystream on four threads plus the thread that calls end. begin writes a step (start
 * counter, target, block count) into a ring and wakes the workers; claim cuts the oldest step with
 * unclaimed blocks into pieces, and make computes a piece with the lock released. end takes steps
 * back in the order they were begun. start must succeed before the first begin, since it also
 * sizes the counters, and an output buffer must stay valid until its step has ended.
 */
#include "filecipher/modes/cntmode_workers.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/modes/cntmode_block.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> start_fault{-1};

// About 16 KiB of keystream per claim: small enough that five threads share a
// 256 KiB step evenly, large enough that claiming costs nothing.
size_t piece_blocks(int h)
{
    // With h = 64 a piece is 16384 / 64 = 256 blocks. The minimum of one matters for h above 16
    // KiB: an empty piece would never move the claim forward.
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
    if (!helper_counter_.reset(counter_.size()))
        return false;
    for (step& st : steps_)
        if (!st.base.reset(counter_.size()))
            return false;
    for (stream_counter& c : worker_counters_)
        if (!c.reset(counter_.size()))
            return false;
    int failed = -1;
    try {
        // With the room reserved up front, a throw from emplace_back below means that thread k
        // could not be started.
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
        // Set under the lock so that a worker between testing its condition and falling asleep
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
        if (begun_ - ended_ >= queue_depth)
            return false;
        step& st = steps_[begun_ % queue_depth];
        // The step keeps its own copy of the start value, so the shared counter can jump past it
        // now and the next begin need not wait for any block.
        st.base.set(counter_.bytes(), counter_.size());
        counter_.add(blocks);
        st.out = out;
        st.blocks = blocks;
        st.finished = 0;
        st.ok = true;
        ++begun_;
    }
    work_.notify_all();
    return true;
}

bool cntmode_workers::claim(piece& p, uint64_t only)
{
    // Skips steps whose blocks are all claimed, though perhaps not yet made. With 600 blocks and
    // pieces of 256, claims start at 0, 256 and 512, and the last takes 88.
    while (claim_step_ < begun_ && claim_next_ >= steps_[claim_step_ % queue_depth].blocks) {
        ++claim_step_;
        claim_next_ = 0;
    }
    if (claim_step_ >= begun_ || (only != all_steps && claim_step_ != only))
        return false;
    const size_t blocks = steps_[claim_step_ % queue_depth].blocks;
    p.seq = claim_step_;
    p.first = claim_next_;
    p.n = std::min(piece_, blocks - claim_next_);
    claim_next_ += p.n;
    return true;
}

void cntmode_workers::make(const piece& p, stream_counter& counter, std::unique_lock<std::mutex>& hold)
{
    step& st = steps_[p.seq % queue_depth];
    // The others stop making pieces once one has failed: the file fails anyway.
    bool ok = !failed_;
    unsigned char* out = st.out + p.first * size_t(h_);
    if (ok) {
        counter.set(st.base.bytes(), st.base.size());
        counter.add(p.first);
    }
    hold.unlock();
    for (size_t b = 0; ok && b < p.n; ++b) {
        ok = cntmode_keystream(counter, h_, key_, keylen_, r_, number_, out + b * size_t(h_));
        counter.increment();
    }
    hold.lock();
    if (!ok)
        failed_ = true;
    // Blocks given up are counted as well, otherwise end would wait forever on a failed step.
    // failed_ is never cleared, so pieces claimed later fail too.
    st.finished += p.n;
    st.ok = st.ok && ok;
    if (st.finished == st.blocks)
        done_.notify_all();
}

bool cntmode_workers::end()
{
    std::unique_lock<std::mutex> hold(lock_);
    if (ended_ == begun_)
        return false;
    const uint64_t seq = ended_;
    // The caller makes pieces of the step it waits for instead of only waiting.
    piece p;
    while (claim(p, seq))
        make(p, helper_counter_, hold);
    step& st = steps_[seq % queue_depth];
    // Workers may still be busy with pieces claimed earlier. The slot is released by ++ended_ only
    // after they are done, so begin cannot overwrite a step in use.
    done_.wait(hold, [&] { return st.finished == st.blocks; });
    const bool ok = st.ok;
    ++ended_;
    hold.unlock();
    // A failing develop queued its message on the worker: show it here.
    if (!ok)
        show_queued_messages();
    return ok;
}

void cntmode_workers::run(int index)
{
    stream_counter& counter = worker_counters_[index];
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        piece p;
        // The condition itself claims the piece, under the lock; stop_ is tested first so that no
        // piece is claimed and then dropped.
        work_.wait(hold, [&] { return stop_ || claim(p, all_steps); });
        if (stop_)
            return;
        make(p, counter, hold);
    }
}
