// Signing files: the hash choice, refusals, precalculated and deterministic
// keys, the overwrite question, the batch, the precalculation's controller,
// and openssl verifying what "Create Signature" wrote on brainpoolP256r1.
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "core/question.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/sign_hash.h"
#include "ecc/sign/signature_file.h"
#include "hashing/proof_hashes.h"
#include "session/globals.h"
#include "signing/precalc_control.h"
#include "signing/sign_file.h"
#include "signing/timestamp_file.h"
#include "pkcipher/sign_encipher.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/ecc/sign_openssl.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <sys/resource.h>

namespace {

// The scripted answers are registered under this text, so it has to match the wording of the
// question character for character, line break included.
const char* const overwrite_question = "Elliptic Signature is already present\n overwrite(OK) or Cancel?";

// Draws scalars until one is not publicly known, then builds the key, whose public point the tests
// read as key.a. The ID "signer-1" is what a later test expects to find in default_privkey_name.
ell_privkey make_key(const ellipdomain& dom)
{
    longnumber d(8);
    for (;;) {
        EXPECT_TRUE(draw_ephemeral_key(d, dom.q_modul));
        if (!is_publicly_known_scalar(d, dom.q_modul))
            break;
    }
    return ell_privkey(d, dom, "signer-1", "A. Signer");
}

struct read_signature {
    longnumber r{8}, s{8};
    std::string hash, domain;
};

// Parses a signature file into numbers. The checks here do not end the test, so after a failed
// read the caller gets r and s as they stand, and its own comparisons fail as well.
read_signature read_back(const std::string& path)
{
    read_signature out;
    signature_fields f;
    EXPECT_EQ(read_signature_fields(path, verify_signature_widths, f), signature_read::ok);
    EXPECT_TRUE(out.r.from_hex(wxString(f.r)));
    EXPECT_TRUE(out.s.from_hex(wxString(f.s)));
    out.hash = f.hash;
    out.domain = f.domain;
    return out;
}

// Takes r, s and the hash name from the written file, so the answer covers the file's contents
// along with the signature.
bool verifies(const std::string& doc, ellipdomain& dom, const ell_privkey& key)
{
    read_signature sig = read_back(doc + ".ecsg");
    return ell_verify(wxString(doc), dom, key.a, sig.r, sig.s, wxString(sig.hash), false);
}

class SignFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc_ = dir_.file("letter.txt");
        write_bytes(doc_, "Dear reader, this letter is signed.\n");
        key_ = make_key(dom_);
    }

    // Signs the fixture's document with its key and precalculation. Calling it twice in a test
    // meets the existing ".ecsg" and so raises the overwrite question.
    sign_outcome sign(const wxString& hash, bool deterministic = false, wxString* word = nullptr)
    {
        return create_signature_file(wxString(doc_), dom_, key_, hash, deterministic, word, prec_,
                                     precalc_);
    }

    temp_dir dir_;
    std::string doc_;
    ellipdomain dom_; // "p256r1"
    ell_privkey key_;
    ephem_prec prec_;
    // Holds a reference to prec_ and must be declared after it. Members are destroyed in reverse
    // order, so the controller's destructor waits for a running thread while prec_ still exists.
    precalc_control precalc_{prec_};
};

TEST(SignHashChoice, TableAndPreset)
{
    // "sha512", "JH", "skein"; "Tolvas_b/c/d" and a setting not yet made give
    // a new user's "skein".
    const int expect[8] = {3, 1, 2, 3, 3, 3, 3, 3};
    // The loop starts at -1, the value for a setting not yet made, so the expected entry is found
    // at i + 1: index -1 reads expect[0], which is 3, and index 0 reads expect[1], which is 1.
    for (int i = -1; i < 7; ++i)
        EXPECT_EQ(sign_hash_preset(i), expect[i + 1]) << i;
    EXPECT_EQ(single_sign_hash(sign_hash_preset(-1)), "skein");
    for (const sign_hash_entry& e : sign_hash_entries)
        EXPECT_TRUE(proof_hash(e.hash)) << e.hash;
    stdout_capture out;
    // Passing -1 directly differs from passing it through the preset: the single signature reports
    // an error and falls back to "JH", while the batch takes "sha4" as its default.
    EXPECT_EQ(single_sign_hash(-1), "JH");
    EXPECT_NE(out.text().find("error in hash selection!"), std::string::npos);
    EXPECT_EQ(batch_sign_hash(-1), "sha4");
}

