#pragma once
// Starting, waiting for and stopping the precalculation of the next
// ephemeral signing key (prec_Thread on the owner's record). GUI thread only;
// the record is touched by the owner only while no thread runs on it.
#include "ecc/domains/ellipdomain.h"

class ephem_prec;
class prec_Thread;

class precalc_control {
public:
    explicit precalc_control(ephem_prec& record);
    // Waits for a running precalculation: there is no cancelling one.
    ~precalc_control();
    precalc_control(const precalc_control&) = delete;
    precalc_control& operator=(const precalc_control&) = delete;

    // Starts a precalculation on a copy of domain. A thread that cannot be
    // made or run is told ("Can't create the precalc thread!" /
    // "Can't run the precalc thread!", 3 s); started() is true either way,
    // and the signer then falls back to a fresh random key.
    void start(const ellipdomain& domain);
    // Blocks until the thread has finished; the thread stays recorded.
    void wait();
    // Waits, deletes the thread; started() becomes false.
    void stop();

    bool started() const { return started_; }
    // A thread is recorded (started and not stopped).
    bool has_thread() const { return thread_ != nullptr; }

private:
    ephem_prec& record_;
    prec_Thread* thread_ = nullptr;
    bool started_ = false;
    bool waited_ = false;
};
