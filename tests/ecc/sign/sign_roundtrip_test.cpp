// ell_sign / ell_sign_prec / ell_verify against each other: every hash name,
// tampering, the hash-name fallback, deterministic keys and the record's life.
#include <gtest/gtest.h>

#include <map>

#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/sign/sign_hash.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/test_util.h"

namespace {

// a + b, byte by byte.
longnumber number_sum(const longnumber& a, const longnumber& b)
{
    const uint32_t n = (a.capacity > b.capacity ? a.capacity : b.capacity) + 1;
    longnumber sum(n);
    unsigned carry = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const unsigned v =
            carry + (i < a.capacity ? a.digits[i] : 0) + (i < b.capacity ? b.digits[i] : 0);
        sum.digits[i] = (unsigned char)v;
        carry = v >> 8;
    }
    sum.setsize(1);
    return sum;
}

class SignFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.file("letter.txt");
        write_bytes(file, "Dear reader,\nthis letter is signed.\n");
        key = make_sign_key(dom);
    }
    bool verify(const longnumber& r, const longnumber& s, const wxString& hash)
    {
        return ell_verify(wxString(file), dom, key.q, r, s, hash, false);
    }
    temp_dir dir;
    std::string file;
    ellipdomain dom;
    sign_key key;
};

TEST_F(SignFixture, EveryHashNameRoundTripsAndTamperingFails)
{
    for (const wxString& name : sign_hash_names()) {
        SCOPED_TRACE(name.ToStdString());
        longnumber r(8), s(8);
        wxString hash(name);
        ASSERT_EQ(ell_sign(wxString(file), dom, key.d, r, s, hash, false, false, nullptr), 0);
        EXPECT_EQ(hash, name);
        EXPECT_TRUE(verify(r, s, hash));

        longnumber r2(r), s2(s);
        r2.increment();
        s2.increment();
        EXPECT_FALSE(verify(r2, s, hash));
        EXPECT_FALSE(verify(r, s2, hash));

        const std::string original = read_bytes(file);
        std::string changed = original;
        changed[5] ^= 1;
        write_bytes(file, changed);
        EXPECT_FALSE(verify(r, s, hash));
        write_bytes(file, original);
    }
}

TEST_F(SignFixture, UnknownHashNameFallsBackToCsqdjv)
{
    longnumber r(8), s(8);
    wxString hash("md5");
    stdout_capture out;
    ASSERT_EQ(ell_sign(wxString(file), dom, key.d, r, s, hash, false, false, nullptr), 0);
    EXPECT_NE(out.text().find("unknown hash,\n using Csqdjv_3_7 instead"), std::string::npos);
    EXPECT_EQ(hash, wxString("Csqdjv_3_7"));
    EXPECT_TRUE(verify(r, s, hash));

    stdout_capture out2;
    EXPECT_FALSE(verify(r, s, wxString("md5")));
    EXPECT_NE(out2.text().find("Unknown Hash specifier\naborting verification!"),
              std::string::npos);
}

TEST_F(SignFixture, DeterministicKeysRepeat)
{
    auto sign_with = [&](wxString* word, longnumber& r, longnumber& s) {
        wxString hash("sha2");
        ASSERT_EQ(ell_sign(wxString(file), dom, key.d, r, s, hash, false, true, word), 0);
        EXPECT_TRUE(verify(r, s, hash));
    };
    longnumber r1(8), s1(8), r2(8), s2(8), r3(8), s3(8), r4(8), s4(8);
    wxString word("a word of my own");
    wxString same(word);
    sign_with(&word, r1, s1);
    sign_with(&same, r2, s2);
    EXPECT_EQ(r1.compare(r2), 0);
    EXPECT_EQ(s1.compare(s2), 0);

    wxString other("another word");
    sign_with(&other, r3, s3);
    EXPECT_NE(r1.compare(r3), 0);

    // No word and an empty word both give no bytes: the same, repeatable key.
    wxString empty;
    sign_with(nullptr, r4, s4);
    longnumber r5(8), s5(8);
    sign_with(&empty, r5, s5);
    EXPECT_EQ(r4.compare(r5), 0);
    EXPECT_NE(r4.compare(r1), 0);

    // Another file gives another key from the same word.
    write_bytes(file, "a different letter");
    longnumber r6(8), s6(8);
    wxString again("a word of my own");
    sign_with(&again, r6, s6);
    EXPECT_NE(r6.compare(r1), 0);
}

TEST_F(SignFixture, LongDeterminateWordIsCutTo100Characters)
{
    wxString long_word(wxString('x', 100) + "y");
    wxString cut(wxString('x', 100));
    longnumber r1(8), s1(8), r2(8), s2(8);
    wxString hash("sha2");
    {
        stdout_capture out;
        ASSERT_EQ(ell_sign(wxString(file), dom, key.d, r1, s1, hash, false, true, &long_word), 0);
        EXPECT_NE(out.text().find("Alert! suggested determinate excessively long\n truncating!"),
                  std::string::npos);
    }
    EXPECT_EQ(long_word, cut);
    ASSERT_EQ(ell_sign(wxString(file), dom, key.d, r2, s2, hash, false, true, &cut), 0);
    EXPECT_EQ(r1.compare(r2), 0);
    EXPECT_EQ(s1.compare(s2), 0);
}

