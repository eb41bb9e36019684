// The maintainer-signature check with a test key pair in maint_pubkey, and
// with a signature that openssl made on "stretchdom_253".
#include "bignum/longnumber.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/globals.h"
#include "ecc/sign/sign_hash.h"
#include "ecc/sign/signature_file.h"
#include "hashing/proof_hashes.h"
#include "session/maintainer_signature.h"
#include "tests/ecc/sign_openssl.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// The maintainer's names that bind the list, and those that do not.
const char* const binding_hashes[] = {"sha2", "sha4", "Tolvas_lx", "Tolvas_lx3", "Tolvas_lc"};
const char* const weak_hashes[] = {"Csqdjv_3_7", "Tolvas_3", "Tolvas_o2", "Tolvas_o5"};

std::string hex_text(longnumber v)
{
    wxString out;
    v.setsize(1);
    v.to_hex(out, 0);
    return std::string(out.utf8_str());
}

std::string ecsm_text(const std::string& domain, const longnumber& r, const longnumber& s,
                      const std::string& hash)
{
    return "Domnam: " + domain + "\n r: " + hex_text(r) + "\n s: " + hex_text(s) + " \nHash: " + hash + " ";
}

// maint_pubkey and stretch_domain as the start-up sets them, with a test key
// pair in place of the built-in one; restored afterwards.
class MaintainerSignature : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_domain_.assign(stretch_domain);
        saved_key_.assign(&maint_pubkey);
        stretch_domain.set_stretchdom_253();
        d_.from_hex("1b3c5d7e9f00112233445566778899aabbccddeeff0123456789abcdef01234");
        ellpoint q = stretch_domain.d0;
        longnumber k(d_);
        ellpoint::kmult(q, k, stretch_domain, 0);
        maint_pubkey.set(q, stretch_domain.name, "master_01", "Program_Maintainer(test)");
        list_ = dir_.file("ellipse_list.els");
        write_bytes(list_, "a domain list the maintainer ships\nname: stretchdom_253\n");
    }
    void TearDown() override
    {
        stretch_domain.assign(saved_domain_);
        maint_pubkey.assign(&saved_key_);
    }

    void sign(const std::string& hash, longnumber& r, longnumber& s)
    {
        wxString name(hash);
        wxString word("maintainer test");
        ASSERT_EQ(ell_sign(wxString(list_), stretch_domain, d_, r, s, name, false, true, &word), 0);
        ASSERT_EQ(name, wxString(hash));
    }
    void sign_into_ecsm(const std::string& hash, const std::string& domain = "stretchdom_253")
    {
        longnumber r(8), s(8);
        sign(hash, r, s);
        write_bytes(list_ + ".ecsm", ecsm_text(domain, r, s, hash));
    }

    temp_dir dir_;
    std::string list_;
    longnumber d_{8};
    ellipdomain saved_domain_;
    ell_pubkey saved_key_;
};

TEST_F(MaintainerSignature, EachBindingHashVerifies)
{
    for (const char* hash : binding_hashes) {
        sign_into_ecsm(hash);
        EXPECT_TRUE(check_maintainer_signature(list_)) << hash;
    }
}

// A hash that does not bind the list proves nothing, even when the
// maintainer's key made the signature: it is refused, silently like every
// other refusal here, so the caller raises its alarm.
TEST_F(MaintainerSignature, HashThatDoesNotBindTheListIsRefused)
{
    for (const char* hash : weak_hashes) {
        ASSERT_TRUE(maintainer_signature_hash(hash)) << hash;
        ASSERT_FALSE(proof_hash(hash)) << hash;
        longnumber r(8), s(8);
        sign(hash, r, s);
        // The signature itself holds: only its hash is refused.
        ASSERT_TRUE(ell_verify(wxString(list_), stretch_domain, maint_pubkey.a, r, s, hash, false)) << hash;
        write_bytes(list_ + ".ecsm", ecsm_text("stretchdom_253", r, s, hash));
        stdout_capture out;
        EXPECT_FALSE(check_maintainer_signature(list_)) << hash;
        EXPECT_EQ(out.text(), "") << hash;
    }
    // The same list under a binding hash still verifies afterwards.
    sign_into_ecsm("sha4");
    EXPECT_TRUE(check_maintainer_signature(list_));
}

TEST_F(MaintainerSignature, ForeignDomainNameIsNotUsed)
{
    sign_into_ecsm("sha2", "p256r1");
    EXPECT_TRUE(check_maintainer_signature(list_));
}

