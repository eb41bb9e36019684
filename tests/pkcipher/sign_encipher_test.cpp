// Signing and enciphering in one step: every cipher entry and hash entry
// through the three header forms and back (the cipher file read as the
// decipherer reads it, the compound split both ways, the signature checked
// with ell_verify), a recipient on another domain, deterministic signing,
// the body's layout, and one table over the failures.
#include <cstdio>
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "ecc/keys/current_objects.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/globals.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/cap/nada_cap.h"
#include "ecc/sign/signature_file.h"
#include "filecipher/formats/appended.h"
#include "filecipher/formats/splice.h"
#include "hashing/proof_hashes.h"
#include "keystore/globals.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/decipher_driver.h"
#include "pkcipher/decipher_state.h"
#include "core/files/file_names.h"
#include "pkcipher/encipher_steps.h"
#include "pkcipher/pk_questions.h"
#include "pkcipher/sign_encipher.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/pkcipher/pk_test_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>

namespace {

// Draws again while the scalar is a publicly known one. Signing with such a key fails (the "8
// publicly known key" row shows it), so keeping one would make a test fail by chance.
ell_privkey make_key(const ellipdomain& dom, const char* id)
{
    longnumber d(8);
    do {
        EXPECT_TRUE(draw_ephemeral_key(d, dom.q_modul));
    } while (is_publicly_known_scalar(d, dom.q_modul));
    return ell_privkey(d, dom, id, "Holder of " + wxString(id));
}

// Takes over the domain by name only: whoever uses the key looks the name up again, in cur_domain
// or in domain_list.
ell_pubkey public_of(const ell_privkey& key)
{
    return ell_pubkey(key.a, key.domname, key.id, key.name);
}

// Every name in a folder with its bytes (sub-folders by name only).
wxString replace_question(const wxString& output)
{
    return "The cipher file exists already:\n" + output + "\nReplace it?";
}

// Two of these maps compared show a file that was added, removed or changed. A change inside a
// sub-folder does not show, and a folder that cannot be opened looks the same as an empty one.
std::map<std::string, std::string> folder_state(const std::string& folder)
{
    std::map<std::string, std::string> out;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        const std::string path = folder + "/" + name;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out[name] = read_bytes(path);
        else
            out[name] = "<folder>";
    }
    closedir(d);
    return out;
}

// What the decipherer gets back from a cipher file: its header, and the
// compound restored under its stored name in the cipher file's folder (read
// with the encipher tests' independent reader).
struct opened_cipher {
    bool ok = false;
    std::string why;
    ell_header_tokens header;
    std::string compound; // path of the restored compound
};

// Finds the key's domain by name, the current one first and then the list. An unlisted name
// returns with ok false and why empty, since no reading was tried.
opened_cipher open_cipher(const std::string& cipher, const ell_privkey& key, const wxString& cap_key)
{
    opened_cipher out;
    ellipdomain dom;
    if (key.domname == cur_domain.name)
        dom.assign(cur_domain);
    else if (domain_list.get_by_name(dom, key.domname) < 0)
        return out;
    const test_recipient who{key.d, public_of(key)};
    const test_restore t = restore_for_test(cipher, who, dom, std::string(cap_key.utf8_str()));
    out.why = t.why;
    // The reader hands back the header as text, so it is scanned once more here to give the tests
    // its separate fields.
    if (!t.ok || scan_ell_header(t.header, out.header) != 5)
        return out;
    // Keeps the slash: "/t/inbox/letter.bin" gives "/t/inbox/" and then the stored name. Without a
    // slash, rfind gives npos, npos + 1 wraps to 0, and the bare name is left.
    out.compound = cipher.substr(0, cipher.rfind('/') + 1) + t.name;
    out.ok = true;
    return out;
}

// Looks up the domain that the signature file itself names, but takes the point from the signer
// given. An unreadable file or an unknown domain also gives false, so a false result proves a
// forgery only where the same signature has verified before.
bool signature_verifies(const std::string& document, const std::string& signature, const ell_privkey& signer)
{
    signature_fields f;
    if (read_signature_fields(wxString(signature), verify_signature_widths, f) != signature_read::ok)
        return false;
    longnumber r(8), s(8);
    if (!r.from_hex(wxString(f.r)) || !s.from_hex(wxString(f.s)))
        return false;
    ellipdomain dom;
    if (wxString(f.domain) == cur_domain.name)
        dom.assign(cur_domain);
    else if (domain_list.get_by_name(dom, wxString(f.domain)) < 0)
        return false;
    return ell_verify(wxString(document), dom, signer.a, r, s, wxString(f.hash), false);
}