TEST_F(SignFile, PlaceholderKeysAreRefused)
{
    const ell_privkey placeholder;
    // Two kinds of key that were never chosen by a user: a default-constructed one, and one built
    // from the fixed scalar 12345. Both must be turned down before a signature file appears.
    const ell_privkey startup(12345u, dom_, "start", "start", 1);
    for (const ell_privkey* k : {&placeholder, &startup}) {
        stdout_capture out;
        EXPECT_EQ(create_signature_file(wxString(doc_), dom_, *k, "sha2", false, nullptr, prec_,
                                        precalc_),
                  sign_outcome::refused);
        EXPECT_NE(out.text().find("You seem to have forgotten to select a valid signer key!"),
                  std::string::npos);
    }
    EXPECT_FALSE(file_exists(doc_ + ".ecsg"));
}

TEST_F(SignFile, MissingFileAndUnknownDomainAreRefused)
{
    const std::string missing = dir_.file("none.txt");
    {
        stdout_capture out;
        EXPECT_EQ(create_signature_file(wxString(missing), dom_, key_, "sha2", false, nullptr, prec_,
                                        precalc_),
                  sign_outcome::refused);
        EXPECT_NE(out.text().find("File to sign does not exist\naborting"), std::string::npos);
    }
    // The domain object passed along is the right one; only the name stored in the key is unknown,
    // and that is enough for a refusal.
    ell_privkey stranger(key_);
    stranger.domname = "nowhere_domain";
    stdout_capture out;
    EXPECT_EQ(sign("sha2"), sign_outcome::created); // the key's own domain
    // A signature file already exists here and nobody can answer a question. Getting refused
    // instead of declined shows that the domain is checked before the overwrite question is put.
    EXPECT_EQ(create_signature_file(wxString(doc_), dom_, stranger, "sha2", false, nullptr, prec_,
                                    precalc_),
              sign_outcome::refused);
    EXPECT_NE(out.text().find("SIGNING REFUSED!"), std::string::npos);
}

TEST_F(SignFile, EachSignatureUsesAFreshPrecalculatedKey)
{
    precalc_.start(dom_);
    scripted_asker user;
    // One yes is enough for two rounds, since the first round finds no signature file and asks
    // nothing.
    user.yes(overwrite_question);
    std::string seen;
    for (int round = 0; round < 2; ++round) {
        // The precalculation runs in its own thread, so its result may be read only after waiting.
        // Its x value is noted before signing, because signing uses the entry up and starts the
        // next one.
        precalc_.wait();
        ASSERT_FALSE(prec_.empty);
        wxString precalculated;
        ASSERT_TRUE(prec_.rx.to_hex(precalculated, 0));
        ASSERT_EQ(sign("sha2"), sign_outcome::created);
        read_signature sig = read_back(doc_ + ".ecsg");
        wxString r_hex;
        ASSERT_TRUE(sig.r.to_hex(r_hex, 0));
        EXPECT_EQ(r_hex, precalculated); // r is x(kG) of the precalculated k
        // Two signatures with the same k share the same r, and on two different documents that
        // would reveal the private key. The first round compares with an empty string; the second
        // is the real test.
        EXPECT_NE(std::string(r_hex.utf8_str()), seen);
        seen = std::string(r_hex.utf8_str());
        EXPECT_EQ(sig.domain, "p256r1");
        EXPECT_TRUE(verifies(doc_, dom_, key_));
        EXPECT_TRUE(precalc_.started()); // the next one is under way
    }
    // Signing also remembers the key's ID in this global setting.
    EXPECT_EQ(default_privkey_name, "signer-1");
}

