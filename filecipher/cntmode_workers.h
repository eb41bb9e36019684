#pragma once
// The keystream workers of the threaded counter-mode ciphers: four threads
// that live for one whole file and share every step's counter values (each
// block depends on its counter value only, so the bytes are those of the plain
// loop). A step is taken in small pieces, claimed one after another by whoever
// is free, the waiting caller included: a worker that the scheduler holds back
// on a busy machine then delays nobody. Started once, joined on every way out.
#include "filecipher/stream_engine.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class cntmode_workers : public keystream_source {
public:
    static constexpr int count = 4;
    // Groups of four only pay from five full blocks on (four start none).
    static constexpr uint64_t minimum_blocks = 5;

    // counter is advanced by every begin, as the plain loop advances it.
    cntmode_workers(stream_counter& counter, int h, const unsigned char* key, int keylen, int r,
                    unsigned number);
    ~cntmode_workers() override;

    // Starts the four threads. False after "Can't create the thread!" and
    // "error in encipher file cntmode multithread t0" (first worker) or "... t1"
    // (a later one); the threads already started are then joined.
    bool start();
    bool begin(size_t blocks, unsigned char* out) override;
    bool end() override;

private:
    void run(int index);
    void stop_all();
    // Claims pieces of step `step` (base: its first counter value) and makes
    // them with counter as scratch until none is left; false when one failed.
    bool work_on(uint32_t step, const stream_counter& base, unsigned char* out, size_t blocks,
                 stream_counter& counter);

    stream_counter& counter_;
    int h_;
    const unsigned char* key_;
    int keylen_;
    int r_;
    unsigned number_;
    size_t piece_;

    std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    // The step in hand, set by begin under lock_.
    stream_counter base_;
    unsigned char* out_ = nullptr;
    size_t blocks_ = 0;
    uint32_t step_ = 0;
    // The step's number (high half) and its next unclaimed block (low half):
    // a claim names its step, so a late thread cannot take a later step's
    // blocks for the one it saw.
    std::atomic<uint64_t> claim_{0};
    std::atomic<bool> failed_{false};
    size_t finished_ = 0; // blocks of the step made or given up, under lock_
    bool ok_ = true;      // under lock_
    bool stop_ = false;
    stream_counter helper_counter_;
    stream_counter worker_counters_[count];
};

// Tests only: the worker with this index (0 ... 3) fails to start; -1 none.
void set_cntmode_worker_start_fault(int index);