// Gives each test a signer, a recipient, a document in docs_ and an output folder inbox_. The code
// under test works on globals (current private key, domain list, question hooks, login flag), so
// SetUp and TearDown must work as a pair. The failure table calls them once more for each row, so
// both have to stand being repeated on the same object and folder.
class SignEncipher : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_pk_seams();
        // The old key must be saved before the signer takes its place, or TearDown would have
        // nothing to put back.
        saved_priv_.assign(cur_privkey);
        signer_ = make_key(cur_domain, "signer_1");
        cur_privkey.assign(signer_);
        recipient_priv_ = make_key(cur_domain, "recipient_1");
        recipient_ = public_of(recipient_priv_);
        // Keys name their domain, and the lookups go through the list, so the current domain has
        // to be in it. It is noted for removal only when this call really added it.
        if (domain_list.index_of(cur_domain.name) < 0 && domain_list.add(&cur_domain, false) == 1)
            added_.push_back(cur_domain.name);
        docs_ = dir_.file("docs");
        inbox_ = dir_.file("inbox");
        // The results are not checked: when a table calls SetUp again, both folders are already
        // there.
        mkdir(docs_.c_str(), 0700);
        mkdir(inbox_.c_str(), 0700);
        doc_ = docs_ + "/report.pdf";
        unlink((doc_ + ".ecsg").c_str()); // from an earlier case of a table
        // The document carries the formats' own marks, "split_here:", "end_sig:" and "X:", in its
        // text. A reader that took the last mark instead of the first, or searched past the
        // header, would cut the document and fail the byte comparison.
        write_bytes(doc_, "A report: split_here: end_sig: X: and more\n" + std::string(5000, 'z'));
        // Emptied so that a test can tell whether the run set them: a finished run stores both key
        // names, and a failed one must leave the recipient's name empty.
        default_privkey_name.clear();
        default_pubkey_name.clear();
    }
    void TearDown() override
    {
        reset_pk_seams();
        // decipher_as_recipient logs in and does not log out again, so the flag is cleared here.
        logged_in = 0;
        for (const wxString& name : added_)
            domain_list.remove_by_name(name);
        cur_privkey.assign(saved_priv_);
    }
    // add gives 1 when the domain went in. Only then is the name noted, so TearDown does not
    // remove a domain that was listed before the test.
    void add_domain(const ellipdomain& dom)
    {
        if (domain_list.index_of(dom.name) < 0 && domain_list.add(&dom, false) == 1)
            added_.push_back(dom.name);
    }

    // Hash entry 1 is "sha4", which is why most round trips expect that name. The output goes to
    // inbox_, away from the document, so that anything left in docs_ shows up as a stray file.
    sign_encipher_request request(int cipher_entry, int hash_entry = 1)
    {
        sign_encipher_request r;
        r.document = wxString::FromUTF8(doc_.c_str());
        r.output = wxString::FromUTF8((inbox_ + "/letter.bin").c_str());
        r.cipher_entry = cipher_entry;
        r.hash_entry = hash_entry;
        return r;
    }
    // One run; what it printed goes to said_.
    // A run. The tables run again and again into one output name: the cipher
    // of the run before is removed first, unless the test asks for the
    // question (AnExistingCipherFileIsReplacedOnlyAfterAYes).
    sign_encipher_end run(const sign_encipher_request& r, bool keep_existing = false)
    {
        // The name is worked out from both fields, because r.output may be empty or have no
        // folder. Removing r.output itself would then miss the file of the run before.
        const wxString out = cipher_output_for(r.output, r.document);
        // When the output is the document itself, removing it would destroy the input before the
        // run had the chance to refuse.
        if (!keep_existing && !same_file(out, r.document))
            std::remove(out.utf8_string().c_str());
        stdout_capture capture;
        const sign_encipher_end end = sign_n_encipher(nullptr, r, recipient_);
        said_ = capture.text();
        return end;
    }
    bool said(const std::string& part) const { return said_.find(part) != std::string::npos; }

    // The decipher driver run as the recipient on the cipher file; the
    // password (if any) answers its cap question. What it printed: said_.
    bool decipher_as_recipient(const wxString& password, bool enforce)
    {
        logged_in = 1;
        last_activity_time = session_now();
        // The driver deciphers with the current private key, so the recipient's key stands in for
        // the signer's during the call and the signer's is put back for the next run.
        cur_privkey.assign(recipient_priv_);
        // An empty password answers 0, which counts as giving up. An uncapped or "intrinsic" file
        // must therefore open without the password being asked for.
        pk_seams().cap_question = [password](wxWindow*, const wxString&, wxString& text, bool& legacy) {
            text = password;
            legacy = false;
            return password.empty() ? 0 : 1;
        };
        decipher_state s;
        stdout_capture capture;
        const bool ok = do_decipher(s, wxString::FromUTF8((inbox_ + "/letter.bin").c_str()), enforce);
        said_ = capture.text();
        cur_privkey.assign(signer_);
        // This drops every hook, also one set by answer_cap before the encipherment. A test that
        // enciphers capped again after this has to call answer_cap again.
        reset_pk_seams();
        return ok;
    }

    // The cipher file deciphered by the driver: the document byte-exact and
    // its signature verifying, two-marker and legacy split alike.
    void expect_round_trip(const wxString& cap_key, const std::string& expected_hash)
    {
        // The word "intrinsic" is no password: such a file has to open with no answer from the
        // user, so it is handled like an uncapped one here.
        const wxString password = cap_key == "intrinsic" ? wxString() : cap_key;
        // With enforce false the driver splits the compound into document and signature; with
        // true, further down, it leaves the .sf file whole for the legacy split.
        ASSERT_TRUE(decipher_as_recipient(password, false)) << said_;
        const std::string doc = inbox_ + "/report.pdf";
        const std::string sig = doc + ".ecsg";
        EXPECT_EQ(read_bytes(doc), read_bytes(doc_));
        EXPECT_TRUE(signature_verifies(doc, sig, signer_));
        EXPECT_FALSE(file_exists(doc + ".sf")) << "the compound is removed after the split";
        signature_fields f;
        ASSERT_EQ(read_signature_fields(wxString(sig), verify_signature_widths, f), signature_read::ok);
        EXPECT_EQ(f.hash, expected_hash);
        // The legacy split of the same compound, kept whole by "decipher only".
        unlink(doc.c_str());
        // Both results of the first pass are removed, so the second pass meets the same empty
        // place and asks nothing about existing files.
        unlink(sig.c_str());
        ASSERT_TRUE(decipher_as_recipient(password, true)) << said_;
        ASSERT_TRUE(file_exists(doc + ".sf"));
        const std::string doc1 = inbox_ + "/legacy.pdf";
        const std::string sig1 = doc1 + ".ecsg";
        // The older split gets the same compound under new names. Since the document contains the
        // marks too, this also checks that it does not cut at one of them.
        ASSERT_EQ(split_compound_one(wxString(doc + ".sf"), wxString(sig1), wxString(doc1)), compound_split::done);
        EXPECT_EQ(read_bytes(doc1), read_bytes(doc_));
        EXPECT_TRUE(signature_verifies(doc1, sig1, signer_));
        // A forged document does not verify under the same signature.
        write_bytes(doc1, read_bytes(doc_) + "!");
        // Only one byte was added to the document, and the same signature verified just above, so
        // false here means the contents were rejected and not that the file was unreadable.
        EXPECT_FALSE(signature_verifies(doc1, sig1, signer_));
        for (const char* n : {"/report.pdf", "/report.pdf.ecsg", "/report.pdf.sf", "/legacy.pdf", "/legacy.pdf.ecsg"})
            unlink((inbox_ + n).c_str());
    }

    temp_dir dir_;
    std::string docs_, inbox_, doc_, said_;
    ell_privkey saved_priv_, signer_, recipient_priv_;
    ell_pubkey recipient_;
    std::vector<wxString> added_;
    scripted_asker user_;
};

