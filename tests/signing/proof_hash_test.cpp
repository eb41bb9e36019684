// Which hashes may prove a document, shown by the two attacks on the own
// family, over every hash name a signature may name: a document of one block
// whose value is the document itself (a signature of any document then
// proves a document of chosen bytes), and a document hashing like the same
// document with its padding written into it. Every verifier (signature,
// timestamp, sign-and-encipher split, MAC) refuses a file naming a hash the
// attacks break; signers refuse to make one; files made with the others
// still verify.
#include <gtest/gtest.h>

#include "bignum/longnumber.h"
#include "core/mixing/develop.h"
#include "ecc/keys/current_objects.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/sign/ell_verify.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/sign/ephem_prec.h"
#include "ecc/keys/keyrecords.h"
#include "ecc/sign/sign_hash.h"
#include "ecc/sign/signature_file.h"
#include "hashing/hash_common.h"
#include "hashing/mac_file.h"
#include "hashing/make_hash.h"
#include "hashing/proof_hashes.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/sign_encipher.h"
#include "signing/precalc_control.h"
#include "signing/prove.h"
#include "signing/sign_file.h"
#include "signing/stamp_text.h"
#include "signing/timestamp_check.h"
#include "signing/timestamp_file.h"
#include "tests/ecc/sign_test_util.h"
#include "tests/support/test_util.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The expected result, written out independently of proof_hash so that the two can be compared. It
// holds 9 of the 21 names; the other 12 must be refused.
const std::set<std::string> strong_names = {"sha2",      "sha4",       "JH",        "skein",    "Tolvas_lx",
                                            "Tolvas_lx3", "Tolvas_lc", "Tolvas_ld", "Tolvas_lb"};

std::vector<wxString> all_names()
{
    std::vector<wxString> out;
    for (const char* n : known_signature_hashes)
        out.emplace_back(n);
    return out;
}

// The block length the signing table hashes a name with (the own family's B).
uint32_t block_of(const wxString& name)
{
    // padding_written_in needs the same block length as the hash itself, otherwise the padded
    // document would not collide and a breakable hash would look strong.
    for (const char* n : {"Csqdjv_3_7", "Tolvas_3"})
        if (name == n)
            return 128;
    for (const char* n : {"Tolvas_4", "Tolvas_5", "Tolvas_x2", "Tolvas_o2"})
        if (name == n)
            return 256;
    return 512;
}

// The document with its short first block's padding written into it.
std::string padding_written_in(const std::string& doc, uint32_t b)
{
    // The short block comes first, so the padding goes between it and the rest of the document,
    // not at the end. A 16-byte document with b = 512 keeps its 16 bytes, gains 496 of padding and
    // becomes exactly one full block.
    const block_split split = split_blocks(doc.size(), b);
    std::string first = doc.substr(0, split.first_len);
    first.resize(b);
    index_pad(reinterpret_cast<unsigned char*>(&first[0]), split.first_len, b);
    return first + doc.substr(split.first_len);
}

// Repeatable content that differs by seed. With seed 1, byte 0 is 17, byte 1 is 148 and byte 8 is
// 42 (1048 + 17 + 1, modulo 256). The i >> 3 term keeps the pattern from repeating every 256
// bytes.
std::string some_bytes(size_t n, unsigned seed)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = char((i * 131 + seed * 17 + (i >> 3)) & 0xff);
    return out;
}

// Hashes the way a verifier does, with the output swallowed. The result is false if no digest
// could be made, and h must not be used then.
bool digest_of(const std::string& file, const wxString& name, longnumber& h)
{
    stdout_capture quiet;
    return sign_digest(h, wxString(file), name, digest_caller::verify, false) == digest_result::ok;
}

// Gives the number's bytes with the least significant first, the order in which forged_document
// builds its text. setsize changes the argument, hence the non-const reference.
std::string bytes_of(longnumber& n)
{
    n.setsize(1);
    return std::string(reinterpret_cast<const char*>(n.digits), n.len);
}

wxString hex_of(const longnumber& n)
{
    // The conversion works on a copy, so the caller's number stays untouched.
    longnumber c(n);
    wxString out;
    EXPECT_TRUE(c.to_hex(out, 0));
    return out;
}

