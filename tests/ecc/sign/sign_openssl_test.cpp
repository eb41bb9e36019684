// Signatures cross-checked with openssl in both directions. The digest is
// read least-significant byte first and reduced mod q; openssl is given that
// value e as big-endian bytes (shifted left to the field size for an order
// shorter than the field's bytes, since openssl keeps the leftmost bits).
#include <gtest/gtest.h>

#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/sign/sign_hash.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/ecc/sign_openssl.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/test_util.h"

namespace {

struct cross_case {
    const char* domain;
    const char* hash;
};

class SignOpenssl : public ::testing::TestWithParam<cross_case> {
protected:
    void SetUp() override
    {
        if (!have_command("openssl"))
            GTEST_SKIP() << "openssl not installed";
    }
};

TEST_P(SignOpenssl, OurSignatureVerifiesWithOpenssl)
{
    const cross_case c = GetParam();
    temp_dir dir;
    ellipdomain dom = builtin_domain(c.domain);
    const std::string file = dir.file("document.txt");
    write_bytes(file, std::string("A document to be signed, domain ") + c.domain + "\n");

    const sign_key key = make_sign_key(dom);
    const longnumber& d = key.d;
    const ellpoint& q_point = key.q;

    for (int round = 0; round < 2; ++round) { // a random and a deterministic key
        longnumber r(8), s(8);
        wxString hash(c.hash);
        wxString word("openssl cross-check");
        ASSERT_EQ(ell_sign(wxString(file), dom, d, r, s, hash, false, round == 1,
                           round == 1 ? &word : nullptr),
                  0);
        EXPECT_EQ(hash, wxString(c.hash));

        ASSERT_TRUE(sign_openssl::write_public_key(dir.path(), dom, q_point));
        ASSERT_TRUE(sign_openssl::write_signature(dir.path(), r, s));
        const longnumber e = sign_openssl::reduced_digest(file, c.hash, dom);
        write_bytes(dir.file("e.bin"), sign_openssl::signed_integer_bytes(dom, e));
        EXPECT_TRUE(sign_openssl::openssl_verifies(dir.path())) << c.domain << " " << c.hash;

        // openssl refuses the same signature over another value.
        longnumber e2(e);
        e2.increment();
        write_bytes(dir.file("e.bin"), sign_openssl::signed_integer_bytes(dom, e2));
        EXPECT_FALSE(sign_openssl::openssl_verifies(dir.path()));
    }
}

TEST_P(SignOpenssl, OpensslSignatureVerifiesWithUs)
{
    const cross_case c = GetParam();
    temp_dir dir;
    ellipdomain dom = builtin_domain(c.domain);
    const std::string file = dir.file("document.bin");
    write_bytes(file, std::string("\x00\x01\x02 signed by openssl ", 21) + c.hash);

    ellpoint q_point;
    ASSERT_TRUE(sign_openssl::make_private_key(dir.path(), dom, q_point));
    EXPECT_EQ(q_point.on_curve(dom), 1);
    const longnumber e = sign_openssl::reduced_digest(file, c.hash, dom);
    write_bytes(dir.file("e.bin"), sign_openssl::signed_integer_bytes(dom, e));

    for (int i = 0; i < 3; ++i) {
        longnumber r(8), s(8);
        ASSERT_TRUE(sign_openssl::read_signature(sign_openssl::openssl_sign(dir.path()), r, s));
        EXPECT_TRUE(ell_verify(wxString(file), dom, q_point, r, s, wxString(c.hash), false))
            << c.domain << " " << c.hash;
        longnumber s2(s);
        s2.increment();
        EXPECT_FALSE(ell_verify(wxString(file), dom, q_point, r, s2, wxString(c.hash), false));
    }
}

INSTANTIATE_TEST_SUITE_P(Domains, SignOpenssl,
                         ::testing::Values(cross_case{"p256r1", "sha2"},
                                           cross_case{"p256r1", "sha4"},
                                           cross_case{"stretchdom_253", "sha2"},
                                           cross_case{"stretchdom_253", "sha4"}),
                         [](const ::testing::TestParamInfo<cross_case>& info) {
                             return std::string(info.param.domain) + "_" + info.param.hash;
                         });

} // namespace