// The key and the legacy flag are captured by value because the hook stays in the global seams
// after this function has returned. The hook answers every later cap question alike until
// reset_pk_seams is called.
void answer_cap(const wxString& key, bool legacy_answer = false)
{
    pk_seams().cap_question = [key, legacy_answer](wxWindow*, const wxString&, wxString& text, bool& legacy) {
        text = key;
        legacy = legacy_answer;
        return 1;
    };
}

TEST_F(SignEncipher, EveryCipherEntryComesBackUncappedIntrinsicAndPasswordCapped)
{
    for (int entry = 0; entry < sign_encipher_cipher_count; ++entry) {
        // Each entry gets one form, not all three: entry 3 runs uncapped, entry 4 with
        // "intrinsic", entry 5 with the password. Neighbouring entries thus cover the three forms
        // without tripling the runs.
        const int form = entry % 3; // uncapped, "intrinsic", password
        SCOPED_TRACE(std::string(sign_encipher_ciphers[entry].name) + " form " + std::to_string(form));
        sign_encipher_request r = request(entry);
        r.capped = form != 0;
        const wxString key = form == 1 ? wxString("intrinsic") : wxString("a shared cap word");
        answer_cap(key);
        ASSERT_EQ(run(r), sign_encipher_end::enciphered) << said_;
        EXPECT_TRUE(said("concatenated signature and file successfully enciphered!"));
        // The signature and the compound are made on the way, so a count of 1 shows that neither
        // they nor any other intermediate stayed in the document's folder.
        EXPECT_EQ(folder_state(docs_).size(), 1u) << "only the document stays beside it";
        const std::string bytes = read_bytes(inbox_ + "/letter.bin");
        // An uncapped header starts in clear with "kid: ". A capped one must not, so the
        // comparison has to be true for form 0 and false for forms 1 and 2.
        EXPECT_EQ(bytes.compare(0, 5, "kid: ") == 0, form == 0);
        EXPECT_EQ(default_privkey_name, "signer_1");
        EXPECT_EQ(default_pubkey_name, "recipient_1");
        expect_round_trip(form == 0 ? wxString() : key, "sha4");
    }
}

TEST_F(SignEncipher, EveryHashEntrySignsWithItsNameAndNoSelectionWithSha4)
{
    // Indexed by hash entry, in the order of the entries: a new hash entry needs its name here as
    // well, because the loop runs up to sign_encipher_hash_count.
    const char* names[] = {"sha2", "sha4", "JH", "skein", "Tolvas_b", "Tolvas_c", "Tolvas_d"};
    // Starts at -1, the value for no selection, which has to sign under the name "sha4" just as
    // entry 1 does.
    for (int hash = -1; hash < sign_encipher_hash_count; ++hash) {
        SCOPED_TRACE(hash);
        ASSERT_EQ(run(request(4, hash)), sign_encipher_end::enciphered) << said_;
        expect_round_trip(wxString(), hash < 0 ? "sha4" : names[hash]);
    }
}

