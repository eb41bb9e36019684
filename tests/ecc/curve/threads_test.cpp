// The threaded multiplication: the persistent doubling worker, the per-bit
// DoppThread form, MyThread, and the path without a thread.
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/curve/mult_engine.h"
#include "ecc/curve/mult_threads.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// The fork test's child starts threads of its own, which ThreadSanitizer
// refuses after a fork of a threaded process unless told otherwise. Weak, so
// that another test file may say the same.
extern "C" __attribute__((weak)) const char* __tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

namespace {

ellpoint times(const ellpoint& p, const longnumber& k, const ellipdomain& dom, unsigned char thr)
{
    ellpoint r(p);
    longnumber kk(k);
    ellpoint::kmult(r, kk, dom, thr);
    return r;
}

} // namespace

TEST(ThreadedMultiplication, SameJacobianPointAndRoundsOnEveryDomain)
{
    for (const std::string& name : builtin_names()) {
        const ellipdomain dom = builtin_domain(name);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const longnumber k = seeded_scalar(seed * 31 + 5, int(dom.q_modul.capacity) * 8);
            jacpoint plain(dom.d0), threaded(dom.d0);
            longnumber k1(k), k2(k);
            const int r1 = plain.multiply(k1, dom, 0);
            const int r2 = threaded.multiply(k2, dom, 1);
            EXPECT_EQ(r1, r2) << name;
            EXPECT_EQ(plain.identical(threaded), 1) << name;
            EXPECT_EQ(hexof(k1), hexof(k2));
        }
    }
}

TEST(ThreadedMultiplication, ThreadedKmultOfAnotherPointIsThePlainOne)
{
    // Off the base point's table: the large domains hand doublings to the
    // worker, the small ones run unthreaded; the affine point is the same.
    for (const std::string& name : builtin_names()) {
        ellipdomain dom = builtin_domain(name);
        longnumber seven(8);
        seven.setint(7);
        const ellpoint p = times(dom.d0, seven, dom, 0);
        for (unsigned seed = 1; seed <= 2; ++seed) {
            const longnumber k = seeded_scalar(seed * 17 + 3, int(dom.q_modul.capacity) * 8);
            ellpoint plain = times(p, k, dom, 0);
            const ellpoint threaded = times(p, k, dom, 1);
            EXPECT_EQ(plain.identical(threaded), 1) << name;
            EXPECT_EQ(plain.on_curve(dom), 1) << name;
        }
    }
}

TEST(ThreadedMultiplication, BigIntegerFormulasThreadedToo)
{
    ecc_detail::set_fast_arithmetic(false);
    const ellipdomain dom;
    const longnumber k = seeded_scalar(3, 256);
    jacpoint plain(dom.d0), threaded(dom.d0);
    longnumber k1(k), k2(k);
    EXPECT_EQ(plain.multiply(k1, dom, 0), threaded.multiply(k2, dom, 1));
    ecc_detail::set_fast_arithmetic(true);
    EXPECT_EQ(plain.identical(threaded), 1);
}

TEST(ThreadedMultiplication, ConcurrentMultiplicationsShareTheDomain)
{
    // Several threads multiply on one domain object at once, each with its
    // own doubling worker; the domain is only read.
    const ellipdomain dom;
    std::vector<longnumber> scalars;
    std::vector<std::string> expected;
    for (unsigned i = 0; i < 6; ++i) {
        scalars.push_back(seeded_scalar(900 + i, 256));
        expected.push_back(hexof(times(dom.d0, scalars.back(), dom, 0).x));
    }
    std::vector<std::string> got(scalars.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < scalars.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 5; ++round)
                got[i] = hexof(times(dom.d0, scalars[i], dom, 1).x);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(got, expected);
}