TEST_F(SignFile, WithoutPrecalculationOneIsStartedFirst)
{
    stdout_capture out;
    // No start() came first, so signing has to launch the precalculation itself and wait for it.
    // The message says so, and the signature is still completed.
    ASSERT_EQ(sign("sha4"), sign_outcome::created);
    const std::string text = out.text();
    EXPECT_NE(text.find("No precalculation thread running yet!?!"), std::string::npos);
    EXPECT_NE(text.find("Signature was created (*.ecsg)"), std::string::npos);
    EXPECT_EQ(read_back(doc_ + ".ecsg").hash, "sha4");
    EXPECT_TRUE(verifies(doc_, dom_, key_));
}

TEST_F(SignFile, SameWordTwiceGivesTheSameFile)
{
    scripted_asker user;
    // Three signatures are made in this test. The first meets no old file, the second and third
    // each need one yes.
    user.yes(overwrite_question, 2);
    wxString word("evening");
    ASSERT_EQ(sign("JH", true, &word), sign_outcome::created);
    const std::string first = read_bytes(doc_ + ".ecsg");
    ASSERT_EQ(sign("JH", true, &word), sign_outcome::created);
    // Word, document, key and hash are the same, so the files must match byte for byte. The other
    // word further down must change the file while the signature still verifies.
    EXPECT_EQ(read_bytes(doc_ + ".ecsg"), first);
    EXPECT_FALSE(precalc_.started()); // a deterministic signature starts none
    wxString other("morning");
    ASSERT_EQ(sign("JH", true, &other), sign_outcome::created);
    EXPECT_NE(read_bytes(doc_ + ".ecsg"), first);
    EXPECT_TRUE(verifies(doc_, dom_, key_));
}

TEST_F(SignFile, NoToTheOverwriteQuestionKeepsTheOldFile)
{
    write_bytes(doc_ + ".ecsg", "old signature");
    {
        // The asker lives only in this block. After it, the second call finds nobody to ask and
        // must be declined in the same way as an explicit no.
        scripted_asker user;
        user.no(overwrite_question);
        EXPECT_EQ(sign("sha2"), sign_outcome::declined);
    }
    EXPECT_EQ(read_bytes(doc_ + ".ecsg"), "old signature");
    EXPECT_FALSE(precalc_.started()); // none restarted after a dropped signature
    // Nobody to ask: no yes either.
    EXPECT_EQ(sign("sha2"), sign_outcome::declined);
    EXPECT_EQ(read_bytes(doc_ + ".ecsg"), "old signature");
}

TEST_F(SignFile, BatchCountsMissingFilesAndReplacesSilently)
{
    const std::string a = dir_.file("a.txt"), b = dir_.file("b.txt"), c = dir_.file("c.txt");
    write_bytes(a, "first");
    write_bytes(c, "third");
    write_bytes(c + ".ecsg", "stale");
    // No answer is registered, although c already has a signature file: the batch replaces it
    // without a question, unlike the single signature.
    scripted_asker user; // never asked
    std::vector<int> steps;
    // Records the index handed to the progress callback through the untyped data pointer. The
    // lambda captures nothing, which lets it convert to a plain function pointer.
    auto note = [](int i, void* data) { static_cast<std::vector<int>*>(data)->push_back(i); };
    stdout_capture out;
    const batch_outcome o = sign_files({wxString(a), wxString(b), wxString(c)}, dom_, key_,
                                       batch_sign_hash(-1), false, nullptr, note, &steps);
    EXPECT_NE(out.text().find("File to sign does not exist\nskipping."), std::string::npos);
    EXPECT_EQ(batch_summary(o), "signed 2 files out of 3 requests\n 1 signjobs failed.");
    // The callback also runs for index 1, whose file is missing, so a progress display moves on to
    // the end even when files are skipped.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(file_exists(b + ".ecsg"));
    EXPECT_EQ(read_back(c + ".ecsg").hash, "sha4");
    EXPECT_TRUE(verifies(a, dom_, key_));
    EXPECT_TRUE(verifies(c, dom_, key_));
}

