// Persistent doubling workers for the threaded scalar multiplication.
//
// Starting a thread costs tens of microseconds, far more than a doubling, so
// a thread per bit (the original design) made the threaded multiplication
// slower than the plain one. A worker here lives for the whole run: the
// multiplying thread hands it the chain of doublings and picks the powers
// up as they appear. Idle workers wait in a pool; one is taken per running
// multiplication, so concurrent multiplications never share one.
//
// A child made by fork() has none of the parent's threads: its pool is
// started afresh the first time the child multiplies.
#include "ecc/curve/mult_engine.h"

#include "core/globals.h"
#include "core/gui_mode.h"
#include "core/messages.h"
#include "core/translate.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace ecc_detail {

namespace {

inline void cpu_relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Job states
constexpr int idle_state = 0, posted_state = 1, done_state = 2;

} // namespace

class doubling_worker {
public:
    std::mutex lock;
    std::condition_variable wake;
    bool sleeping = false;
    std::atomic<int> state{idle_state};
    void (*fn)(void*) = nullptr;
    void* arg = nullptr;

    static void* main(void* self);
};

namespace {

struct worker_pool {
    explicit worker_pool(pid_t owner) : pid(owner) {}
    const pid_t pid; // the process whose threads the workers are
    std::mutex lock;
    std::vector<doubling_worker*> idle;
    std::vector<doubling_worker*> parked; // set_worker_creation_blocked
};

std::atomic<worker_pool*> current_pool{nullptr};

// Never destroyed: the workers live until the process ends. After a fork
// the inherited pool names workers that do not run here (and its lock may
// have been held by a thread that is gone): it is left untouched and a new
// one takes its place.
worker_pool& pool()
{
    const pid_t self = getpid();
    worker_pool* p = current_pool.load(std::memory_order_acquire);
    if (p && p->pid == self)
        return *p;
    worker_pool* fresh = new worker_pool(self);
    if (current_pool.compare_exchange_strong(p, fresh, std::memory_order_acq_rel))
        return *fresh;
    delete fresh; // another thread of this process came first
    return *p;
}

std::atomic<bool> creation_blocked{false};

} // namespace

void* doubling_worker::main(void* self)
{
    doubling_worker* w = static_cast<doubling_worker*>(self);
    for (;;) {
        // Multiplications often come in runs: watch for the next job a
        // little while before going to sleep.
        bool posted = false;
        for (int i = 0; i < 4000 && !posted; ++i) {
            posted = w->state.load(std::memory_order_acquire) == posted_state;
            if (!posted)
                cpu_relax();
        }
        if (!posted) {
            std::unique_lock<std::mutex> hold(w->lock);
            w->sleeping = true;
            w->wake.wait(hold, [w] { return w->state.load(std::memory_order_acquire) == posted_state; });
            w->sleeping = false;
        }
        w->fn(w->arg);
        w->state.store(done_state, std::memory_order_release);
    }
    return nullptr;
}

doubling_worker* acquire_worker()
{
    worker_pool& p = pool();
    {
        std::lock_guard<std::mutex> hold(p.lock);
        if (!p.idle.empty()) {
            doubling_worker* w = p.idle.back();
            p.idle.pop_back();
            return w;
        }
    }
    if (creation_blocked.load(std::memory_order_relaxed))
        return nullptr;
    doubling_worker* w = new doubling_worker;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int rc = pthread_create(&thread, &attr, &doubling_worker::main, w);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete w;
        return nullptr;
    }
    return w;
}

void start_job(doubling_worker* w, void (*fn)(void*), void* arg)
{
    std::lock_guard<std::mutex> hold(w->lock);
    w->fn = fn;
    w->arg = arg;
    w->state.store(posted_state, std::memory_order_release);
    if (w->sleeping)
        w->wake.notify_one();
}

void finish_job(doubling_worker* w)
{
    wait_for_count(w->state, done_state);
    w->state.store(idle_state, std::memory_order_relaxed);
    worker_pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    p.idle.push_back(w);
}

void wait_for_count(const std::atomic<int>& counter, int target)
{
    for (int spins = 0; counter.load(std::memory_order_acquire) < target; ++spins) {
        if (spins < 2000)
            cpu_relax();
        else
            sched_yield();
    }
}

void report_thread_failure()
{
    const wxString text = translated("Can't create the thread!");
    if (gui_mode && on_gui_thread())
        throwmsg(text, 3);
    else {
        std::fputs(text.utf8_str().data(), stdout);
        std::fflush(stdout);
    }
}

void set_worker_creation_blocked(bool blocked)
{
    // While blocked, the idle workers are parked out of reach as well.
    worker_pool& p = pool();
    std::lock_guard<std::mutex> hold(p.lock);
    creation_blocked.store(blocked, std::memory_order_relaxed);
    if (blocked) {
        p.parked.insert(p.parked.end(), p.idle.begin(), p.idle.end());
        p.idle.clear();
    } else {
        p.idle.insert(p.idle.end(), p.parked.begin(), p.parked.end());
        p.parked.clear();
    }
}

} // namespace ecc_detail
