// ell_verify's range checks and failure paths, and its worker thread.
#include <gtest/gtest.h>

#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/sign/sign_hash.h"
#include "ecc/sign/sign_threads.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/test_util.h"

namespace {

// Every test starts from one small file, signed with sha2 under a fresh key on a
// default-constructed domain. The verify helper fixes file, key, domain and hash, so a changed
// answer can come only from the r and s passed in.
class VerifyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = dir.file("contract.txt");
        write_bytes(file, "The parties agree.\n");
        sign_key key = make_sign_key(dom);
        d = key.d;
        q_point = key.q;
        wxString hash("sha2");
        // Fatal assertions in SetUp keep gtest from running the test body, so no refusal below can
        // pass merely because the starting signature was bad.
        ASSERT_EQ(ell_sign(wxString(file), dom, d, r, s, hash, false, false, nullptr), 0);
        ASSERT_TRUE(verify(r, s));
    }
    bool verify(const longnumber& rr, const longnumber& ss)
    {
        return ell_verify(wxString(file), dom, q_point, rr, ss, wxString("sha2"), false);
    }
    // a + b, byte by byte (no modulus).
    static longnumber plus(const longnumber& a, const longnumber& b)
    {
        // One byte more than the wider operand leaves room for the last carry. With 0xFF + 0x01
        // the sum is 0x100: digit 0 becomes 0x00 and the carry 1 goes into digit 1.
        const uint32_t n = (a.capacity > b.capacity ? a.capacity : b.capacity) + 1;
        longnumber sum(n);
        unsigned carry = 0;
        for (uint32_t i = 0; i < n; ++i) {
            unsigned v = carry + (i < a.capacity ? a.digits[i] : 0) + (i < b.capacity ? b.digits[i] : 0);
            sum.digits[i] = (unsigned char)v;
            carry = v >> 8;
        }
        // The digits were written directly, so the size is settled here before the number is
        // handed out.
        sum.setsize(1);
        return sum;
    }
    temp_dir dir;
    std::string file;
    ellipdomain dom;
    longnumber d{8}, r{8}, s{8};
    ellpoint q_point;
};

TEST_F(VerifyFixture, OutOfRangeValuesAreRefused)
{
    longnumber zero(8);
    EXPECT_FALSE(verify(zero, zero));
    EXPECT_FALSE(verify(zero, s));
    EXPECT_FALSE(verify(r, zero));
    // Here s equals q, which is zero modulo q, so a check for a literal zero alone would miss it.
    EXPECT_FALSE(verify(zero, dom.q_modul));
    EXPECT_FALSE(verify(r, dom.q_modul));
    // s + q and r + p name the same residues; they must not verify.
    EXPECT_FALSE(verify(r, plus(s, dom.q_modul)));
    EXPECT_FALSE(verify(plus(r, dom.modul), s));
    EXPECT_FALSE(verify(dom.modul, s));
    // The untouched pair still verifies after all the refusals, which shows that they came from
    // the values and not from a changed domain or key.
    EXPECT_TRUE(verify(r, s));
}

TEST_F(VerifyFixture, NeutralSignerPointIsRefused)
{
    // A default-constructed point stands for the neutral element; the signature itself stays
    // valid, so only the signer point can cause the refusal.
    ellpoint neutral;
    EXPECT_FALSE(ell_verify(wxString(file), dom, neutral, r, s, wxString("sha2"), false));
}

TEST_F(VerifyFixture, SignerPointOffTheCurveOrUnreducedIsRefused)
{
    // The same point written with x + p, and a point beside the curve.
    ellpoint unreduced(q_point);
    // Only x is replaced. The sum is the same residue as before, so a check of the curve equation
    // modulo p would accept it; it takes a range check on the coordinate to refuse it.
    unreduced.x = plus(q_point.x, dom.modul);
    ellpoint off(q_point);
    // For one x the curve has at most the two values y and p - y, so y + 1 leaves it unless 2y + 1
    // = p, which a random key practically never meets.
    off.y.increment();
    for (const ellpoint* q : {&unreduced, &off})
        EXPECT_FALSE(ell_verify(wxString(file), dom, *q, r, s, wxString("sha2"), false));
    EXPECT_TRUE(verify(r, s));
}

