// The precalculated record serves one signature only: concurrent signers
// claim it, and only a record made on the very domain (not a namesake) signs.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ephem_prec.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/test_util.h"

namespace {

TEST(SignRecord, ConcurrentSignersUseTheKeyOnce)
{
    // Two signatures with one k give the private scalar away.
    temp_dir dir;
    const std::string file = dir.file("order.txt");
    write_bytes(file, "ship the goods");
    const ellipdomain dom;
    const sign_key key = make_sign_key(dom);
    constexpr int signers = 6;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ephem_prec rec;
        {
            ellipdomain own(dom);
            ASSERT_TRUE(precalc_ephem(rec, own, false));
        }
        const longnumber rx(rec.rx);
        struct result {
            int code = -2;
            longnumber r{8}, s{8};
            wxString hash{"sha2"};
        };
        std::vector<result> results(signers);
        std::atomic<int> waiting{signers};
        std::vector<std::thread> threads;
        for (int i = 0; i < signers; ++i) {
            threads.emplace_back([&, i] {
                ellipdomain own(dom); // each signer reads its own domain and scalar
                const longnumber d(key.d);
                result& out = results[size_t(i)];
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                out.code = rec.ell_sign_prec(wxString(file), own, d, out.r, out.s, out.hash);
            });
        }
        for (std::thread& t : threads)
            t.join();
        int with_record = 0;
        std::set<std::string> seen_r;
        ellipdomain check(dom);
        for (const result& res : results) {
            ASSERT_EQ(res.code, 0);
            with_record += res.r.compare(rx) == 0;
            seen_r.insert(hexof(res.r));
            EXPECT_TRUE(ell_verify(wxString(file), check, key.q, res.r, res.s, res.hash, false));
        }
        EXPECT_EQ(with_record, 1);
        EXPECT_EQ(seen_r.size(), size_t(signers)); // no k twice
        EXPECT_EQ(rec.empty.load(), 1);
        EXPECT_EQ(rec.ready.load(), 0);
    }
}

TEST(SignRecord, ARecordOfANamesakeDomainIsNotUsed)
{
    // Same name, other numbers: the record's r = x(k G') would make a
    // signature that never verifies on the domain it is given.
    temp_dir dir;
    const std::string file = dir.file("memo.txt");
    write_bytes(file, "a memo");
    const ellipdomain dom;
    const sign_key key = make_sign_key(dom);

    ellipdomain other_base(dom);
    {
        longnumber two(8);
        two.setint(2);
        ellpoint::kmult(other_base.d0, two, dom, 0);
    }
    ellipdomain other_curve;
    other_curve.set_stretchdom_253();
    other_curve.name = dom.name;
    ellipdomain other_order(dom); // the next prime: every key has an inverse
    do {
        other_order.q_modul.increment();
        other_order.q_modul.increment();
    } while (!other_order.q_modul.isprime(20));
    ellipdomain other_b(dom);
    other_b.coeff_b.increment();
    struct row {
        const char* what;
        ellipdomain* made_on;
    } rows[] = {
        {"another base point", &other_base},
        {"another curve", &other_curve},
        {"another order", &other_order},
        {"another coefficient B", &other_b},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(r.made_on->name, dom.name);
        ephem_prec rec;
        ASSERT_TRUE(precalc_ephem(rec, *r.made_on, false));
        const longnumber rx(rec.rx);
        longnumber sig_r(8), sig_s(8);
        wxString hash("sha2");
        ellipdomain signing(dom);
        ASSERT_EQ(rec.ell_sign_prec(wxString(file), signing, key.d, sig_r, sig_s, hash), 0);
        EXPECT_NE(sig_r.compare(rx), 0);
        EXPECT_TRUE(ell_verify(wxString(file), signing, key.q, sig_r, sig_s, hash, false));
        EXPECT_EQ(rec.empty.load(), 0); // still the other domain's key
    }

    // Its own domain, copied, uses it.
    ephem_prec rec;
    ASSERT_TRUE(precalc_ephem(rec, other_base, false));
    ellipdomain copy(other_base);
    longnumber sig_r(8), sig_s(8);
    wxString hash("sha2");
    ASSERT_EQ(rec.ell_sign_prec(wxString(file), copy, key.d, sig_r, sig_s, hash), 0);
    EXPECT_EQ(rec.empty.load(), 1);
}

} // namespace
