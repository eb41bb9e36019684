// The signature file: exact bytes, the reader's table with each caller's
// widths, the variant, the writer's temporary and rename, and openssl on
// brainpoolP256r1 ("p256r1") in both directions over files this writer wrote.
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "core/question.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/sign/sign_hash.h"
#include "ecc/sign/signature_file.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/ecc/sign_openssl.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Follows the signature file from text to disk and back: signature_text builds the bytes,
// write_signature_file stores them and read_signature_fields splits them into fields under a
// caller's width limits. The plain tests pin exact bytes, the error for each kind of malformed
// input, the length of the blank padding and what happens to an existing file. The parameterised
// tests then join the steps, once signing here and verifying with openssl, once the other way
// round. There r and s are taken from the file read back, so an error in writing or reading breaks
// the verification.
longnumber hex(const char* digits)
{
    longnumber n(8);
    EXPECT_TRUE(n.from_hex(wxString(digits)));
    return n;
}

std::string text_of(const char* domain, const char* r, const char* s, const char* hash)
{
    longnumber rn = hex(r), sn = hex(s);
    std::string out;
    EXPECT_TRUE(signature_text(wxString(domain), rn, sn, wxString(hash), out));
    return out;
}

TEST(SignatureFile, BytesExactly)
{
    EXPECT_EQ(text_of("p256r1", "a1b2", "c3d4", "sha2"),
              "Domnam: p256r1\n r: a1b2\n s: c3d4 \nHash: sha2 ");
    // A top byte below 16 keeps its leading "0"; zero is "0".
    EXPECT_EQ(text_of("p256r1", "0abc", "0", "Tolvas_b"),
              "Domnam: p256r1\n r: 0abc\n s: 0 \nHash: Tolvas_b ");
}

TEST(SignatureFile, KnownHashes)
{
    // The count is pinned, so adding or removing a name fails here until the number is changed
    // too.
    EXPECT_EQ(sizeof(known_signature_hashes) / sizeof(known_signature_hashes[0]), 21u);
    // The maintainer names have to be a subset of the known ones; JH below shows that the reverse
    // does not hold.
    for (const char* name : maintainer_signature_hashes)
        EXPECT_TRUE(known_signature_hash(wxString(name))) << name;
    EXPECT_TRUE(known_signature_hash("JH"));
    EXPECT_FALSE(maintainer_signature_hash("JH"));
    EXPECT_FALSE(maintainer_signature_hash("skein"));
    EXPECT_FALSE(known_signature_hash("SHA2")); // case counts
    EXPECT_FALSE(known_signature_hash("md5"));
}

// One row of the reader's table. A null domain, r, s or hash means that the field is not compared,
// while "" demands that it is empty.
struct read_case {
    const char* name;
    std::string bytes;
    signature_widths widths;
    signature_read expect;
    const char* domain;
    const char* r;
    const char* s;
    const char* hash;
};