// The signer stays on the current domain while the recipient moves to another. The cipher's point
// must then lie on the recipient's curve, and the signature inside must still verify on the
// signer's.
TEST_F(SignEncipher, RecipientOnAnotherListedDomainUsesThatDomainThroughout)
{
    ellipdomain other;
    other.set_stretchdom_253();
    ASSERT_NE(other.name, cur_domain.name);
    add_domain(other);
    recipient_priv_ = make_key(other, "far_away");
    recipient_ = public_of(recipient_priv_);
    for (bool capped : {false, true}) {
        sign_encipher_request r = request(6);
        r.capped = capped;
        // Set in both passes; in the uncapped one r.capped is false, and the file is then opened
        // with an empty cap key.
        answer_cap("intrinsic");
        ASSERT_EQ(run(r), sign_encipher_end::enciphered) << said_;
        const opened_cipher c = open_cipher(inbox_ + "/letter.bin", recipient_priv_,
                                            capped ? wxString("intrinsic") : wxString());
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(wxString(c.header.domain_name), other.name);
        ellpoint b;
        ASSERT_TRUE(b.x.from_hex(wxString(c.header.bx)));
        ASSERT_TRUE(b.y.from_hex(wxString(c.header.by)));
        // Only the coordinates were read from the header. A new ellpoint is the neutral point, so
        // the flag has to be cleared by hand before the curve test means anything.
        b.neutral = 0;
        EXPECT_TRUE(b.on_curve(other));
        // The second half of the check: a point made on the signer's domain by mistake would pass
        // here and fail above.
        EXPECT_FALSE(b.on_curve(cur_domain));
        const std::string doc = inbox_ + "/report.pdf";
        // open_cipher restores the compound but does not split it as the driver does, so the test
        // does that itself. The signature goes in as the second name and the document as the
        // third.
        ASSERT_EQ(split_compound_two(wxString(c.compound), wxString(doc + ".ecsg"), wxString(doc)),
                  compound_split::done);
        EXPECT_EQ(read_bytes(doc), read_bytes(doc_));
        EXPECT_TRUE(signature_verifies(doc, doc + ".ecsg", signer_)); // signed on the signer's domain
        for (const char* n : {"/report.pdf", "/report.pdf.ecsg", "/report.pdf.sf"})
            unlink((inbox_ + n).c_str());
    }
}

// r and s of the signature inside a fresh run's cipher file.
std::pair<std::string, std::string> signature_of_run(SignEncipher&, const std::string& cipher,
                                                     const ell_privkey& recipient, const std::string& inbox)
{
    const opened_cipher c = open_cipher(cipher, recipient, wxString());
    EXPECT_TRUE(c.ok);
    const std::string doc = inbox + "/report.pdf";
    EXPECT_EQ(split_compound_two(wxString(c.compound), wxString(doc + ".ecsg"), wxString(doc)),
              compound_split::done);
    signature_fields f;
    EXPECT_EQ(read_signature_fields(wxString(doc + ".ecsg"), verify_signature_widths, f), signature_read::ok);
    for (const char* n : {"/report.pdf", "/report.pdf.ecsg", "/report.pdf.sf"})
        unlink((inbox + n).c_str());
    return {f.r, f.s};
}

TEST_F(SignEncipher, DeterministicSignaturesRepeatAndTheWordIsCutOrEmpty)
{
    // Queues answers for the word question ahead of the runs, one for each run. Result 1 confirms
    // the word; any other value makes it a cancelled box.
    auto answer = [this](const wxString& word, int result, int times = 1) {
        for (int i = 0; i < times; ++i)
            user_.text(word, "Give short determinate word", result != 1);
    };
    sign_encipher_request r = request(4);
    r.deterministic = true;
    const std::string cipher = inbox_ + "/letter.bin";
    auto signature = [&] {
        EXPECT_EQ(run(r), sign_encipher_end::enciphered) << said_;
        return signature_of_run(*this, cipher, recipient_priv_, inbox_);
    };
    // Two answers, because the two signatures that follow each ask once.
    answer("lemon", 1, 2);
    const auto first = signature();
    const std::string first_file = read_bytes(cipher);
    const auto second = signature();
    // The same key, document and word must give the same r and s, although the cipher file around
    // them differs.
    EXPECT_EQ(first, second);
    EXPECT_NE(read_bytes(cipher), first_file); // k, padding and lead are new
    answer("orange", 1);
    EXPECT_NE(signature(), first);

    answer("", 1);
    const auto empty_word = signature();
    answer("ignored", 0); // cancelled: signs with the empty word
    // Cancelling does not stop the run: the typed word is dropped, and the result equals that of
    // the confirmed empty word.
    EXPECT_EQ(signature(), empty_word);

    const wxString hundred(100, 'w');
    answer(hundred, 1);
    const auto cut = signature();
    answer(hundred + "x", 1);
    // The word of 101 characters signs like its first 100, so what comes after the hundredth has
    // no effect. The alert checked next is from this last run, since said_ holds only the latest
    // output.
    EXPECT_EQ(signature(), cut);
    EXPECT_TRUE(said("Alert! suggested determinate excessively long\n truncating!"));

    // Without the box ticked two runs sign with different keys.
    r.deterministic = false;
    // No word is queued, because without the option the run has no use for one. The signature key
    // is drawn afresh each time, so two equal signatures would mean it was used twice.
    EXPECT_NE(signature(), signature());
}