// Runs both attacks against each name and demands that proof_hash refuses exactly the names that
// at least one of them breaks.
TEST(ProofHashes, TheAttacksSortTheNames)
{
    // A name added to the table fails here until it is sorted into this test.
    ASSERT_EQ(all_names().size(), 21u);
    temp_dir dir;
    const std::string a = dir.file("a.bin"), b = dir.file("b.bin");
    for (const wxString& name : all_names()) {
        SCOPED_TRACE(name.utf8_string());
        const uint32_t block = block_of(name);
        bool broken = false;

        // Length: the document and its padded form, one block and several.
        for (size_t size : {size_t(16), size_t(1000)}) {
            // 16 bytes fit into a single block at each of the three block lengths, while 1000
            // bytes need several.
            const std::string doc = some_bytes(size, 1);
            const std::string longer = padding_written_in(doc, block);
            // If nothing had been added, both files would be the same and their equal digests
            // would prove nothing.
            ASSERT_GT(longer.size(), doc.size());
            write_bytes(a, doc);
            write_bytes(b, longer);
            longnumber ha(8), hb(8);
            ASSERT_TRUE(digest_of(a, name, ha));
            ASSERT_TRUE(digest_of(b, name, hb));
            const bool collides = ha.compare(hb) == 0;
            broken = broken || collides;
            // These three collide for the short document but not for the long one. The expectation
            // below is thus true at size 16 for each breakable name, and at 1000 for all but these
            // three.
            const bool one_block_only = name == "Tolvas_b" || name == "Tolvas_c" || name == "Tolvas_d";
            if (!strong_names.count(name.utf8_string()))
                EXPECT_EQ(collides, size == 16 || !one_block_only) << size;
            else
                EXPECT_FALSE(collides) << size;
        }

        // Inversion: a document of one 512-byte block whose value is itself.
        const std::string doc = some_bytes(512, 2);
        write_bytes(a, doc);
        longnumber h(8);
        ASSERT_TRUE(digest_of(a, name, h));
        // Compares the digest's bytes with the file. The last byte, the most significant one, is
        // 222 and not zero, so no leading zero can shorten the number below 512 bytes.
        const bool itself = bytes_of(h) == doc;
        broken = broken || itself;
        EXPECT_EQ(itself, name == "Tolvas_b" || name == "Tolvas_c" || name == "Tolvas_d");

        // Checked twice: against what the attacks have just shown, and against the written list.
        EXPECT_EQ(proof_hash(name), !broken);
        EXPECT_EQ(proof_hash(name), strong_names.count(name.utf8_string()) == 1);
    }
    // Unknown names are refused too, not just the known breakable ones.
    EXPECT_FALSE(proof_hash("md5"));
    EXPECT_FALSE(proof_hash("SHA4")); // names compare exactly
    EXPECT_FALSE(proof_hash(""));
}

// A key on "p256r1" (the current domain) and a signature of one document.
struct signer {
    temp_dir dir;
    ellipdomain dom;
    longnumber d{8};
    ellpoint q;
    std::string doc;
    // The most recent signature. sign overwrites both numbers, and signature_naming writes out
    // whatever they hold.
    longnumber r{8}, s{8};

    signer()
    {
        doc = dir.file("honest.txt");
        write_bytes(doc, "I owe you ten.\n");
        // Fills dom as well as returning the key, so it has to run before anything that uses the
        // domain.
        const sign_key key = make_sign_key(dom);
        d.assign(key.d, 0);
        q = key.q;
    }
    // Signs file with hash (the signer itself, so weak hashes can be tried).
    void sign(const std::string& file, const wxString& hash)
    {
        // ell_sign gets a local copy of the name, so the const argument is left alone.
        wxString h = hash;
        stdout_capture quiet;
        ASSERT_EQ(ell_sign(wxString(file), dom, d, r, s, h, false, false, nullptr), 0);
    }
    // The name written need not be the one the signature was made with. The forgery test uses this
    // to put a false hash name beside a genuine r and s.
    std::string signature_naming(const wxString& hash)
    {
        std::string text;
        EXPECT_TRUE(signature_text(dom.name, r, s, hash, text));
        return text;
    }
    // The same public point is passed twice, as hex coordinates and as a point, and the two must
    // agree.
    prove_input input(const std::string& file, const std::string& sig) const
    {
        prove_input in;
        in.file = wxString(file);
        in.signature_file = wxString(sig);
        in.key_domain = dom.name;
        in.ax = hex_of(q.x);
        in.ay = hex_of(q.y);
        in.work_point = q;
        return in;
    }
};