TEST(SignatureFile, ReaderTable)
{
    const std::string plain = "Domnam: p256r1\n r: a1b2\n s: c3d4 \nHash: sha2 ";
    // h51 is 4 + 47 = 51 bytes, one more than the reader keeps of a hash name.
    const std::string d51(51, 'd'), d100(100, 'd'), h51 = "sha2" + std::string(47, 'x');
    const std::string r800(800, 'a'), r501(501, 'a');
    // Neither set of widths contains the other: v takes an r of 800 digits but no domain of 51
    // characters, t takes a domain of 100 but no r of 501 digits.
    const signature_widths v = verify_signature_widths, t = stamp_signature_widths;
    // An overlong field shows up as an error of the field after it: 51 d's give r_error and 501
    // a's give s_error. The hash comes last, so it is cut and the read still succeeds. In the
    // failing rows the fields before the error are filled and the later ones stay empty.
    const read_case cases[] = {
        {"plain", plain, v, signature_read::ok, "p256r1", "a1b2", "c3d4", "sha2"},
        {"other white space", "Domnam:\t p256r1 \r\n\r\n  r:\ta1b2\r\n s:  c3d4\t\r\nHash:\tsha2",
         v, signature_read::ok, "p256r1", "a1b2", "c3d4", "sha2"},
        {"leading blank", " " + plain, v, signature_read::domain_error, "", "", "", ""},
        {"leading empty line", "\n" + plain, v, signature_read::domain_error, "", "", "", ""},
        {"keyword case", "domnam: p256r1\n r: a1 s: b2 Hash: sha2", v,
         signature_read::domain_error, "", "", "", ""},
        {"ends after s", "Domnam: p256r1\n r: a1b2\n s: c3d4", v, signature_read::hash_error,
         "p256r1", "a1b2", "c3d4", ""},
        {"ends after Domnam:", "Domnam: ", v, signature_read::domain_error, "", "", "", ""},
        {"no r", "Domnam: p256r1\n s: c3d4 \nHash: sha2", v, signature_read::r_error, "p256r1",
         "", "", ""},
        {"no s", "Domnam: p256r1\n r: a1b2\nHash: sha2", v, signature_read::s_error, "p256r1",
         "a1b2", "", ""},
        {"hash over 50 is cut", "Domnam: p256r1\n r: a1\n s: b2 \nHash: " + h51 + " ", v,
         signature_read::ok, "p256r1", "a1", "b2", nullptr},
        {"domain over 50 fails r", "Domnam: " + d51 + "\n r: a1\n s: b2 \nHash: sha2", v,
         signature_read::r_error, nullptr, "", "", ""},
        {"domain of 100 for the stamp check", "Domnam: " + d100 + "\n r: a1\n s: b2 \nHash: sha2",
         t, signature_read::ok, nullptr, "a1", "b2", "sha2"},
        {"r of 800", "Domnam: x\n r: " + r800 + "\n s: b2 \nHash: sha2", v, signature_read::ok,
         "x", nullptr, "b2", "sha2"},
        {"r over 500 for the stamp check", "Domnam: x\n r: " + r501 + "\n s: b2 \nHash: sha2", t,
         signature_read::s_error, "x", nullptr, "", ""},
        {"variant", "Domnam: p256r1\n r: a1b2\n s: c3d4 \nHash: sha2  end_sig:" +
                        std::string(300, ' '),
         v, signature_read::ok, "p256r1", "a1b2", "c3d4", "sha2"},
    };
    temp_dir dir;
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(dir.file("f.ecsg"), c.bytes);
        // Fresh for each row, so that an expected "" cannot be confused with a value left by the
        // row before.
        signature_fields f;
        EXPECT_EQ(read_signature_fields(dir.file("f.ecsg"), c.widths, f), c.expect);
        if (c.domain) {
            EXPECT_EQ(f.domain, c.domain);
        }
        if (c.r) {
            EXPECT_EQ(f.r, c.r);
        }
        if (c.s) {
            EXPECT_EQ(f.s, c.s);
        }
        if (c.hash) {
            EXPECT_EQ(f.hash, c.hash);
        }
    }
    // The cut hash name: its first 50 bytes, then unknown.
    write_bytes(dir.file("f.ecsg"), "Domnam: p\n r: a1\n s: b2 \nHash: " + h51);
    signature_fields f;
    ASSERT_EQ(read_signature_fields(dir.file("f.ecsg"), v, f), signature_read::ok);
    EXPECT_EQ(f.hash, h51.substr(0, 50));
    EXPECT_FALSE(known_signature_hash(wxString(f.hash)));
}

TEST(SignatureFile, ReaderRefusesWhatIsNoRegularFile)
{
    temp_dir dir;
    signature_fields f;
    EXPECT_EQ(read_signature_fields(dir.file("none.ecsg"), verify_signature_widths, f),
              signature_read::missing);
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that did not
    // refuse it would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("fifo.ecsg").c_str(), 0600), 0);
    EXPECT_EQ(read_signature_fields(dir.file("fifo.ecsg"), verify_signature_widths, f),
              signature_read::open_error);
    EXPECT_EQ(read_signature_fields(dir.path(), verify_signature_widths, f),
              signature_read::open_error);
    // This device delivers zero bytes without end, so reading up to the end of the file would
    // never finish.
    EXPECT_EQ(read_signature_fields("/dev/zero", verify_signature_widths, f),
              signature_read::open_error);
}

