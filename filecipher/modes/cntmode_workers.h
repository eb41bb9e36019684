#pragma once
// The keystream workers of the threaded counter-mode ciphers: four threads
// that live for one whole file and share every step's counter values (each
// block depends on its counter value only, so the bytes are those of the plain
// loop). Steps are queued a few ahead and taken in small pieces, claimed in
// counter order by whoever is free, the caller waiting for the oldest step
// included: a worker that the scheduler holds back on a busy machine then
// delays nobody, and the file's reading and writing never wait for a step
// that could have been made meanwhile. Started once, joined on every way out.
#include "filecipher/modes/stream_engine.h"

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
    // Steps that may be handed over before the first of them is taken back:
    // the workers run that far ahead of the reading and writing, since a
    // block's keystream needs its counter value only.
    static constexpr size_t queue_depth = 6;

    // counter is advanced by every begin, as the plain loop advances it.
    cntmode_workers(stream_counter& counter, int h, const unsigned char* key, int keylen, int r,
                    unsigned number);
    ~cntmode_workers() override;

    // Starts the four threads. False after "Can't create the thread!" and
    // "error in encipher file cntmode multithread t0" (first worker) or "... t1"
    // (a later one); the threads already started are then joined.
    bool start();
    // Queues a step; false (nothing queued) when queue_depth steps are outstanding.
    bool begin(size_t blocks, unsigned char* out) override;
    // Waits for the oldest queued step, making pieces of it meanwhile.
    bool end() override;
    size_t depth() const override { return queue_depth; }

private:
    struct step {
        stream_counter base; // its first counter value
        unsigned char* out = nullptr;
        size_t blocks = 0;
        size_t finished = 0; // blocks made or given up
        bool ok = true;
    };
    // A piece claimed under lock_: blocks [first, first + n) of step seq.
    struct piece {
        uint64_t seq = 0;
        size_t first = 0;
        size_t n = 0;
    };

    void run(int index);
    void stop_all();
    // Claims the next unclaimed piece, of step `only` alone unless that is
    // all_steps; false when there is none. Needs lock_ held.
    bool claim(piece& p, uint64_t only);
    // Makes a claimed piece with counter as scratch, without lock_ (held on
    // entry and on return), and books it.
    void make(const piece& p, stream_counter& counter, std::unique_lock<std::mutex>& hold);

    static constexpr uint64_t all_steps = ~uint64_t(0);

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
    // Everything below under lock_. Step seq lives in steps_[seq % queue_depth].
    step steps_[queue_depth];
    uint64_t begun_ = 0;       // steps queued so far
    uint64_t ended_ = 0;       // steps taken back by end
    uint64_t claim_step_ = 0;  // the step whose pieces are claimed now
    size_t claim_next_ = 0;    // its next unclaimed block
    bool failed_ = false;      // a piece failed: the rest are only given up
    bool stop_ = false;
    stream_counter helper_counter_;
    stream_counter worker_counters_[count];
};

// Tests only: the worker with this index (0 ... 3) fails to start; -1 none.
void set_cntmode_worker_start_fault(int index);