TEST_F(SignEncipher, EmptyDocumentBodyIsMetainfoAndCompoundWithoutPadding)
{
    write_bytes(doc_, "");
    ASSERT_EQ(run(request(4)), sign_encipher_end::enciphered) << said_;
    const std::string cipher = inbox_ + "/letter.bin";
    const opened_cipher c = open_cipher(cipher, recipient_priv_, wxString());
    ASSERT_TRUE(c.ok);
    // The whole body plaintext: the block-mode payload as it was enciphered.
    int offset = 0;
    // Moves offset to the start of the body, the place where restore_for_test also starts: just
    // behind the header's end mark.
    ASSERT_TRUE(seekterm(wxString(cipher), "X:", offset, 1000));
    ellpoint v;
    ASSERT_TRUE(v.x.from_hex(wxString(c.header.bx)));
    ASSERT_TRUE(v.y.from_hex(wxString(c.header.by)));
    v.neutral = 0;
    ellpoint rp;
    secure_bytes key;
    ellipdomain dom(cur_domain);
    ASSERT_TRUE(ell_body_point(v, recipient_priv_.d, dom, rp));
    ASSERT_TRUE(ell_body_key(rp.x, key));
    wxString payload_name = wxString::FromUTF8((dir_.file("payload")).c_str());
    // Entry 4 is "aes", so its parameters are written out here instead of being taken from the
    // cipher table. The result is the payload as a whole, with the lead and the metainfo that the
    // ordinary reading takes off.
    ASSERT_TRUE(decipher_appended(uint32_t(offset), wxString(cipher), payload_name, key.data(), int(key.size()),
                                  0, 1, 16, 1, "aes", false));
    const std::string payload = read_bytes(dir_.file("payload"));
    // substr throws when its start lies past the end, so the length is asserted before the 30 lead
    // bytes are skipped.
    ASSERT_GT(payload.size(), 30u);
    const std::string meta = " fnam: report.pdf.sf X:";
    EXPECT_EQ(payload.substr(30, meta.size()), meta) << "no blanks in the metainfo block";
    EXPECT_TRUE(lead_is_clean(reinterpret_cast<const unsigned char*>(payload.data()), 30));
    // The metainfo is 23 characters long, so with the lead of 30 the compound starts at byte 53.
    // It has to equal the compound that the independent reader restored.
    const std::string compound = payload.substr(30 + meta.size());
    EXPECT_EQ(compound, read_bytes(c.compound));
    const size_t end_sig = compound.find("  end_sig:");
    ASSERT_NE(end_sig, std::string::npos);
    // The mark with its two blanks is 10 characters long, so tail starts right behind it. The
    // document is empty, so what follows can only be the blanks and the closing "split_here:" of
    // 11 characters.
    const std::string tail = compound.substr(end_sig + 10);
    ASSERT_GE(tail.size(), 11u);
    EXPECT_EQ(tail.substr(tail.size() - 11), "split_here:");
    const std::string blanks = tail.substr(0, tail.size() - 11);
    // The number of blanks changes from run to run and may be 0, so only the upper limit of 255
    // and the blanks themselves are checked, not an exact length.
    EXPECT_LE(blanks.size(), 255u);
    EXPECT_EQ(blanks, std::string(blanks.size(), ' '));

    // Two runs on the same input differ in k, padding and lead.
    const std::string first = read_bytes(cipher);
    ASSERT_EQ(run(request(4)), sign_encipher_end::enciphered) << said_;
    const std::string second = read_bytes(cipher);
    EXPECT_NE(first, second);
    // The whole files could differ through the padding alone. Comparing just the header up to "
    // algo:" shows that the point in it is new too.
    EXPECT_NE(first.substr(0, first.find(" algo:")), second.substr(0, second.find(" algo:")));
}

// An existing cipher file is kept after a "No" (the default): nothing is
// signed or written, nothing said.
TEST_F(SignEncipher, AnExistingCipherFileIsReplacedOnlyAfterAYes)
{
    write_bytes(inbox_ + "/letter.bin", "old cipher");
    const auto before = folder_state(docs_);
    user_.no(replace_question(wxString::FromUTF8(inbox_ + "/letter.bin")));
    stdout_capture capture;
    EXPECT_EQ(sign_n_encipher(nullptr, request(0), recipient_), sign_encipher_end::declined);
    EXPECT_EQ(capture.text(), "");
    EXPECT_EQ(read_bytes(inbox_ + "/letter.bin"), "old cipher");
    EXPECT_EQ(folder_state(docs_), before);
    // The question must come with No as its default, so that a hasty Enter keeps the old file.
    EXPECT_TRUE(user_.asked().back().default_no);
}

// An empty output field is a fresh name beside the document, as a chosen
// document gets: never a file named after nothing in the working folder.
TEST_F(SignEncipher, AnEmptyOutputFieldGetsANameBesideTheDocument)
{
    sign_encipher_request r = request(0);
    r.output.clear();
    const auto before = folder_state(docs_);
    ASSERT_EQ(run(r), sign_encipher_end::enciphered) << said_;
    const auto after = folder_state(docs_);
    // The name is drawn at random and cannot be foretold, so the test counts: exactly one more
    // file in the document's folder, which is the cipher file, and no intermediate.
    EXPECT_EQ(after.size(), before.size() + 1);
}