TEST_F(SignFile, BatchCountsAFailedWriteAsFailed)
{
    const std::string a = dir_.file("a.txt");
    write_bytes(a, "first");
    write_bytes(a + ".ecsg", "old");
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit tiny = saved;
    // Lowers just the soft limit and keeps the hard one, so an unprivileged process can raise it
    // back afterwards.
    tiny.rlim_cur = 100; // shorter than a signature file
    batch_outcome o;
    {
        stdout_capture out;
        // The limit holds for the whole process. It is set right before the batch and restored
        // right after it, so that no other write in the test meets it.
        setrlimit(RLIMIT_FSIZE, &tiny);
        o = sign_files({wxString(a), wxString(doc_)}, dom_, key_, "sha2", false, nullptr);
        setrlimit(RLIMIT_FSIZE, &saved);
    }
    EXPECT_EQ(batch_summary(o), "signed 0 files out of 2 requests\n 2 signjobs failed.");
    EXPECT_EQ(read_bytes(a + ".ecsg"), "old");
    EXPECT_FALSE(file_exists(doc_ + ".ecsg"));
    // The three entries are letter.txt, a.txt and a.txt.ecsg. The -A option lists hidden names
    // too, so a temporary file starting with a dot would raise the count.
    EXPECT_EQ(run_command("ls -A " + dir_.path() + " | wc -l"), "3\n"); // no temporary left
}

// Counts the places where part begins, moving on by one character after each hit. Overlapping hits
// therefore count as well: "aa" is found twice in "aaa".
size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST_F(SignFile, BatchWarnsOnceOfAHashShorterThanTheDomain)
{
    ellipdomain big;
    ASSERT_TRUE(big.set_velmor_768_1());
    const ell_privkey key = make_key(big);
    std::vector<wxString> files;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        files.emplace_back(dir_.file(name));
        write_bytes(dir_.file(name), name);
    }
    const std::string warning = "Hash size is smaller than domain size.\nQuestionable practice!";
    {
        stdout_capture out;
        // Three files are signed with the 32-byte sha256 on a 768-bit domain, and the warning may
        // appear once for the batch instead of once per file.
        ASSERT_EQ(sign_files(files, big, key, "sha2", false, nullptr).failed, 0);
        EXPECT_EQ(count_of(out.text(), warning), 1u) << out.text();
    }
    // The warning is advice and not a refusal: the signatures made with the shorter hash are
    // complete and verify.
    for (const wxString& f : files)
        EXPECT_TRUE(verifies(std::string(f.utf8_str()), big, key));
    {
        // Each batch warns again, and so does a single signature after one.
        stdout_capture out;
        ASSERT_EQ(sign_files(files, big, key, "sha2", false, nullptr).failed, 0);
        longnumber r(8), s(8);
        wxString hash("sha2");
        ASSERT_EQ(ell_sign(files[0], big, key.d, r, s, hash, false, false, nullptr), 0);
        // One warning comes from the second batch and one from the single signature after it. Had
        // the batch left the warning switched off, the count would be 1.
        EXPECT_EQ(count_of(out.text(), warning), 2u);
    }
    // A hash as long as the domain's order says nothing.
    stdout_capture quiet;
    ASSERT_EQ(sign_files(files, big, key, "skein", false, nullptr).failed, 0);
    EXPECT_EQ(count_of(quiet.text(), warning), 0u);
}