TEST_F(MaintainerSignature, RefusedSilently)
{
    longnumber r(8), s(8);
    sign("sha2", r, s);
    const std::string whole = ecsm_text("stretchdom_253", r, s, "sha2");
    struct refused {
        const char* what;
        std::string ecsm; // empty: no signature file
    } const cases[] = {
        {"no signature file", ""},
        {"ends after s:", "Domnam: stretchdom_253\n r: " + hex_text(r) + "\n s: "},
        {"no hash line", whole.substr(0, whole.find("Hash:"))},
        {"skein", ecsm_text("stretchdom_253", r, s, "skein")},
        {"unknown hash", ecsm_text("stretchdom_253", r, s, "md5")},
        {"domain name over 50", ecsm_text(std::string(51, 'd'), r, s, "sha2")},
        {"hash name over 50", ecsm_text("stretchdom_253", r, s, "sha2" + std::string(47, 'x'))},
        {"r over 800", "Domnam: x\n r: " + std::string(801 - hex_text(r).size(), '0') + hex_text(r) +
                           "\n s: " + hex_text(s) + " \nHash: sha2 "},
        {"keywords reordered", "r: " + hex_text(r) + " Domnam: x s: " + hex_text(s) + " Hash: sha2"},
        {"s changed", ecsm_text("stretchdom_253", r, longnumber(r), "sha2")},
    };
    for (const refused& c : cases) {
        std::remove((list_ + ".ecsm").c_str());
        if (!c.ecsm.empty())
            write_bytes(list_ + ".ecsm", c.ecsm);
        stdout_capture out;
        EXPECT_FALSE(check_maintainer_signature(list_)) << c.what;
        EXPECT_EQ(out.text(), "") << c.what;
    }
}

TEST_F(MaintainerSignature, LongestFieldsStillRead)
{
    longnumber r(8), s(8);
    sign("sha2", r, s);
    // r padded with leading zeros to exactly 800 characters, a 50-character domain name.
    const std::string r800 = std::string(800 - hex_text(r).size(), '0') + hex_text(r);
    write_bytes(list_ + ".ecsm", "Domnam: " + std::string(50, 'd') + "\n r: " + r800 + "\n s: " +
                                     hex_text(s) + " \nHash: sha2 ");
    EXPECT_TRUE(check_maintainer_signature(list_));
}

TEST_F(MaintainerSignature, OneChangedByteOfTheListFails)
{
    sign_into_ecsm("sha4");
    ASSERT_TRUE(check_maintainer_signature(list_));
    std::string bytes = read_bytes(list_);
    bytes[5] ^= 0x01;
    write_bytes(list_, bytes);
    EXPECT_FALSE(check_maintainer_signature(list_));
}

TEST_F(MaintainerSignature, PathLimitIs790Characters)
{
    // Nested folders bring the path to exactly 790 and 791 characters.
    for (size_t length : {size_t(790), size_t(791)}) {
        std::string path = dir_.path();
        while (path.size() + 1 + 200 < length) {
            path += "/" + std::string(150, 'p');
            ASSERT_TRUE(::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST);
        }
        path += "/" + std::string(length - path.size() - 1, 'f');
        ASSERT_EQ(path.size(), length);
        write_bytes(path, read_bytes(list_));
        const std::string saved = list_;
        list_ = path;
        sign_into_ecsm("sha2");
        list_ = saved;
        EXPECT_EQ(check_maintainer_signature(path), length == 790) << length;
    }
}

TEST_F(MaintainerSignature, FifoInPlaceOfTheSignatureDoesNotHang)
{
    ASSERT_EQ(::mkfifo((list_ + ".ecsm").c_str(), 0600), 0);
    EXPECT_FALSE(check_maintainer_signature(list_));
}

// Outside reference: openssl signs the list's "sha2" digest on the stretch
// domain (explicit parameters, e shifted as openssl reads it).
TEST_F(MaintainerSignature, OpensslSignatureVerifies)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "openssl not installed";
    ellpoint q;
    ASSERT_TRUE(sign_openssl::make_private_key(dir_.path(), stretch_domain, q));
    maint_pubkey.set(q, stretch_domain.name, "master_01", "Program_Maintainer(openssl)");
    longnumber e(8);
    ASSERT_EQ(sign_digest(e, wxString(list_), "sha2", digest_caller::verify, false), digest_result::ok);
    e.reduce(stretch_domain.q_modul);
    e.setsize(1);
    write_bytes(dir_.file("e.bin"), sign_openssl::signed_integer_bytes(stretch_domain, e));
    longnumber r(8), s(8);
    ASSERT_TRUE(sign_openssl::read_signature(sign_openssl::openssl_sign(dir_.path()), r, s));
    write_bytes(list_ + ".ecsm", ecsm_text("stretchdom_253", r, s, "sha2"));
    EXPECT_TRUE(check_maintainer_signature(list_));

    std::string bytes = read_bytes(list_);
    bytes.back() ^= 0x20;
    write_bytes(list_, bytes);
    EXPECT_FALSE(check_maintainer_signature(list_));
}

} // namespace