TEST(SignatureFile, VariantPadding)
{
    // The first two arguments form a number from 0 to 65535, the first being the high byte. The
    // result is the whole part of sqrt(number * length / 16003) plus the third argument, so (1, 0,
    // 7, 16003) gives 16 + 7 = 23.
    EXPECT_EQ(signature_padding_blanks(0, 0, 0, 1000000), 0u);
    EXPECT_EQ(signature_padding_blanks(255, 255, 255, 0), 255u);
    EXPECT_EQ(signature_padding_blanks(1, 0, 7, 16003), 16u + 7u); // sqrt(256)
    const uint64_t length = 123456789;
    const uint64_t top = uint64_t(std::sqrt(65535.0 * length / 16003.0)) + 255;
    EXPECT_EQ(signature_padding_blanks(255, 255, 255, length), top);

    temp_dir dir;
    write_bytes(dir.file("doc"), std::string(50000, 'x'));
    longnumber r = hex("0a"), s = hex("0b");
    const std::string plain = "Domnam: p\n r: 0a\n s: 0b \nHash: sha2";
    // The greatest padding for this document: 65535 * 50000 / 16003 is about 204758, its root is
    // cut to 452, and 452 + 255 = 707 blanks. The call below does not reveal how many blanks it
    // chose, so each of the twenty results is held to this bound.
    const uint64_t bound = uint64_t(std::sqrt(65535.0 * 50000 / 16003.0)) + 255;
    for (int i = 0; i < 20; ++i) {
        std::string out;
        ASSERT_TRUE(signature_variant_text("p", r, s, "sha2", wxString(dir.file("doc")), out));
        // The marker is 10 characters long, two blanks and "end_sig:". This has to be an ASSERT,
        // because the substr below throws if the text is shorter than that.
        ASSERT_EQ(out.substr(0, plain.size() + 10), plain + "  end_sig:");
        const std::string tail = out.substr(plain.size() + 10);
        EXPECT_LE(tail.size(), bound);
        // Also holds for an empty tail, which is a valid result when the padding comes to 0.
        EXPECT_EQ(tail.find_first_not_of(' '), std::string::npos);
    }
}

TEST(SignatureFile, WriterAsksKeepsAndReplaces)
{
    temp_dir dir;
    const std::string path = dir.file("doc.ecsg");
    // No asker exists yet, and a question without one counts as no, so "written" shows that a new
    // file is stored without asking.
    EXPECT_EQ(write_signature_file(path, "first", true), signature_write::written);
    EXPECT_EQ(read_bytes(path), "first");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);

    const wxString question = "Elliptic Signature is already present\n overwrite(OK) or Cancel?";
    {
        // The asker lives only in this block, so that the call after it really meets none.
        scripted_asker user;
        user.no(question);
        EXPECT_EQ(write_signature_file(path, "second", true), signature_write::declined);
    }
    EXPECT_EQ(read_bytes(path), "first");
    // No asker at all: no, too.
    EXPECT_EQ(write_signature_file(path, "second", true), signature_write::declined);
    EXPECT_EQ(read_bytes(path), "first");
    {
        scripted_asker user;
        user.yes(question);
        EXPECT_EQ(write_signature_file(path, "second", true), signature_write::written);
    }
    EXPECT_EQ(read_bytes(path), "second");
    // Batch replaces without asking.
    EXPECT_EQ(write_signature_file(path, "third", false), signature_write::written);
    EXPECT_EQ(read_bytes(path), "third");

    // Writes cut off after a few bytes: reported, the old file whole, nothing left behind.
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
    // again afterwards.
    struct rlimit tiny = saved;
    tiny.rlim_cur = 200; // room for the message, not for the file
    setrlimit(RLIMIT_FSIZE, &tiny);
    stdout_capture out;
    // The result is kept and checked only after the limit is restored, since the limit holds for
    // the whole process and would also cut a failure report going to a file.
    const signature_write w = write_signature_file(path, std::string(1000, '4'), false);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(w, signature_write::failed);
    EXPECT_NE(out.text().find("could not write the signature file"), std::string::npos);
    EXPECT_EQ(read_bytes(path), "third");
    // With -A the listing includes names that begin with a dot, so a leftover temporary would be
    // counted; the one entry is doc.ecsg.
    EXPECT_EQ(run_command("ls -A " + dir.path() + " | wc -l"), "1\n");
}

// r and s as the reader gives them back from the file.
void read_back(const std::string& path, longnumber& r, longnumber& s, std::string& hash)
{
    signature_fields f;
    ASSERT_EQ(read_signature_fields(path, verify_signature_widths, f), signature_read::ok);
    EXPECT_EQ(f.domain, "p256r1");
    ASSERT_TRUE(r.from_hex(wxString(f.r)));
    ASSERT_TRUE(s.from_hex(wxString(f.s)));
    hash = f.hash;
}