TEST_F(SignFile, BatchDeterministicRepeats)
{
    const std::string a = dir_.file("a.txt");
    write_bytes(a, "first");
    wxString word(std::string(150, 'w'));
    {
        stdout_capture out;
        // Shortens the word of 150 characters in place to max_determinate_chars and reports it.
        // The batches below then use the shortened word.
        limit_determinate_word(word);
        EXPECT_NE(out.text().find("excessively long"), std::string::npos);
    }
    EXPECT_EQ(word.length(), max_determinate_chars);
    ASSERT_EQ(sign_files({wxString(a)}, dom_, key_, "sha2", true, &word).failed, 0);
    const std::string first = read_bytes(a + ".ecsg");
    // Replaces the first signature without asking. Equal bytes show that the result depends on the
    // word and not on a random draw.
    ASSERT_EQ(sign_files({wxString(a)}, dom_, key_, "sha2", true, &word).failed, 0);
    EXPECT_EQ(read_bytes(a + ".ecsg"), first);
}

TEST(PrecalcControl, StartWaitStopAndDestroyWhileRunning)
{
    ellipdomain dom;
    // Declared outside the block so that it outlives the controller; its flags can then be read
    // after the destructor has waited for the thread.
    ephem_prec prec;
    {
        precalc_control c(prec);
        EXPECT_FALSE(c.started());
        c.start(dom);
        EXPECT_TRUE(c.started());
        c.wait();
        EXPECT_TRUE(c.has_thread()); // a finished thread stays until stopped
        // The state of a finished precalculation: ready is set, busy is cleared, and empty is 0
        // because a value waits to be used.
        EXPECT_EQ(prec.ready, 1);
        EXPECT_EQ(prec.busy, 0);
        EXPECT_EQ(prec.empty, 0);
        c.wait(); // again: returns at once
        c.stop();
        EXPECT_FALSE(c.started());
        EXPECT_FALSE(c.has_thread());
        // Starting again after stop() must work, and the block ends while this work may still be
        // running, which puts the destructor's waiting to the test.
        c.start(dom);
        c.start(dom); // a second start waits for the first
    } // the destructor waits for the running one
    EXPECT_EQ(prec.ready, 1);
    EXPECT_EQ(prec.busy, 0);
}

// Joins the fixture with a string parameter, so the same document and key setup runs once per hash
// name.
class SignFileOpenssl : public SignFile, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignFileOpenssl, CreatedSignatureVerifiesWithOpenssl)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "openssl not installed";
    const char* hash = GetParam();
    ASSERT_EQ(sign(hash), sign_outcome::created);
    read_signature sig = read_back(doc_ + ".ecsg");
    EXPECT_EQ(sig.hash, hash);
    ASSERT_TRUE(sign_openssl::write_public_key(dir_.path(), dom_, key_.a));
    ASSERT_TRUE(sign_openssl::write_signature(dir_.path(), sig.r, sig.s));
    // openssl is given the reduced digest as bytes and not the document, so it checks the curve
    // arithmetic and the values r and s. The digest itself is computed by the helper.
    write_bytes(dir_.file("e.bin"),
                sign_openssl::signed_integer_bytes(dom_, sign_openssl::reduced_digest(doc_, hash, dom_)));
    EXPECT_TRUE(sign_openssl::openssl_verifies(dir_.path()));
    std::string bytes = read_bytes(doc_);
    // Turns the first letter "D" (0x44) into "d" (0x64). The digest is computed anew from the
    // changed document, and openssl must now refuse the same r and s.
    bytes[0] ^= 0x20;
    write_bytes(doc_, bytes);
    write_bytes(dir_.file("e.bin"),
                sign_openssl::signed_integer_bytes(dom_, sign_openssl::reduced_digest(doc_, hash, dom_)));
    EXPECT_FALSE(sign_openssl::openssl_verifies(dir_.path()));
}

INSTANTIATE_TEST_SUITE_P(Hashes, SignFileOpenssl, ::testing::Values("sha2", "sha4"));

} // namespace

