#pragma once
// The keystream workers of the threaded counter-mode ciphers: four threads
// that live for one whole file and split every step's counter values among
// them (each block depends on its counter value only, so the bytes are those
// of the plain loop). They are started once and joined on every way out.
#include "filecipher/stream_engine.h"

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
    struct job {
        stream_counter counter;
        unsigned char* out = nullptr;
        size_t blocks = 0;
        bool ok = true;
    };
    void run(int index);
    void stop_all();

    stream_counter& counter_;
    int h_;
    const unsigned char* key_;
    int keylen_;
    int r_;
    unsigned number_;

    std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    job jobs_[count];
    uint64_t generation_ = 0;
    int pending_ = 0;
    bool stop_ = false;
};

// Tests only: the worker with this index (0 ... 3) fails to start; -1 none.
void set_cntmode_worker_start_fault(int index);