// 480 chosen bytes and 32 computed so that the 512 bytes, read as a number
// (first byte least significant), are h mod q.
std::string forged_document(const longnumber& h, const ellipdomain& dom)
{
    // The sentence is 30 characters long, so 16 repetitions fill the 480 bytes exactly.
    const std::string chosen = [] {
        std::string t;
        while (t.size() < 480)
            t += "I owe the bearer one million. ";
        return t.substr(0, 480);
    }();
    longnumber q(dom.q_modul);
    // 32 zero bytes hold the place of the part still to be computed, so upper is the value the
    // chosen text has in its final position.
    std::string high(32, '\0');
    high += chosen;
    longnumber upper(8), target(h);
    EXPECT_TRUE(upper.from_bytes(reinterpret_cast<const unsigned char*>(high.data()), int(high.size())));
    upper.lonumodulo_qqq(q);
    target.lonumodulo_qqq(q);
    // Computes low = (h - upper) mod q, so that low + upper is congruent to h. In small numbers,
    // with q = 7, h = 5 and upper = 10: upper mod 7 is 3, low is 2, and 2 + 10 = 12 leaves 5
    // again.
    target.subtrmodul(upper, q);
    std::string low = bytes_of(target);
    EXPECT_LE(low.size(), 32u);
    // The zeros are added at the most significant end of the low part, so its value does not
    // change while the chosen text keeps its place.
    low.resize(32, '\0');
    return low + chosen;
}

TEST(ProofHashes, ASignatureOfAnyDocumentProvesAChosenOneOnlyUnderAnInvertibleHash)
{
    signer k;
    k.sign(k.doc, "sha4");
    longnumber h(8);
    // The digest of the honest document is the number its signature vouches for. The forged file
    // is built to have that same value modulo q.
    ASSERT_TRUE(digest_of(k.doc, "sha4", h));
    const std::string forged = k.dir.file("forged.txt");
    write_bytes(forged, forged_document(h, k.dom));
    ASSERT_EQ(read_bytes(forged).size(), 512u);
    const std::string sig = forged + ".ecsg";

    for (const wxString& name : all_names()) {
        SCOPED_TRACE(name.utf8_string());
        // The curve arithmetic alone accepts the forgery for exactly these names.
        bool accepted;
        {
            stdout_capture quiet;
            // Uses r and s of the honest document unchanged. They fit if the named hash returns
            // the one-block file itself as its value, since that value equals h modulo q.
            accepted = ell_verify(wxString(forged), k.dom, k.q, k.r, k.s, name, false);
        }
        EXPECT_EQ(accepted, name == "Tolvas_b" || name == "Tolvas_c" || name == "Tolvas_d");

        // The signature file's Hash: line set to the name: never "Verified!".
        write_bytes(sig, k.signature_naming(name));
        stdout_capture out;
        const prove_report r = prove_signature_file(k.input(forged, sig));
        const std::string shown = out.text();
        // Rejected under each name, but for different reasons: the breakable ones because of the
        // name, the strong ones because their digest of the forged file does not match.
        EXPECT_EQ(r.outcome, prove_outcome::rejected) << shown;
        EXPECT_EQ(shown.find("Verified!"), std::string::npos) << shown;
        if (!proof_hash(name)) {
            EXPECT_NE(shown.find("\"" + name.utf8_string() + "\" cannot prove a document"), std::string::npos)
                << shown;
        }
    }
}

TEST(ProofHashes, SignatureCheckRefusesEveryWeakNameAndKeepsTheStrongOnes)
{
    signer k;
    const std::string doc = k.dir.file("letter.txt");
    write_bytes(doc, some_bytes(1000, 3));
    const std::string sig = doc + ".ecsg";
    for (const wxString& name : all_names()) {
        SCOPED_TRACE(name.utf8_string());
        // Signed anew under each name, so the signature itself is genuine. A rejection below is
        // therefore owed to the hash name alone.
        k.sign(doc, name);
        write_bytes(sig, k.signature_naming(name));
        stdout_capture out;
        const prove_report r = prove_signature_file(k.input(doc, sig));
        const std::string shown = out.text();
        if (proof_hash(name)) {
            EXPECT_EQ(r.outcome, prove_outcome::verified) << shown;
        } else {
            EXPECT_EQ(r.outcome, prove_outcome::rejected) << shown;
            EXPECT_NE(shown.find("cannot prove a document"), std::string::npos) << shown;
            EXPECT_EQ(shown.find("Verified!"), std::string::npos) << shown;
        }
    }
}