class SignatureFileOpenssl : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so a machine without openssl reports
        // the tests as skipped, not failed.
        if (!have_command("openssl"))
            GTEST_SKIP() << "openssl not installed";
    }
};

TEST_P(SignatureFileOpenssl, WrittenFileVerifiesWithOpenssl)
{
    const char* hash = GetParam();
    temp_dir dir;
    ellipdomain dom = builtin_domain("p256r1");
    const std::string doc = dir.file("document.txt");
    write_bytes(doc, "A document whose signature file openssl checks.\n");
    const sign_key key = make_sign_key(dom);

    longnumber r(8), s(8);
    wxString used(hash);
    ASSERT_EQ(ell_sign(wxString(doc), dom, key.d, r, s, used, false, false, nullptr), 0);
    std::string text;
    ASSERT_TRUE(signature_text(wxString(dom.name), r, s, used, text));
    ASSERT_EQ(write_signature_file(doc + ".ecsg", text, true), signature_write::written);

    longnumber r2(8), s2(8);
    std::string read_hash;
    read_back(doc + ".ecsg", r2, s2, read_hash);
    // The name has passed through the signer, the text and the reader, and must come out as the
    // parameter went in.
    EXPECT_EQ(read_hash, hash);
    // openssl_verifies is told only the directory, so the public key, the signature and the digest
    // in e.bin must all be there before it is called.
    ASSERT_TRUE(sign_openssl::write_public_key(dir.path(), dom, key.q));
    ASSERT_TRUE(sign_openssl::write_signature(dir.path(), r2, s2));
    write_bytes(dir.file("e.bin"),
                sign_openssl::signed_integer_bytes(dom, sign_openssl::reduced_digest(doc, hash, dom)));
    EXPECT_TRUE(sign_openssl::openssl_verifies(dir.path()));

    // One byte of the document changed: openssl refuses.
    std::string bytes = read_bytes(doc);
    // Flips the lowest bit of the sixth byte, which turns the "u" of "document" into "t".
    bytes[5] ^= 1;
    write_bytes(doc, bytes);
    // openssl sees the digest and not the document, so e.bin has to be made again; with the old
    // one the signature would still verify.
    write_bytes(dir.file("e.bin"),
                sign_openssl::signed_integer_bytes(dom, sign_openssl::reduced_digest(doc, hash, dom)));
    EXPECT_FALSE(sign_openssl::openssl_verifies(dir.path()));
}

TEST_P(SignatureFileOpenssl, OpensslSignatureWrittenHereVerifies)
{
    const char* hash = GetParam();
    temp_dir dir;
    ellipdomain dom = builtin_domain("p256r1");
    const std::string doc = dir.file("document.bin");
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // 17 characters and 2 binary bytes make 19.
    write_bytes(doc, std::string("signed by openssl\x00\x01", 19));
    ellpoint q_point;
    // The key pair is made in the directory and only the public point comes back, which is all
    // that ell_verify needs below.
    ASSERT_TRUE(sign_openssl::make_private_key(dir.path(), dom, q_point));
    write_bytes(dir.file("e.bin"),
                sign_openssl::signed_integer_bytes(dom, sign_openssl::reduced_digest(doc, hash, dom)));
    longnumber r(8), s(8);
    ASSERT_TRUE(sign_openssl::read_signature(sign_openssl::openssl_sign(dir.path()), r, s));
    std::string text;
    ASSERT_TRUE(signature_text("p256r1", r, s, wxString(hash), text));
    ASSERT_EQ(write_signature_file(doc + ".ecsg", text, true), signature_write::written);

    longnumber r2(8), s2(8);
    std::string read_hash;
    read_back(doc + ".ecsg", r2, s2, read_hash);
    EXPECT_TRUE(ell_verify(wxString(doc), dom, q_point, r2, s2, wxString(read_hash), false));
    // The document, r and the hash stay the same, so the refusal must come from s being one too
    // large.
    s2.increment();
    EXPECT_FALSE(ell_verify(wxString(doc), dom, q_point, r2, s2, wxString(read_hash), false));
}

// Both tests above run once for each name, four runs in all. A name added here must be known to
// the signer as well as to reduced_digest.
INSTANTIATE_TEST_SUITE_P(Hashes, SignatureFileOpenssl, ::testing::Values("sha2", "sha4"));

} // namespace
