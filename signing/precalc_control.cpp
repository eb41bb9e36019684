/*
 * Runs at most one precalculation thread on the owner's record, since each start first ends the
 * one before. The thread is recorded only once it runs, so wait and stop find nothing to do after
 * a failed start.
 */
#include "signing/precalc_control.h"

#include "core/messages.h"
#include "core/translate.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/sign/sign_threads.h"

precalc_control::precalc_control(ephem_prec& record) : record_(record) {}

precalc_control::~precalc_control()
{
    stop();
}

void precalc_control::start(const ellipdomain& domain)
{
    stop(); // one thread per record at a time
    auto* thread = new prec_Thread(&record_, domain);
    // Set before Run, while no thread can be using the record.
    record_.busy = 1;
    record_.ready = 0;
    started_ = true;
    waited_ = false;
    if (thread->Create() != wxTHREAD_NO_ERROR) {
        delete thread;
        record_.busy = 0;
        throwmsg(translated("Can't create the precalc thread!"), 3);
        return;
    }
    if (thread->Run() != wxTHREAD_NO_ERROR) {
        delete thread;
        record_.busy = 0;
        throwmsg(translated("Can't run the precalc thread!"), 3);
        return;
    }
    thread_ = thread;
}

void precalc_control::wait()
{
    if (thread_ && !waited_) {
        thread_->Wait();
        waited_ = true;
    }
}

void precalc_control::stop()
{
    wait();
    // Wait leaves the thread object to its owner; deleting null does nothing.
    delete thread_;
    thread_ = nullptr;
    started_ = false;
    waited_ = false;
}