TEST(ProofHashes, SplitSignatureOfASignedCompoundIsCheckedTheSameWay)
{
    signer k;
    const std::string doc = k.dir.file("deed.txt");
    const std::string body = some_bytes(300, 4);
    for (const wxString& name : all_names()) {
        SCOPED_TRACE(name.utf8_string());
        write_bytes(doc, body);
        k.sign(doc, name);
        const std::string sig = doc + ".ecsg", compound = doc + ".sf";
        // Built from the r and s just made, in the form join_compound puts in front of the
        // document.
        write_bytes(sig, compound_signature_block(k.dom.name, hex_of(k.r), hex_of(k.s), name, 7));
        ASSERT_TRUE(join_compound(wxString(sig), wxString(doc), wxString(compound)));
        // Both inputs are removed before splitting, so the files read afterwards can only be those
        // the split has written.
        std::remove(sig.c_str());
        std::remove(doc.c_str());
        ASSERT_EQ(split_compound_two(wxString(compound), wxString(sig), wxString(doc)), compound_split::done);
        ASSERT_EQ(read_bytes(doc), body);
        stdout_capture out;
        const prove_report r = prove_signature_file(k.input(doc, sig));
        const std::string shown = out.text();
        EXPECT_EQ(r.outcome, proof_hash(name) ? prove_outcome::verified : prove_outcome::rejected) << shown;
        if (!proof_hash(name)) {
            EXPECT_NE(shown.find("cannot prove a document"), std::string::npos) << shown;
        }
        // Clears this round's files, so the next name starts without an old compound or signature.
        std::remove(compound.c_str());
        std::remove(sig.c_str());
    }
}

TEST(ProofHashes, TimestampCheckRefusesEveryWeakName)
{
    signer k;
    const std::string doc = k.dir.file("report.txt"), stamp = doc + ".ects";
    write_bytes(doc, some_bytes(16, 5));
    // The same bytes are used twice: hashed through a file of their own, and appended to the stamp
    // after "stamp_data: ".
    const std::string tail = timefile_bytes("Timestamping report.txt for anonymous\nat: 2024-03-05 "
                                            "14:07:09 MEZ \nby Holder using_key: k1\nComment: -");
    const std::string tf = k.dir.file("tail.bin"), dg = k.dir.file("digest.bin");
    write_bytes(tf, tail);
    const ell_pubkey key(k.q, k.dom.name, "k1", "Holder");
    for (const wxString& name : all_names()) {
        SCOPED_TRACE(name.utf8_string());
        // Signed as the stamper always signed it, under the name.
        longnumber h_f(8), h_t(8);
        // Receives the combination of the document's hash and the stamp text's hash. What gets
        // signed is a file holding these bytes, not the document itself, and the signature uses
        // the same hash name once more.
        std::vector<unsigned char> developed;
        {
            stdout_capture quiet;
            ASSERT_TRUE(stamp_hashes(name, wxString(doc), wxString(tf), h_f, h_t));
            ASSERT_TRUE(developed_digest(h_f, h_t, developed));
        }
        write_bytes(dg, std::string(developed.begin(), developed.end()));
        k.sign(dg, name);
        // Built by hand, because make_timestamp refuses the breakable names and could not supply
        // the files this test needs.
        write_bytes(stamp, k.signature_naming(name) + "\n\nstamp_data: " + tail);
        stdout_capture out;
        const stamp_check_result got = check_timestamp(wxString(stamp), wxString(doc), key);
        const std::string shown = out.text();
        if (proof_hash(name)) {
            EXPECT_EQ(got.verdict, stamp_verdict::valid) << shown;
        } else {
            EXPECT_EQ(got.verdict, stamp_verdict::rejected) << shown;
            EXPECT_NE(shown.find("cannot prove a document"), std::string::npos) << shown;
        }
    }
}