// What a new user gets (no setting yet, and the setting the settings file is
// first written with) signs, stamps and signs+enciphers on every built-in
// domain, the first key pair's "velmor_768_1" among them, without the
// warning that the hash is shorter than the domain.
TEST(NewUserDefaults, NeverDrawTheShortHashWarning)
{
    const char* const warning = "Hash size is smaller than domain size.";
    // Collects the hash from each of the three preset functions for an unset setting, plus the
    // entry the settings file starts with. Changing one of these defaults to a shorter hash makes
    // the test fail on the larger domains.
    std::vector<wxString> defaults = {single_sign_hash(sign_hash_preset(-1)),
                                      stamp_hash_name(stamp_hash_preset(-1)),
                                      sign_encipher_hash_name(sign_encipher_hash_preset(-1)),
                                      default_hash_choices[new_user_hash_index]};
    temp_dir dir;
    const std::string doc = dir.file("first letter.txt");
    write_bytes(doc, "the first thing a new user signs\n");
    for (const std::string& name : builtin_names()) {
        ellipdomain dom = builtin_domain(name);
        const ell_privkey key = make_key(dom);
        for (const wxString& preset : defaults) {
            SCOPED_TRACE(name + ", " + preset.utf8_string());
            // The hash must have at least as many bytes as the order of the domain. This states
            // the rule directly, and the signing below confirms that the warning follows it.
            EXPECT_GE(sign_hash_bytes(preset), dom.q_modul.setsize(1));
            longnumber r(8), s(8);
            wxString hash = preset;
            // A new log per signature, so a warning is reported against the domain and hash named
            // in the trace.
            message_log log;
            ASSERT_EQ(ell_sign(doc, dom, key.d, r, s, hash, false, false, nullptr), 0);
            EXPECT_EQ(log.all().find(warning), std::string::npos) << log.all();
        }
    }
    // A hash that is shorter still draws it: sha256 on the 768-bit domain.
    ellipdomain velmor = builtin_domain("velmor_768_1");
    const ell_privkey key = make_key(velmor);
    longnumber r(8), s(8);
    // The counter-check: 32 hash bytes against 96 for the domain must still draw the warning, or
    // the silence above would prove nothing.
    wxString hash = "sha2";
    message_log log;
    ASSERT_EQ(ell_sign(doc, velmor, key.d, r, s, hash, false, false, nullptr), 0);
    EXPECT_NE(log.all().find(warning), std::string::npos) << log.all();
}

// The warning compares the hash's own length with the domain's, not the
// digits a digest happens to have: a full-length sha256 digest whose top
// byte is zero (about one file in 256) on the 256-bit domain draws none.
TEST(NewUserDefaults, AFullLengthDigestWithAZeroTopByteDrawsNoWarning)
{
    temp_dir dir;
    const std::string doc = dir.file("doc.txt");
    ellipdomain dom; // p256r1: q has 32 bytes, as sha256 has
    ASSERT_EQ(dom.q_modul.setsize(1), 32u);
    bool found = false;
    // Tries documents until the digest has a zero top byte. At odds of 1 in 256 a hit is expected
    // within a few hundred tries, and missing in all 100,000 is practically impossible. The loop
    // stops before the next write, so doc still holds the matching text.
    for (int n = 0; n < 100000 && !found; ++n) {
        write_bytes(doc, "document number " + std::to_string(n) + "\n");
        longnumber h(8);
        ASSERT_EQ(sign_digest(h, doc, "sha2", digest_caller::sign, false), digest_result::ok);
        // A size below 32 bytes means that the top byte is zero. The hash itself still has its
        // full 32 bytes, and it is this length that the warning has to go by.
        found = h.setsize(1) < 32;
    }
    ASSERT_TRUE(found);
    const ell_privkey key = make_key(dom);
    longnumber r(8), s(8);
    wxString hash = "sha2";
    message_log log;
    ASSERT_EQ(ell_sign(doc, dom, key.d, r, s, hash, false, false, nullptr), 0);
    EXPECT_EQ(log.all().find("Hash size is smaller than domain size."), std::string::npos) << log.all();
    EXPECT_TRUE(ell_verify(wxString(doc), dom, key.a, r, s, "sha2", false));
}
