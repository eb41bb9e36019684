/*
 * Runs point doublings and whole scalar multiplications on joinable toolkit threads, and offers
 * the same bodies as plain functions. In the per-bit multiplication a thread doubles e while the
 * calling thread adds d, the same power of two times the point, to a plus or a minus sum. Each
 * round ends by joining the thread and copying e to d; the product is the plus sum less the minus
 * sum.
 */
#include "ecc/curve/mult_threads.h"

#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/mult_engine.h"

using namespace ecc_detail;

DoppThread::DoppThread(jacpoint* point, const ellipdomain* domain)
    : wxThread(wxTHREAD_JOINABLE), pt(point), dom(domain)
{
}

DoppThread::~DoppThread() = default;

wxThread::ExitCode DoppThread::Entry()
{
    pt->doubling(*dom);
    return nullptr;
}

MyThread::MyThread(mythread_args* block)
    : wxThread(wxTHREAD_JOINABLE), scalar(block->scalar), point(block->point), args(block),
      dom(block->dom)
{
}

MyThread::~MyThread() = default;

wxThread::ExitCode MyThread::Entry()
{
    mythread_args block{point, scalar, dom};
    mythread_body(block);
    return nullptr;
}

int doubling_body(dopp_pair& pair)
{
    pair.pt->doubling(*pair.dom);
    return 0;
}

int mythread_body(mythread_args& block)
{
    jacpoint j(*block.point);
    j.multiply(*block.scalar, *block.dom, 1);
    j.to_affine(*block.point, *block.dom);
    return 0;
}

int multiply_per_bit_threads(jacpoint& point, longnumber& k, const ellipdomain& dom)
{
    const int t = reduce_scalar(k, dom);
    int rounds = 0;
    if (short_scalar(point, k, t, dom, rounds))
        return rounds;
    split_scalar s;
    split_signed_binary(k, t, s);
    const int a = s.rounds_top;
    jacpoint acc_plus(point), acc_minus(point);
    acc_plus.set_neutral();
    acc_minus.set_neutral();
    // Both copies hold 2^i P when round i starts. Two are needed because the thread overwrites e
    // while the additions still read d.
    jacpoint d(point), e(point);
    for (int i = 0; i <= a; ++i) {
        DoppThread* worker = new DoppThread(&e, &dom);
        bool started = worker->Create() == wxTHREAD_NO_ERROR && worker->Run() == wxTHREAD_NO_ERROR;
        if (!started) {
            report_thread_failure();
            delete worker;
            worker = nullptr;
            // Without a thread the doubling happens here, so the product and the round count stay
            // the same.
            e.doubling(dom);
        }
        if (limb_bit(s.plus, i))
            acc_plus.add(d, dom);
        if (limb_bit(s.minus, i))
            acc_minus.add(d, dom);
        if (worker) {
            // The join must come before e is read below and before the thread object is deleted.
            worker->Wait();
            delete worker;
        }
        d.assign(e);
    }
    acc_plus.subtract(acc_minus, dom);
    point.assign(acc_plus);
    return a + 1;
}