TEST(ProofHashes, MacsOnlyUnderAHashThatBindsTheDocument)
{
    temp_dir dir;
    const std::string doc = dir.file("list.txt");
    write_bytes(doc, some_bytes(16, 6));
    longnumber key(8);
    key.makerandom(64);
    for (const wxString& name : all_names()) {
        SCOPED_TRACE(name.utf8_string());
        // A file left by the previous name would otherwise make file_exists true even though
        // nothing was written this time.
        std::remove((doc + ".mac").c_str());
        stdout_capture out;
        const bool written = write_mac_file(key, wxString(doc), name, "Uqvjhc_j8");
        // No explicit path is given. For the strong names the check has to find the ".mac" file
        // just written beside the document.
        wxString path("default");
        const bool checked = check_mac_file(key, wxString(doc), path, name, "Uqvjhc_j8", false);
        const std::string shown = out.text();
        EXPECT_EQ(written, proof_hash(name)) << shown;
        EXPECT_EQ(checked, proof_hash(name)) << shown;
        EXPECT_EQ(file_exists(doc + ".mac"), proof_hash(name));
        if (!proof_hash(name)) {
            EXPECT_NE(shown.find("cannot prove a document"), std::string::npos) << shown;
        }
    }
}

TEST(ProofHashes, SignersRefuseAWeakHashAndTheChoicesOfferNone)
{
    signer k;
    const ell_privkey key(k.d, k.dom, "signer-1", "A. Signer");
    ephem_prec prec;
    precalc_control precalc(prec);
    for (const wxString& name : all_names()) {
        // Only the refused names matter here; signing with the others is covered by the tests
        // above.
        if (proof_hash(name))
            continue;
        SCOPED_TRACE(name.utf8_string());
        stdout_capture out;
        // Three ways to sign get the same name: a single file, a list of files and a timestamp.
        // The list reports its one file as failed.
        EXPECT_EQ(create_signature_file(wxString(k.doc), k.dom, key, name, true, nullptr, prec, precalc),
                  sign_outcome::refused);
        EXPECT_EQ(sign_files({wxString(k.doc)}, k.dom, key, name, true, nullptr).failed, 1);
        stamp_request req;
        req.stamped = wxString(k.doc);
        req.timestamp_file = wxString(k.doc + ".ects");
        req.stamp_text = "T";
        req.hash_name = name;
        EXPECT_EQ(make_timestamp(req, key), stamp_outcome::refused);
        EXPECT_NE(out.text().find("cannot prove a document"), std::string::npos);
        // A refusal must not leave a signature or stamp file behind.
        EXPECT_FALSE(file_exists(k.doc + ".ecsg"));
        EXPECT_FALSE(file_exists(k.doc + ".ects"));
    }
    // The reverse direction: whatever the signing, stamping and sign-and-encipher lists offer must
    // be accepted by proof_hash, or a user could pick a hash that is then refused.
    for (const sign_hash_entry& e : sign_hash_entries)
        EXPECT_TRUE(proof_hash(e.hash)) << e.hash;
    for (const stamp_hash_entry& e : stamp_hash_entries)
        EXPECT_TRUE(proof_hash(e.hash)) << e.hash;
    for (const sign_encipher_hash& e : sign_encipher_hashes)
        EXPECT_TRUE(proof_hash(e.name)) << e.name;
    // A stored default may point at a refused hash, so proof_default_hash_index must turn each
    // possible index into one whose hash is accepted.
    for (int i = 0; i < default_hash_choice_count; ++i)
        EXPECT_TRUE(proof_hash(default_hash_choices[proof_default_hash_index(i)])) << i;
    // Plain hashing of a file still offers every name.
    std::set<std::string> plain;
    for (const hash_entry& e : hash_entries)
        plain.insert(e.hash_name);
    // Two refused names and a strong one stand for the whole list. The restriction concerns
    // proofs, not plain hashing, and the fixed count of 17 reveals an entry that was dropped.
    EXPECT_TRUE(plain.count("Tolvas_b") && plain.count("Csqdjv_3_7") && plain.count("sha4"));
    EXPECT_EQ(hash_entry_count, 17);
}

} // namespace