TEST_F(SignEncipher, IntermediatesNeverTouchTheUsersFiles)
{
    // Names close to those a run could pick for its own work; report.pdf.sf is even the name
    // stored for the compound. The run has to find other names for its temporaries and leave these
    // bytes alone.
    const std::map<std::string, std::string> own = {
        {"s1", "mine one"}, {"s2", "mine two"}, {"report.pdf.sf", "my compound"}, {"report.pdf.sfs0", "mine too"}};
    for (const auto& [name, bytes] : own)
        write_bytes(docs_ + "/" + name, bytes);
    const auto before = folder_state(docs_);
    // An existing cipher file is replaced by the complete new one.
    write_bytes(inbox_ + "/letter.bin", "old cipher");
    sign_encipher_request r = request(0);
    r.capped = true;
    answer_cap("intrinsic");
    user_.yes(replace_question(wxString::FromUTF8(inbox_ + "/letter.bin")));
    // keep_existing is true here, since otherwise run would remove the old cipher file first and
    // the question would not come up.
    ASSERT_EQ(run(r, true), sign_encipher_end::enciphered) << said_;
    EXPECT_EQ(folder_state(docs_), before);
    expect_round_trip("intrinsic", "sha4");
}

TEST_F(SignEncipher, OutputWithoutFolderLandsBesideTheDocument)
{
    sign_encipher_request r = request(4);
    r.output = "-";
    ASSERT_EQ(run(r), sign_encipher_end::enciphered) << said_;
    // An output without a slash has no folder of its own, so "-" is taken as a plain file name in
    // the document's folder.
    EXPECT_TRUE(file_exists(docs_ + "/-"));
    r.output = r.document; // never over the document itself
    const std::string doc_bytes = read_bytes(doc_);
    EXPECT_EQ(run(r), sign_encipher_end::refused);
    EXPECT_TRUE(said("The output would replace the input file!"));
    EXPECT_EQ(read_bytes(doc_), doc_bytes);
}

// In an ordinary run no signature stays beside the document. When one was there already and the
// user agrees to replace it, the new one takes its place and stays.
TEST_F(SignEncipher, ConfirmedOverwriteLeavesTheNewSignatureBesideTheDocument)
{
    write_bytes(doc_ + ".ecsg", "an older signature");
    user_.yes("Elliptic Signature is already present\n overwrite(OK) or Cancel?");
    ASSERT_EQ(run(request(4)), sign_encipher_end::enciphered) << said_;
    ASSERT_TRUE(file_exists(doc_ + ".ecsg"));
    const std::string kept = read_bytes(doc_ + ".ecsg");
    EXPECT_NE(kept, "an older signature");
    // rfind with start 0 can match only at the beginning, so this checks that the file starts with
    // "Domnam: ".
    EXPECT_EQ(kept.rfind("Domnam: ", 0), 0u) << kept;
    // The signature beside the document verifies it.
    EXPECT_TRUE(signature_verifies(doc_, doc_ + ".ecsg", signer_));
    expect_round_trip(wxString(), "sha4");
}

// Only docs_ is compared here. That the output folder is untouched as well after a No is checked
// by the "9 answered No" row of the failure table.
TEST_F(SignEncipher, DeclinedOverwriteKeepsTheOldSignatureAndWritesNothing)
{
    write_bytes(doc_ + ".ecsg", "an older signature");
    const auto before = folder_state(docs_);
    user_.no();
    EXPECT_EQ(run(request(4)), sign_encipher_end::declined) << said_;
    EXPECT_EQ(read_bytes(doc_ + ".ecsg"), "an older signature");
    EXPECT_EQ(folder_state(docs_), before);
}

// One row per way the run can end early: how it is brought about, the
// message it gives; in every case no success text, and the document's folder
// as it was.
struct failure_case {
    // Used only to label the trace when a row fails.
    const char* step;
    // Runs after SetUp and before the folders are recorded, so files it creates count as part of
    // the state that has to be kept.
    std::function<void(SignEncipher&, sign_encipher_request&)> arrange;
    sign_encipher_end end;
    // Looked for as a part of the output, so the start of a message is enough. An empty string is
    // found in any text, so a row with "" checks no message.
    const char* message;
};

// The rows get a plain SignEncipher reference, through which its protected members cannot be
// reached. They cast it to this class and use the public accessors; the cast holds because the
// table passes the running test object, which is derived from this class.
class SignEncipherFailures : public SignEncipher {
public:
    ell_pubkey& recipient() { return recipient_; }
    std::string& docs() { return docs_; }
    std::string& doc() { return doc_; }
    std::string& inbox() { return inbox_; }
    temp_dir& dir() { return dir_; }
    scripted_asker& user() { return user_; }
};

