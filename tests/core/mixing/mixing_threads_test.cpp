// The workers of the mixing family: kdev_thr as the counter-mode ciphers drive
// it, and develop_ln2_mt called from several threads at once. This test runs
// under ThreadSanitizer too (label "threads").
#include "tests/core/mixing/mixing_cases.h"

#include "core/mixing/develop.h"
#include "core/mixing/keyed_develop.h"

#include <gtest/gtest.h>
#include <thread>

TEST(mixing_threads, kdev_thr_workers_give_the_keyed_function)
{
    const int h = 256;
    const bytes key = pattern(64, 50);
    // A group of four consecutive counter blocks per number, as the ciphers run them;
    // number 10 starts further threads of its own inside each worker.
    for (unsigned algo : {9u, 10u, 11u, 13u, 15u, 16u}) {
        bytes buf[4];
        bool result[4] = {false, false, false, false};
        kdev_thr* workers[4];
        for (int k = 0; k < 4; ++k) {
            buf[k] = pattern(h, 60 + k);
            kdev_thr* t = new kdev_thr;
            t->datalen = h;
            t->data = buf[k].data();
            t->keylen = 0;
            t->key = nullptr;
            t->extralen = 64;
            t->extra = const_cast<unsigned char*>(key.data());
            t->param = 3;
            t->algo = algo;
            t->result = &result[k];
            ASSERT_EQ(t->Create(), wxTHREAD_NO_ERROR);
            ASSERT_EQ(t->Run(), wxTHREAD_NO_ERROR);
            workers[k] = t;
        }
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(workers[k]->Wait(), static_cast<wxThread::ExitCode>(nullptr));
            delete workers[k];
            bytes expected = pattern(h, 60 + k);
            ASSERT_TRUE(k_develop_f4(h, expected.data(), 0, nullptr, 64, key.data(), 3, algo));
            EXPECT_TRUE(result[k]) << algo;
            EXPECT_EQ(buf[k], expected) << "number " << algo << ", worker " << k;
        }
    }
}

TEST(mixing_threads, parallel_callers_get_their_own_bytes)
{
    // Long enough that both calls start workers of their own (over a MiB of
    // work for the workers each).
    const int n = 262144;
    bytes expected[4], got[4];
    for (int k = 0; k < 4; ++k) {
        expected[k] = got[k] = pattern(n, 70 + k);
        ASSERT_TRUE(develop_ln2(expected[k].data(), n, 3, 3, 1, 1));
        const bytes salt = pattern(64, 80);
        ASSERT_TRUE(co_develop_ln2(expected[k].data(), n, salt.data(), 64, 2, 4, 1));
    }
    bool ok[4] = {false, false, false, false};
    std::thread callers[4];
    for (int k = 0; k < 4; ++k)
        callers[k] = std::thread([&, k] {
            const bytes salt = pattern(64, 80);
            ok[k] = develop_ln2_mt(got[k].data(), n, 3, 3, 1, 1) &&
                    co_develop_ln2(got[k].data(), n, salt.data(), 64, 2, 4, 1);
        });
    for (std::thread& t : callers)
        t.join();
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(ok[k]);
        EXPECT_EQ(got[k], expected[k]) << k;
    }
}
