#pragma once
// Two buffers in locked memory and a thread that writes one while the caller
// fills the other: the file ciphers overlap their writing with the cipher
// work. The writes keep their order. The thread starts with the first step
// that has more behind it (a body of one step is written at once); without a
// thread or a second buffer the writes run on the calling thread (the same
// bytes, in the same order).
#include "core/secure_memory.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

class write_behind {
public:
    using sink = std::function<bool(const unsigned char* bytes, size_t n)>;
    write_behind(size_t bytes, sink to);
    // Waits for the writes (their result is finish's).
    ~write_behind();
    write_behind(const write_behind&) = delete;
    write_behind& operator=(const write_behind&) = delete;

    // False when not even one buffer could be had.
    bool usable() const { return !buffers_[0].empty(); }
    size_t size() const { return buffers_[0].size(); }
    // The buffer to fill next; it stays the caller's until the next submit.
    unsigned char* buffer() { return buffers_[current_].data(); }
    // Hands over buffer()[from, from + n) to be written and gives the other
    // buffer as the next buffer(); more: further steps follow. False once any
    // write has failed.
    bool submit(size_t from, size_t n, bool more);
    // Waits until everything handed over is written; false when any write failed.
    bool finish();

private:
    void run();

    sink to_;
    secure_bytes buffers_[2];
    int current_ = 0;
    bool threaded_ = false, tried_ = false;
    std::mutex lock_;
    std::condition_variable work_, idle_;
    const unsigned char* job_ = nullptr;
    size_t job_size_ = 0;
    bool pending_ = false, stop_ = false, ok_ = true;
    std::thread thread_;
};