TEST_F(SignEncipherFailures, EachEndsWithItsMessageAndLeavesTheFolderAsItWas)
{
    const std::vector<failure_case> cases = {
        {"3 recipient domain", [](SignEncipher& t, sign_encipher_request&) {
             // Only the name changes while the point stays valid, so the refusal comes from the
             // failed lookup and not from the curve test.
             static_cast<SignEncipherFailures&>(t).recipient().domname = "nowhere_1";
         }, sign_encipher_end::refused, "unknown cipher ellipse: \"nowhere_1\" cannot encipher!"},
        {"4 signing domain", [](SignEncipher&, sign_encipher_request&) { cur_privkey.domname = "nowhere_2"; },
         sign_encipher_end::refused, "unknown sign-key ellipse: \"nowhere_2\" cannot sign!"},
        {"6 document missing", [](SignEncipher&, sign_encipher_request& r) { r.document += ".gone"; },
         sign_encipher_end::refused, "file to encipher does not exist!\nDo Nothing."},
        {"6 document a folder", [](SignEncipher& t, sign_encipher_request& r) {
             r.document = wxString(static_cast<SignEncipherFailures&>(t).docs());
         }, sign_encipher_end::refused, "file to encipher does not exist!"},
        {"8 publicly known key", [](SignEncipher&, sign_encipher_request&) {
             // The startup key's scalar is publicly known, so a signature by it would prove
             // nothing. The run gets as far as signing and fails there, so the end is failed and
             // not refused.
             cur_privkey = ell_privkey(startup_key_scalar, cur_domain, startup_key_label, startup_key_label);
         }, sign_encipher_end::failed, "Alert!\n signing failed! did nothing."},
        {"9 answered No", [](SignEncipher& t, sign_encipher_request&) {
             write_bytes(static_cast<SignEncipherFailures&>(t).doc() + ".ecsg", "keep me");
             static_cast<SignEncipherFailures&>(t).user().no();
         }, sign_encipher_end::declined, ""},
        {"9 closed", [](SignEncipher& t, sign_encipher_request&) {
             write_bytes(static_cast<SignEncipherFailures&>(t).doc() + ".ecsg", "keep me");
             // Closed: no yes either.
             static_cast<SignEncipherFailures&>(t).user().no();
         }, sign_encipher_end::declined, ""},
        {"13 no cipher", [](SignEncipher&, sign_encipher_request& r) { r.cipher_entry = -1; },
         sign_encipher_end::refused, "No algorithm specified! \nAborting."},
        {"20 point off the curve", [](SignEncipher& t, sign_encipher_request&) {
             // Moving x by one while y stays takes the point off the curve, though the domain name
             // is still right.
             static_cast<SignEncipherFailures&>(t).recipient().a.x.increment();
         }, sign_encipher_end::refused, "Public key is incompatible with current domain\n will not encipher"},
        {"20 neutral point", [](SignEncipher& t, sign_encipher_request&) {
             static_cast<SignEncipherFailures&>(t).recipient().a = ellpoint();
         }, sign_encipher_end::refused, "Public key is incompatible"},
        {"22 path over 800", [](SignEncipher& t, sign_encipher_request& r) {
             auto& f = static_cast<SignEncipherFailures&>(t);
             std::string folder = f.docs();
             // Each level adds 201 characters, a slash and 200 letters, and is created before the
             // next. The path is built in steps because one name of that length would be too long
             // for common file systems.
             while (folder.size() < 820) {
                 folder += "/" + std::string(200, 'd');
                 mkdir(folder.c_str(), 0700);
             }
             // The fixture's folder moves along, so the comparison of docs_ before and after looks
             // at the folder where this run would leave its files.
             f.docs() = folder;
             f.doc() = folder + "/deep.txt";
             write_bytes(f.doc(), "deep down");
             r.document = wxString(f.doc());
         }, sign_encipher_end::refused, "Alert! Filename excessively long"},
        {"22 encipherment fails", [](SignEncipher& t, sign_encipher_request& r) {
             // The block modes take no path over 398 bytes.
             auto& f = static_cast<SignEncipherFailures&>(t);
             std::string folder = f.docs();
             // Has to land between the two limits. The loop ends with 420 to 520 characters, and
             // "/deep.txt" adds 9, so the path is over 398 but well under 800: the filename check
             // lets it pass and the encipherment itself fails.
             while (folder.size() < 420) {
                 folder += "/" + std::string(100, 'e');
                 mkdir(folder.c_str(), 0700);
             }
             f.docs() = folder;
             f.doc() = folder + "/deep.txt";
             write_bytes(f.doc(), "deep down");
             r.document = wxString(f.doc());
             r.cipher_entry = 4;
         }, sign_encipher_end::failed, "ALERT!!!, error enciphering!!!"},
        {"25 aborted", [](SignEncipher&, sign_encipher_request& r) {
             r.capped = true;
             // Answer 0 is a cancelled cap question. It must end the run instead of letting it go
             // on uncapped.
             pk_seams().cap_question = [](wxWindow*, const wxString&, wxString& k, bool&) { k.clear(); return 0; };
         }, sign_encipher_end::aborted, "Aborted, do nothing!"},
        {"27 output folder missing", [](SignEncipher& t, sign_encipher_request& r) {
             // The missing folder matters only when the output is opened, after signing. This row
             // therefore checks that the intermediates made by then are cleaned up.
             r.output = wxString(static_cast<SignEncipherFailures&>(t).inbox() + "/no/such/out.bin");
         }, sign_encipher_end::failed, "targetfile could not be opened"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.step);
        // The rows spoil the current key, the recipient and the paths, so each starts from a fresh
        // SetUp. TearDown has to come first: SetUp alone would save the changed current key as the
        // one to restore.
        TearDown();
        SetUp();
        sign_encipher_request r = request(4);
        c.arrange(*this, r);
        // Taken after arrange, not before: a row may have written a signature or moved docs_ to a
        // deeper folder.
        const auto before = folder_state(docs_);
        const auto inbox_before = folder_state(inbox_);
        const sign_encipher_end end = run(r);
        EXPECT_EQ(end, c.end) << said_;
        EXPECT_TRUE(said(c.message)) << said_;
        EXPECT_FALSE(said("successfully enciphered")) << said_;
        EXPECT_EQ(folder_state(docs_), before);
        EXPECT_EQ(folder_state(inbox_), inbox_before);
        // A run that did not finish must not make its recipient the default for next time.
        EXPECT_EQ(default_pubkey_name, "");
    }
}