TEST_F(SignFixture, MissingFileIsAFailure)
{
    const wxString missing(dir.file("no-such-file"));
    longnumber r(8), s(8);
    wxString hash("sha2");
    EXPECT_EQ(ell_sign(missing, dom, key.d, r, s, hash, false, false, nullptr), -1);

    ephem_prec rec;
    ASSERT_TRUE(precalc_ephem(rec, dom, false));
    EXPECT_EQ(rec.ell_sign_prec(missing, dom, key.d, r, s, hash), -1);
    // The record was not spent by the failed call.
    EXPECT_EQ(rec.ready.load(), 1);
    EXPECT_EQ(rec.empty.load(), 0);

    ephem_prec unused;
    EXPECT_EQ(unused.ell_sign_prec(missing, dom, key.d, r, s, hash), -1);
}

TEST_F(SignFixture, PrecalculatedRecordSignsOnceThenIsReset)
{
    ephem_prec rec;
    EXPECT_EQ(rec.ready.load(), 0);
    EXPECT_EQ(rec.empty.load(), 1);
    ASSERT_TRUE(precalc_ephem(rec, dom, false));
    EXPECT_EQ(rec.ready.load(), 1);
    EXPECT_EQ(rec.empty.load(), 0);
    EXPECT_EQ(rec.busy.load(), 0);
    EXPECT_EQ(rec.domname, dom.name);

    // kinv * k = 1 mod q, and rx = x(k*G).
    longnumber check(rec.k);
    check.multmodul_s(rec.kinv, dom.q_modul);
    EXPECT_EQ(check.setsize(1), 1u);
    EXPECT_EQ(check.digits[0], 1);
    ellpoint kg(dom.d0);
    longnumber k(rec.k);
    ellpoint::kmult(kg, k, dom, 0);
    EXPECT_EQ(kg.x.compare(rec.rx), 0);
    const longnumber rx(rec.rx);

    longnumber r(8), s(8);
    wxString hash("sha2");
    ASSERT_EQ(rec.ell_sign_prec(wxString(file), dom, key.d, r, s, hash), 0);
    EXPECT_EQ(r.compare(rx), 0);
    EXPECT_TRUE(verify(r, s, hash));

    EXPECT_EQ(rec.ready.load(), 0);
    EXPECT_EQ(rec.empty.load(), 1);
    EXPECT_EQ(rec.k.setsize(1), 0u);
    EXPECT_EQ(rec.kinv.setsize(1), 0u);
    EXPECT_EQ(rec.domname, translated("empty"));

    // A spent record is not used again: the next signature has a fresh key.
    longnumber r2(8), s2(8);
    ASSERT_EQ(rec.ell_sign_prec(wxString(file), dom, key.d, r2, s2, hash), 0);
    EXPECT_NE(r2.compare(rx), 0);
    EXPECT_TRUE(verify(r2, s2, hash));
}

TEST_F(SignFixture, RecordOfAnotherDomainOrFailedRecordIsNotUsed)
{
    ellipdomain other;
    other.set_stretchdom_253();
    ephem_prec rec;
    ASSERT_TRUE(precalc_ephem(rec, other, false));
    const longnumber rx(rec.rx);
    longnumber r(8), s(8);
    wxString hash("sha2");
    ASSERT_EQ(rec.ell_sign_prec(wxString(file), dom, key.d, r, s, hash), 0);
    EXPECT_NE(r.compare(rx), 0);
    EXPECT_TRUE(verify(r, s, hash));
    EXPECT_EQ(rec.empty.load(), 0); // still the other domain's usable key

    // What the precalculation thread leaves after a failure: ready 1, empty 1.
    ephem_prec failed;
    failed.ready = 1;
    failed.empty = 1;
    failed.domname = dom.name;
    ASSERT_EQ(failed.ell_sign_prec(wxString(file), dom, key.d, r, s, hash), 0);
    EXPECT_TRUE(verify(r, s, hash));
}

TEST_F(SignFixture, AFailedPrecalculationLeavesNoKeyToReuse)
{
    ephem_prec rec;
    ASSERT_TRUE(precalc_ephem(rec, dom, false));
    ASSERT_EQ(rec.empty.load(), 0);
    ellipdomain broken(dom);
    broken.q_modul.setint(1); // no key can be drawn below 1
    stdout_capture out;
    EXPECT_FALSE(precalc_ephem(rec, broken, false));
    EXPECT_EQ(out.text(), "alert, strange ephemeral key, aborting!\n");
    EXPECT_EQ(rec.empty.load(), 1);
    // The dialog's thread then marks it ready; ell_sign_prec still draws afresh.
    rec.ready = 1;
    rec.busy = 0;
    longnumber r(8), s(8);
    wxString hash("sha2");
    ASSERT_EQ(rec.ell_sign_prec(wxString(file), dom, key.d, r, s, hash), 0);
    EXPECT_NE(r.compare(rec.rx), 0);
    EXPECT_TRUE(verify(r, s, hash));
}