TEST_F(VerifyFixture, MissingFileIsSilentWithoutProgress)
{
    // The file is never created. The inner block ends the first capture before the second starts,
    // so the text of the two calls cannot mix.
    const wxString missing(dir.file("missing.txt"));
    {
        stdout_capture out;
        EXPECT_FALSE(ell_verify(missing, dom, q_point, r, s, wxString("sha2"), false));
        EXPECT_EQ(out.text(), "");
    }
    stdout_capture out;
    EXPECT_FALSE(ell_verify(missing, dom, q_point, r, s, wxString("sha2"), true));
    EXPECT_NE(out.text().find("File does not exist error\ncannot verify"), std::string::npos);
}

TEST_F(VerifyFixture, InsecureHashWarnsAndStillVerifies)
{
    wxString hash("Tolvas_l");
    longnumber r2(8), s2(8);
    ASSERT_EQ(ell_sign(wxString(file), dom, d, r2, s2, hash, false, false, nullptr), 0);
    // Capturing starts after signing, so the warning found in the text can only come from
    // ell_verify. It is expected although the progress argument is false.
    stdout_capture out;
    EXPECT_TRUE(ell_verify(wxString(file), dom, q_point, r2, s2, hash, false));
    EXPECT_NE(out.text().find("Warning: Signature employs insecure Hash algorithm."),
              std::string::npos);
}

TEST_F(VerifyFixture, OlderSignersAndVerifiersAgree)
{
    // Their digest is "Csqdjv_3_7" of q's byte length - 1 bytes; each older
    // verifier takes each older signer's signatures, and refuses tampering.
    for (int signer = 0; signer < 2; ++signer) {
        longnumber r2(8), s2(8);
        ASSERT_EQ(signer ? ell_sign_old(wxString(file), dom, d, r2, s2)
                         : ell_sign_fixed(wxString(file), dom, d, r2, s2),
                  0);
        EXPECT_TRUE(ell_verify_fixed(wxString(file), dom, q_point, r2, s2));
        EXPECT_TRUE(ell_verify_old(wxString(file), dom, q_point, r2, s2));
        s2.increment();
        EXPECT_FALSE(ell_verify_fixed(wxString(file), dom, q_point, r2, s2));
        EXPECT_FALSE(ell_verify_old(wxString(file), dom, q_point, r2, s2));
    }
    longnumber r2(8), s2(8);
    // An unreadable input must be told apart from success, which is 0.
    EXPECT_EQ(ell_sign_fixed(wxString(dir.file("absent")), dom, d, r2, s2), -1);
}

TEST_F(VerifyFixture, WorkerThreadGivesTheSameResult)
{
    for (int tamper = 0; tamper < 2; ++tamper) {
        // The copy keeps the fixture's s intact, so the second pass tampers with the original
        // value.
        longnumber ss(s);
        if (tamper)
            ss.increment();
        // In pass 0 the direct call gives true, so result starts false and must turn true; in pass
        // 1 it starts true and must turn false. A thread that never wrote its result would fail
        // both.
        bool result = !verify(r, ss); // the opposite, so that the thread must write it
        ver_Thread* t = new ver_Thread(wxString(file), dom, q_point, r, ss, wxString("sha2"),
                                       &result);
        ASSERT_EQ(t->Create(), wxTHREAD_NO_ERROR);
        ASSERT_EQ(t->Run(), wxTHREAD_NO_ERROR);
        // The thread holds a pointer to the local result, so it has to finish before result is
        // read or leaves scope. The object is deleted by hand only after Wait, as a joinable
        // wxThread requires.
        t->Wait();
        delete t;
        EXPECT_EQ(result, tamper == 0);
    }
}