TEST(SignEncipherChoices, PresetsFollowTheSettingsAndNeverPickTheUnlisted)
{
    // "sha512", "JH", "skein"; "Tolvas_b/c/d", an index past them and no
    // setting yet give a new user's "skein": the dialog never opens without a hash.
    const int hash_expected[8] = {3, 1, 2, 3, 3, 3, 3, 3};
    // The settings start at -1 and the table at 0, so the index is shifted by one. Setting -1
    // reads slot 0 and gives 3, "skein"; setting 0, "sha512", reads slot 1 and gives entry 1,
    // "sha4".
    for (int i = -1; i <= 6; ++i)
        EXPECT_EQ(sign_encipher_hash_preset(i), hash_expected[i + 1]) << i;
    for (const sign_encipher_hash& e : sign_encipher_hashes)
        EXPECT_TRUE(proof_hash(e.name)) << e.name;
    // aes, threefish, flight_x, F_cnt_lb, F_cnt_lc, F_cnt_ld, Tolvas_l, Tolvas_lc, chimera
    const int expected[9] = {4, 5, 9, 6, 7, 8, 0, 2, 10};
    std::set<int> preset;
    for (int i = 0; i < 9; ++i) {
        // The settings and the dialog list the ciphers in different orders: setting 0, aes, is
        // entry 4, and setting 6, Tolvas_l, is entry 0. An index passed on without this mapping
        // would choose another cipher.
        EXPECT_EQ(sign_encipher_cipher_preset(i), expected[i]);
        preset.insert(sign_encipher_cipher_preset(i));
    }
    // No setting yet: the one the settings file is first written with, "F_cnt_lc".
    EXPECT_EQ(sign_encipher_cipher_preset(-1), 7);
    // One past the last setting is treated like no setting at all.
    EXPECT_EQ(sign_encipher_cipher_preset(9), 7);
    EXPECT_FALSE(preset.count(1)); // Tolvas_lb
    EXPECT_FALSE(preset.count(3)); // Tolvas_ld
    EXPECT_EQ(sign_encipher_hash_name(-1), "sha4");
    EXPECT_EQ(sign_encipher_hash_name(0), "sha2");
    // No selection means different things for the two lists: without a hash the run signs with
    // "sha4", but without a cipher there is no name to fall back on, and the run refuses ("13 no
    // cipher").
    EXPECT_EQ(sign_encipher_cipher_name(-1), "");
    EXPECT_EQ(sign_encipher_cipher_name(3), "Tolvas_ld");
    // Every entry's cipher has its row in the cipher table.
    for (const sign_encipher_cipher& e : sign_encipher_ciphers)
        EXPECT_NE(ell_cipher_row_of(e.name), nullptr) << e.name;
}

TEST(SignEncipherChoices, OutputNamesFollowTheRule)
{
    // A zero leading byte (one draw in 256) gives 10 digits.
    bool saw_ten = false;
    // The loop ends at the first short name. At one in 256, the chance that 20000 draws give none
    // is about e to the power of -78, so the test does not fail by bad luck.
    for (int i = 0; i < 20000 && !saw_ten; ++i) {
        const wxString name = proposed_cipher_name("/home/u/docs/a.txt");
        ASSERT_TRUE(name.StartsWith("/home/u/docs/"));
        const wxString hex = name.Mid(13);
        // Six bytes give 12 digits. The test allows fewer, because two leading zero bytes leave
        // only 8, but the number must stay even since whole bytes are dropped.
        ASSERT_TRUE(hex.length() <= 12 && hex.length() % 2 == 0) << hex;
        ASSERT_EQ(hex.find_first_not_of("0123456789abcdef"), wxString::npos);
        saw_ten = hex.length() == 10;
    }
    EXPECT_TRUE(saw_ten);
    // Searching from the end finds the last slash at position 0, so a document in the root folder
    // gets "/" and the name, not two slashes.
    EXPECT_EQ(proposed_cipher_name("/a.txt").Find('/', true), 0);
    EXPECT_EQ(output_in_folder("/A/out.bin", "/B"), "/B/out");
    EXPECT_EQ(output_in_folder("-", "/B"), "/B/-");
    // A dot at the very start is part of the name and no extension, so nothing is cut; the next
    // case shows that of two extensions only the last one goes.
    EXPECT_EQ(output_in_folder("/A/.hidden", "/B"), "/B/.hidden");
    EXPECT_EQ(output_in_folder("/A/x.tar.gz", "/B"), "/B/x.tar");
    EXPECT_EQ(output_folder_part("/A/out.bin"), "/A");
    // No slash gives an empty folder part and not "." or "/", so a bare name can be told from one
    // with a folder.
    EXPECT_EQ(output_folder_part("-"), "");
}

} // namespace
