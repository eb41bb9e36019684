#include "filecipher/cntmode_workers.h"
#include "core/messages.h"
#include "core/translate.h"
#include "filecipher/cntmode.h"

#include <atomic>

namespace {
std::atomic<int> start_fault{-1};
}

void set_cntmode_worker_start_fault(int index)
{
    start_fault.store(index);
}

cntmode_workers::cntmode_workers(stream_counter& counter, int h, const unsigned char* key, int keylen,
                                 int r, unsigned number)
    : counter_(counter), h_(h), key_(key), keylen_(keylen), r_(r), number_(number)
{
}

cntmode_workers::~cntmode_workers()
{
    stop_all();
}

bool cntmode_workers::start()
{
    for (job& j : jobs_)
        if (!j.counter.reset(counter_.size()))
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
        size_t first = 0;
        for (int k = 0; k < count; ++k) {
            const size_t last = blocks * size_t(k + 1) / count;
            job& j = jobs_[k];
            j.counter.set(counter_.bytes(), counter_.size());
            j.counter.add(first);
            j.out = out + first * size_t(h_);
            j.blocks = last - first;
            j.ok = true;
            first = last;
        }
        counter_.add(blocks);
        pending_ = count;
        ++generation_;
    }
    work_.notify_all();
    return true;
}

bool cntmode_workers::end()
{
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [this] { return pending_ == 0; });
    bool ok = true;
    for (const job& j : jobs_)
        ok = ok && j.ok;
    hold.unlock();
    // A failing develop queued its message on the worker: show it here.
    if (!ok)
        show_queued_messages();
    return ok;
}

void cntmode_workers::run(int index)
{
    uint64_t seen = 0;
    job& j = jobs_[index];
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock_);
            work_.wait(hold, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
        }
        bool ok = true;
        for (size_t b = 0; ok && b < j.blocks; ++b) {
            ok = cntmode_keystream(j.counter, h_, key_, keylen_, r_, number_, j.out + b * size_t(h_));
            j.counter.increment();
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            j.ok = ok;
            if (--pending_ == 0)
                done_.notify_one();
        }
    }
}