TEST(VerifyOtherDomains, UnreducedRIsComparedUnreduced)
{
    // On "stretchdom_253" q exceeds p; on every built-in domain signatures
    // from both signers verify, with r written as x(k*G) itself.
    temp_dir dir;
    const std::string file = dir.file("f.bin");
    write_bytes(file, std::string(3000, 'z'));
    // Pass 0 uses the default domain and pass 1 the one where q exceeds p. The fixture is not used
    // because it is tied to the default domain.
    for (int which = 0; which < 2; ++which) {
        ellipdomain dom;
        if (which)
            dom.set_stretchdom_253();
        const sign_key key = make_sign_key(dom);
        const longnumber& d = key.d;
        const ellpoint& q_point = key.q;
        ephem_prec rec;
        // The record must be filled for this very domain before ell_sign_prec can sign from it.
        ASSERT_TRUE(precalc_ephem(rec, dom, true));
        longnumber r(8), s(8);
        wxString hash("sha4");
        ASSERT_EQ(rec.ell_sign_prec(wxString(file), dom, d, r, s, hash), 0);
        // Since r is a field element it stays below p, even where q is the larger of the two.
        EXPECT_LT(r.compare(dom.modul), 0);
        EXPECT_TRUE(ell_verify(wxString(file), dom, q_point, r, s, hash, false));
    }
}

TEST(VerifyOtherDomains, ToyDomainSignaturesWithRAboveQVerify)
{
    // p = 3011 > q = 1511: about half the signatures have r = x(k*G) >= q,
    // written and compared unreduced. Every scalar of a 32-bit order is
    // publicly known, so ell_sign refuses them: the signatures come from the
    // signers' own equation with the digest ell_verify takes.
    temp_dir dir;
    const std::string file = dir.file("toy.txt");
    write_bytes(file, "toy");
    ellipdomain dom = toy_domain();
    const sign_key key = make_sign_key(dom);
    const longnumber& q = dom.q_modul;
    {
        longnumber r(8), s(8);
        wxString hash("sha2");
        stdout_capture quiet;
        EXPECT_EQ(ell_sign(wxString(file), dom, key.d, r, s, hash, false, false, nullptr), -1);
    }
    // The digest is taken once, through the same function and hash name as the signatures claim,
    // and serves all twenty of them.
    longnumber h(8);
    ASSERT_EQ(sign_digest(h, wxString(file), wxString("sha2"), digest_caller::sign, false),
              digest_result::ok);
    int above = 0;
    for (int i = 0; i < 20; ++i) {
        longnumber k(8), kinv(8), r(8), s(8);
        ASSERT_TRUE(draw_ephemeral_key(k, q));
        ellpoint big_r(dom.d0);
        // The multiplication works on a copy, because k itself is still needed for the inverse
        // below.
        longnumber kk(k);
        ellpoint::kmult(big_r, kk, dom, 0);
        r.assign(big_r.x, 0);
        ASSERT_TRUE(k.modinverse(kinv, q));
        kinv.reduce(q);
        // Each round hands sign_equation its own copy of the digest, so h stays good for the next
        // one.
        longnumber hh(h);
        // A draw that gives no usable signature is passed over, not counted as a failure.
        if (!sign_equation(s, key.d, r, hh, kinv, q))
            continue;
        above += r.compare(q) >= 0;
        EXPECT_TRUE(ell_verify(wxString(file), dom, key.q, r, s, wxString("sha2"), false));
        // For r = 2000 the reduced value is 2000 - 1511 = 489. It names the same residue modulo q,
        // yet must be refused, because the verifier compares r as written. When r is already below
        // q the two are equal and there is nothing to test.
        longnumber reduced(r);
        reduced.reduce(q);
        if (reduced.compare(r) != 0) {
            EXPECT_FALSE(ell_verify(wxString(file), dom, key.q, reduced, s, wxString("sha2"), false));
        }
    }
    // If no r had reached q, the loop would have proved nothing about the unreduced case. With
    // about half of them above, twenty misses in a row are roughly a one in a million event.
    EXPECT_GT(above, 0);
}

} // namespace