// a - b for 0 <= b <= a, a > 0: the residue modulo 2a is the difference itself.
longnumber number_difference(const longnumber& a, const longnumber& b)
{
    longnumber diff(8);
    diff.assign(a, 0);
    diff.subtrmodul(b, number_sum(a, a));
    diff.setsize(1);
    return diff;
}

longnumber small_number(uint32_t v)
{
    longnumber n(8);
    n.setint(v);
    return n;
}

TEST_F(SignFixture, PubliclyKnownScalarsCannotSign)
{
    // Every scalar the key records mark (the placeholder, anything of 32 bits
    // with the start-up key 73 among them), each also as q - d (the negated
    // public point), d + q (the same key), and 0 or q (the neutral point).
    const longnumber& q = dom.q_modul;
    longnumber placeholder(8);
    placeholder.from_hex(wxString(placeholder_scalar_hex));
    const longnumber two32 = number_sum(small_number(0xffffffffu), small_number(1));
    struct row {
        const char* what;
        longnumber d;
        bool known;
    } rows[] = {
        {"2", small_number(2), true},
        {"0xffffffff", small_number(0xffffffffu), true},
        {"the start-up key", cur_privkey.d, true},
        {"the placeholder", placeholder, true},
        {"q - 73", number_difference(q, small_number(73)), true},
        {"q - 2", number_difference(q, small_number(2)), true},
        {"q - 0xffffffff", number_difference(q, small_number(0xffffffffu)), true},
        {"q - placeholder", number_difference(q, placeholder), true},
        {"q + 73", number_sum(q, small_number(73)), true},
        {"0", longnumber(8), true},
        {"q", q, true},
        {"2^32", two32, false},
        {"q - 2^32", number_difference(q, two32), false},
        {"a drawn key", key.d, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(is_publicly_known_scalar(r.d, q), r.known);
        longnumber r1(8), s1(8);
        wxString hash("sha2");
        ephem_prec rec;
        ASSERT_TRUE(precalc_ephem(rec, dom, false));
        int results[5];
        std::string printed;
        {
            stdout_capture out;
            results[0] = ell_sign(wxString(file), dom, r.d, r1, s1, hash, false, false, nullptr);
            results[1] = ell_sign(wxString(file), dom, r.d, r1, s1, hash, false, true, nullptr);
            results[2] = rec.ell_sign_prec(wxString(file), dom, r.d, r1, s1, hash);
            results[3] = ell_sign_fixed(wxString(file), dom, r.d, r1, s1);
            results[4] = ell_sign_old(wxString(file), dom, r.d, r1, s1);
            printed = out.text();
        }
        for (int result : results)
            EXPECT_EQ(result, r.known ? -1 : 0);
        EXPECT_EQ(printed.find("This private key is publicly known") != std::string::npos,
                  r.known);
        if (r.known) {
            EXPECT_EQ(rec.empty.load(), 0); // the refusal does not spend the record
        }
    }
    EXPECT_TRUE(ell_privkey().publicly_known());
    EXPECT_TRUE(cur_privkey.publicly_known());
}

TEST(EphemeralKey, UniformInOneToQMinusOne)
{
    // A small order shows the whole range: every value 1..q-1 comes up
    // about equally often, q - 1 included, 0 and q never. (257 needs a
    // second byte with a single bit in it.)
    for (uint32_t order : {7u, 257u}) {
        longnumber q(8);
        q.setint(order);
        std::map<uint32_t, int> seen;
        const int per_value = 60;
        for (uint32_t i = 0; i < per_value * (order - 1); ++i) {
            longnumber k(8);
            ASSERT_TRUE(draw_ephemeral_key(k, q));
            k.setsize(1);
            uint32_t v = 0;
            for (uint32_t b = k.len; b > 0; --b)
                v = v * 256 + k.digits[b - 1];
            ASSERT_GE(v, 1u);
            ASSERT_LT(v, order);
            ++seen[v];
        }
        EXPECT_EQ(seen.size(), order - 1);
        for (const auto& [v, count] : seen) {
            EXPECT_GT(count, 15) << v; // 60 expected, about 6 standard deviations
            EXPECT_LT(count, 105) << v;
        }
    }
}

TEST(EphemeralKey, TopBitsAreNotBiasedOnTheBuiltInOrders)
{
    // With q's top byte masked, the draw covers [1, q - 1]; a draw kept below
    // 2^t (the old rule) would never set q's top bit.
    ellipdomain dom;
    int top_set = 0;
    const int t = dom.q_modul.topbit();
    for (int i = 0; i < 200; ++i) {
        longnumber k(8);
        ASSERT_TRUE(draw_ephemeral_key(k, dom.q_modul));
        ASSERT_LT(k.compare(dom.q_modul), 0);
        ASSERT_GE(k.topbit(), 0);
        top_set += k.testbit(t);
    }
    EXPECT_GT(top_set, 20); // about a quarter of [1, q-1] lies above 2^t for brainpool's q
}

} // namespace