TEST(ThreadedMultiplication, AForkedChildMultipliesThreaded)
{
    // The child has none of the parent's doubling workers: it must start
    // its own instead of handing work to one that is not there.
    const ellipdomain dom;
    const longnumber k = seeded_scalar(77, 256);
    const std::string expected = hexof(times(dom.d0, k, dom, 0).x);
    ASSERT_EQ(hexof(times(dom.d0, k, dom, 1).x), expected); // the parent's pool has a worker
    std::fflush(stdout);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = true;
        for (int i = 0; i < 3; ++i) // the child's new worker is reused too
            ok = ok && hexof(times(dom.d0, k, dom, 1).x) == expected;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    pid_t done = 0;
    for (int tenths = 0; tenths < 300 && done == 0; ++tenths) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0)
            usleep(100000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child's threaded multiplication hung";
    }
    ASSERT_EQ(done, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's product differs";
    // The parent's workers still serve it.
    EXPECT_EQ(hexof(times(dom.d0, k, dom, 1).x), expected);
}

TEST(ThreadedMultiplication, WithoutAThreadTheProductStillComes)
{
    // The big-integer formulas are the ones that still hand doublings to a worker.
    ecc_detail::set_fast_arithmetic(false);
    const ellipdomain dom;
    const longnumber k = seeded_scalar(44, 256);
    const ellpoint plain = times(dom.d0, k, dom, 0);
    ecc_detail::set_worker_creation_blocked(true);
    stdout_capture out;
    const ellpoint threaded = times(dom.d0, k, dom, 1);
    const std::string printed = out.text();
    ecc_detail::set_worker_creation_blocked(false);
    ecc_detail::set_fast_arithmetic(true);
    EXPECT_EQ(printed, "Can't create the thread!");
    EXPECT_EQ(threaded.identical(plain), 1);
}

TEST(ThreadedMultiplication, PerBitDoppThreadForm)
{
    for (const std::string name : {"p256r1", "toy"}) {
        const ellipdomain dom = name == std::string("toy") ? toy_domain() : ellipdomain();
        const longnumber k = name == std::string("toy") ? hexnum("05d3") : seeded_scalar(8, 256);
        jacpoint plain(dom.d0), per_bit(dom.d0);
        longnumber k1(k), k2(k);
        const int r1 = plain.multiply(k1, dom, 0);
        const int r2 = multiply_per_bit_threads(per_bit, k2, dom);
        EXPECT_EQ(r1, r2) << name;
        jacpoint a(plain), b(per_bit);
        EXPECT_EQ(a.equal(b, dom.modul, 0), 1) << name;
    }
}

TEST(ThreadedMultiplication, DoppThreadDoublesItsPoint)
{
    const ellipdomain dom;
    jacpoint p(dom.d0), expected(dom.d0);
    expected.doubling(dom);
    DoppThread* t = new DoppThread(&p, &dom);
    ASSERT_EQ(t->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(t->Run(), wxTHREAD_NO_ERROR);
    t->Wait();
    delete t;
    EXPECT_EQ(p.identical(expected), 1);
    dopp_pair pair{&p, &dom};
    EXPECT_EQ(doubling_body(pair), 0);
    expected.doubling(dom);
    EXPECT_EQ(p.identical(expected), 1);
}

TEST(ThreadedMultiplication, MyThreadComputesTheFirstProduct)
{
    const ellipdomain dom;
    ellpoint point(dom.d0);
    longnumber k(dom.q_modul);
    k.makeroom(2);
    k.increment(); // q + 2: reduced to 2 in place
    k.increment();
    mythread_args block{&point, &k, &dom};
    MyThread* t = new MyThread(&block);
    EXPECT_EQ(t->args, &block);
    ASSERT_EQ(t->Create(), wxTHREAD_NO_ERROR);
    ASSERT_EQ(t->Run(), wxTHREAD_NO_ERROR);
    t->Wait();
    delete t;
    EXPECT_EQ(hexof(k), "02");
    ellpoint twice(dom.d0);
    twice.doubling(dom);
    EXPECT_EQ(point.identical(twice), 1);
    // The plain body does the same.
    ellpoint again(dom.d0);
    longnumber two(k);
    mythread_args plain{&again, &two, &dom};
    EXPECT_EQ(mythread_body(plain), 0);
    EXPECT_EQ(again.identical(twice), 1);
}
