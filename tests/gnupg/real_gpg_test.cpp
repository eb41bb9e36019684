// The key listings and the key and document commands against GnuPG 1.4 and 2.2.
#include "gnupg/globals.h"
#include "gnupg/gpg_detect.h"
#include "gnupg/gpg_doccmds.h"
#include "gnupg/gpg_keycmds.h"
#include "gnupg/gpg_keylist.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/gpg_state.h"
#include "gnupg/gpg_status.h"
#include "tests/gnupg/fake_programs.h"
#include "tests/gnupg/real_gpg.h"
#include "tests/support/test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The comma expression registers the environment while static objects are set up, before main
// starts the tests. The variable is never read, hence the attribute.
[[maybe_unused]] const bool registered = (register_real_gpg_environment(), true);

bool said(stdout_capture& cap, const std::string& text)
{
    return cap.text().find(text) != std::string::npos;
}

// Returns -1 when the text is absent, so callers assert the index is not negative before they use
// it on the parallel key arrays.
int index_of(const wxArrayString& a, const wxString& s)
{
    for (size_t i = 0; i < a.GetCount(); ++i)
        if (a[i] == s)
            return int(i);
    return -1;
}

// Comparing the whole set of names catches a forgotten temporary as well as a missing result.
// Subfolders count by name but are not entered.
std::set<std::string> names_in(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

std::string name_of(int i)
{
    return i == 0 ? "gnupg1" : "gnupg2";
}

// Runs a test body with the working folder set to dir.
struct in_folder {
    std::string old;
    // The current folder is stored by the initialiser, before the body changes it; the destructor
    // can then go back.
    explicit in_folder(const std::string& dir) : old(fs::current_path().string()) { fs::current_path(dir); }
    ~in_folder() { fs::current_path(old); }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(both, real_gpg, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& p) { return name_of(p.param); });

TEST_P(real_gpg, listings_read_id_algorithm_length_uid_and_fingerprint)
{
    // The flavour's home holds secret keys for alice, bob and mallory. Carol has only a public
    // key, so the public listing below counts four and she must be absent from the private ids.
    ASSERT_EQ(get_privkeylist(), 3);
    int a = index_of(priv_keyids, f().alice.id);
    ASSERT_GE(a, 0);
    EXPECT_EQ(priv_algos[a], "RSA");
    EXPECT_EQ(priv_keylens[a], "2048");
    EXPECT_EQ(priv_uids[a], "Alice Test <alice@example.org>");
    EXPECT_EQ(priv_fprs[a], f().alice.fpr);
    EXPECT_EQ(priv_keylines[a], f().alice.id.Right(8) + "   RSA 2048   Alice Test <alice@example.org>");
    EXPECT_GE(index_of(priv_keyids, f().bob.id), 0);
    EXPECT_EQ(index_of(priv_keyids, f().carol.id), -1);

    ASSERT_EQ(get_pubkeylist(), 4);
    int c = index_of(pub_keyids, f().carol.id);
    ASSERT_GE(c, 0);
    EXPECT_EQ(pub_uids[c], "Carol Test <carol@example.org>");
    int b = index_of(pub_keyids, f().bob.id);
    ASSERT_GE(b, 0);
    // GnuPG 2's bob is an Ed25519 key: a code outside the table shows as it is.
    EXPECT_EQ(pub_algos[b], f().v2 ? "22" : "RSA");

    // An empty home must give 0 from both listings, without an error message; a failed listing
    // would be -1.
    switch_to_new_home();
    stdout_capture cap;
    EXPECT_EQ(get_privkeylist(), 0);
    EXPECT_EQ(get_pubkeylist(), 0);
    EXPECT_FALSE(said(cap, "Error"));
}

TEST_P(real_gpg, export_then_import_elsewhere)
{
    temp_dir dir;
    std::string pub = dir.file("alice.asc"), sec = dir.file("alice-secret.asc"), carol = dir.file("carol.asc");
    // Both ways of naming a key are used, the 16-digit id for alice and the full fingerprint for
    // carol.
    ASSERT_TRUE(gpg_export_pubkey(pub, f().alice.id));
    ASSERT_TRUE(gpg_export_pubkey(carol, f().carol.fpr));
    ASSERT_TRUE(gpg_export_privkey(sec, f().alice.id));
    EXPECT_NE(read_bytes(sec).find("PRIVATE KEY BLOCK"), std::string::npos);
    // GnuPG 2 lets a secret key out only after its passphrase; GnuPG 1 does not ask.
    if (f().v2) {
        EXPECT_GE(asked_, 1);
    } else {
        EXPECT_EQ(asked_, 0);
    }
    {
        stdout_capture cap;
        // The id is well formed but belongs to no key, so the failure has to come from the export
        // having no result rather than from the check of the id.
        EXPECT_FALSE(gpg_export_pubkey(dir.file("none.asc"), "0123456789ABCDEF"));
        EXPECT_TRUE(said(cap, "nothing exported"));
    }

    // The exported files lie in the temporary folder, not in the GnuPG home, and so remain
    // readable after the switch.
    switch_to_new_home();
    EXPECT_TRUE(gpg_import_pubkey(pub));
    // No listing is requested between the import and this lookup: a successful import refreshes
    // pub_keyids itself.
    EXPECT_GE(index_of(pub_keyids, f().alice.id), 0);
    {
        stdout_capture cap;
        // Importing the same file again changes nothing in the key ring, and the command reports
        // that as a failure with its own message.
        EXPECT_FALSE(gpg_import_pubkey(pub));
        EXPECT_TRUE(said(cap, "public key already in GnuPG"));
    }
    {
        stdout_capture cap;
        EXPECT_FALSE(gpg_import_pubkey(dir.file("missing.asc")));
        EXPECT_TRUE(said(cap, "Keyfile not found"));
    }
    // The same import, fed with the key text instead of a file name.
    EXPECT_TRUE(gpg_import_pubkey_text(wxString::FromUTF8(read_bytes(carol).c_str())));
    EXPECT_GE(index_of(pub_keyids, f().carol.id), 0);

    // Alice's public key is already in this home, so importing the secret key must succeed on the
    // strength of the secret part alone.
    EXPECT_TRUE(gpg_import_privkey(sec));
    EXPECT_GE(index_of(priv_keyids, f().alice.id), 0);
    {
        stdout_capture cap;
        EXPECT_FALSE(gpg_import_privkey(sec));
        EXPECT_TRUE(said(cap, "private key already in GnuPG"));
    }
}

TEST_P(real_gpg, delete_refuses_associated_and_last_keys)
{
    ASSERT_EQ(get_pubkeylist(), 4);
    ASSERT_EQ(get_privkeylist(), 3);
    {
        stdout_capture cap;
        // Alice's secret key is present, and the command refuses to remove a public key while its
        // secret counterpart exists.
        EXPECT_FALSE(gpg_delete_pubkey(f().alice.id));
        EXPECT_TRUE(said(cap, "will not delete,\nprivate key associated!"));
    }
    // An argument that looks like an option is no key id and must be refused before gpg could act
    // on it.
    EXPECT_FALSE(gpg_delete_pubkey("--homedir=/tmp"));
    EXPECT_TRUE(gpg_delete_pubkey(f().carol.id));
    EXPECT_EQ(index_of(pub_keyids, f().carol.id), -1);
    EXPECT_EQ(pub_keyids.GetCount(), 3u);

    // Bob's and mallory's secret keys go first so that alice's becomes the last one, which the
    // command must keep.
    EXPECT_TRUE(gpg_delete_privkey(f().bob.fpr));
    EXPECT_EQ(index_of(priv_keyids, f().bob.id), -1);
    EXPECT_TRUE(gpg_delete_privkey(f().mallory.fpr));
    ASSERT_EQ(priv_keylines.GetCount(), 1u);
    {
        stdout_capture cap;
        EXPECT_FALSE(gpg_delete_privkey(f().alice.fpr));
        EXPECT_TRUE(said(cap, "will not delete last private key!"));
    }
    EXPECT_EQ(get_privkeylist(), 1);

    // A key ring with one public key keeps it.
    temp_dir dir;
    std::string bob = dir.file("bob.asc");
    ASSERT_TRUE(gpg_export_pubkey(bob, f().bob.id));
    switch_to_new_home();
    // Only bob's public key arrives in the fresh home, without a secret key. The refusal below can
    // thus come only from the rule about the last key, not from the one about associated private
    // keys.
    ASSERT_TRUE(gpg_import_pubkey(bob));
    ASSERT_EQ(get_pubkeylist(), 1);
    stdout_capture cap;
    EXPECT_FALSE(gpg_delete_pubkey(f().bob.id));
    EXPECT_TRUE(said(cap, "will not delete last public key!"));
}

namespace {

// What GnuPG 2's agent says when it, not the request, failed: on a busy
// machine key generation may end with "Corrupted protection" or a lost
// connection to the agent.
bool agent_trouble(const std::string& log)
{
    // The words are matched anywhere in the log, and "agent" alone is enough. A match only earns
    // another attempt; it does not turn a failure into a pass.
    for (const char* word : {"Corrupted protection", "agent", "Timeout", "timed out", "Connection"})
        if (log.find(word) != std::string::npos)
            return true;
    return false;
}

} // namespace

// The one test that makes keys (the others import the fixture keys). An agent
// failure makes it try again in a fresh copy of the home; any other failure,
// and a key that is not as asked, fail it.
TEST_P(real_gpg, key_generation_rsa_and_dsa)
{
    // The program's gpg runs through a stand-in that keeps GnuPG's messages.
    fake_bin wrapper;
    const std::string log = wrapper.path() + "/messages";
    // exec replaces the shell, so the exit status and any kill apply to GnuPG itself. "$@" passes
    // the arguments on unchanged, and the error output is appended so that both key generations of
    // an attempt stay in the log.
    wrapper.script(f().word, std::string("exec ") + (f().v2 ? "/usr/bin/gpg" : "/usr/bin/gpg1") +
                                 " \"$@\" 2>>'" + log + "'");
    bool made = false;
    // GnuPG 2 gets up to three attempts. GnuPG 1 uses no agent for this and gets one.
    for (int attempt = 0; attempt < (f().v2 ? 3 : 1) && !made; ++attempt) {
        if (attempt > 0) {
            std::string said = read_bytes(log);
            if (!agent_trouble(said))
                break;
            std::cerr << "the agent failed, trying again in a fresh home: " << said << "\n";
            // The log is removed so that the next attempt is judged by its own messages and not by
            // the agent trouble already seen.
            unlink(log.c_str());
            // A new copy discards a key that the broken attempt may have finished. If Dave's key
            // were kept and made again, the count of five below (three stored keys and two new
            // ones) would be wrong.
            switch_to_new_home(f().home);
        }
        made = gpg_make_key("Dave Rsa", "", "dave@example.org", "RSA", f().v2 ? "2048" : "1024",
                            "dave pass 5", "1y") &&
               gpg_make_key("Erin Dsa", "a comment", "erin@example.org", "DSA", "1024", "erin pass 6", "0");
    }
    ASSERT_TRUE(made) << read_bytes(log);
    ASSERT_EQ(get_privkeylist(), 5);
    // The user id is put together as name, comment in parentheses, address in angle brackets.
    // Dave's comment is empty, so his id has no parentheses.
    int d = index_of(priv_uids, "Dave Rsa <dave@example.org>");
    int e = index_of(priv_uids, "Erin Dsa (a comment) <erin@example.org>");
    ASSERT_GE(d, 0);
    ASSERT_GE(e, 0);
    EXPECT_EQ(priv_algos[d], "RSA");
    EXPECT_EQ(priv_algos[e], "DSA");
    EXPECT_EQ(priv_keylens[e], "1024");
    // The new key signs, and its passphrase is the one given.
    temp_dir dir;
    std::string doc = dir.file("doc.txt"), sig = dir.file("doc.txt.sig");
    write_bytes(doc, "made here\n");
    // The fixture's own answer for an unknown key is alice's passphrase, so Dave's has to be
    // supplied separately before signing with his key.
    asker_->passphrase("dave pass 5", gpg_passphrase_caption(), false, scripted_asker::any_number);
    ASSERT_TRUE(gpg_sign_detached(priv_keyids[d], doc, sig));
    wxString result;
    EXPECT_TRUE(gpg_verify_sig(priv_fprs[d], doc, sig, result)) << result;

    // A line feed would add parameters of its own; an empty passphrase is refused.
    {
        stdout_capture cap;
        EXPECT_FALSE(gpg_make_key("Eve\nPassphrase: ", "", "eve@example.org", "RSA", "1024", "eve pass", "0"));
        EXPECT_FALSE(gpg_make_key("Eve Empty", "", "eve@example.org", "RSA", "1024", "", "0"));
        EXPECT_FALSE(gpg_make_key("Eve Tab", "", "eve@example.org", "RSA", "1024", "eve\tpass", "0"));
    }
    // The three refused requests must not have left a key behind.
    EXPECT_EQ(get_privkeylist(), 5);
}

// Real signatures by a key that has expired and by one that was revoked
// (tests/data/gnupg): GnuPG exits 0 for both, the verification refuses them.
TEST_P(real_gpg, expired_and_revoked_signers_are_refused)
{
    int status = -1;
    // The import goes into this test's copy of the home, so the extra signers do not disturb the
    // key counts of other tests.
    run({"--batch", "--import", fixture_file("signers-expired-revoked.asc")}, &status);
    ASSERT_EQ(status, 0);
    const std::string doc = fixture_file("signed.txt");
    const struct {
        const char* who;
        const char* uid;
        const char* status_word;
    } signers[] = {{"erik", "erik@example.org", "EXPKEYSIG"}, {"rita", "rita@example.org", "REVKEYSIG"}};
    std::vector<wxString> listing = run({"--batch", "--with-colons", "--fixed-list-mode", "--fingerprint",
                                         "--list-keys", "erik@example.org", "rita@example.org"});
    for (const auto& s : signers) {
        SCOPED_TRACE(s.who);
        const std::string sig = fixture_file(std::string("signed.txt.") + s.who + ".sig");
        wxString fpr;
        // Walks each key's block up to the next pub line and takes the first fpr record directly
        // followed by the wanted uid. A subkey's fpr is not followed by a uid, so it cannot be
        // chosen.
        for (size_t i = 0; i + 1 < listing.size(); ++i)
            if (listing[i].StartsWith("pub:"))
                for (size_t j = i + 1; j < listing.size() && !listing[j].StartsWith("pub:"); ++j)
                    if (listing[j].StartsWith("fpr:") && fpr.empty() && listing.size() > j + 1 &&
                        listing[j + 1].Contains(s.uid))
                        fpr = colon_fields(listing[j])[9];
        ASSERT_EQ(fpr.length(), 40u);
        // The reference call: GnuPG reports the word and exits 0.
        int rc = -1;
        bool seen = false;
        // Status lines are sent to descriptor 1 and so arrive among the returned lines. This
        // confirms that the stored signature really produces the expected word before the
        // program's own verdict is tested.
        for (const wxString& l : run({"--batch", "--status-fd", "1", "--verify", sig, doc}, &rc))
            seen = seen || l.StartsWith(wxString("[GNUPG:] ") + s.status_word);
        EXPECT_TRUE(seen);
        // Starting from a text of our own shows that the verdict is written by the call.
        wxString result = "undetermined";
        EXPECT_FALSE(gpg_verify_sig(fpr, doc, sig, result));
        EXPECT_TRUE(result.StartsWith("Signature rejected!\nthe signing key has expired or was revoked")) << result;
        // Naming the signer by the 16-digit id must lead to the same refusal as the fingerprint.
        EXPECT_FALSE(gpg_verify_sig(fpr.Right(16), doc, sig, result));
    }
}

TEST_P(real_gpg, certification_is_seen_on_the_key)
{
    ASSERT_EQ(get_privkeylist(), 3);
    // gpg_sign_pubkey receives only the key to be certified; the certifying key is the one
    // selected here.
    sel_priv_keyid = f().alice.id;
    // The check is made before signing as well, so that the positive answer afterwards can only
    // come from the new certification.
    EXPECT_FALSE(gpg_key_certified_by(f().carol.id, f().alice.id));
    EXPECT_TRUE(gpg_sign_pubkey(f().carol.id));
    EXPECT_TRUE(gpg_key_certified_by(f().carol.id, f().alice.id));
    // The reference listing shows alice's certification on carol's key.
    bool seen = false;
    for (const wxString& l : run({"--with-colons", "--fixed-list-mode", "--list-sigs", f().carol.fpr}))
        if (l.StartsWith("sig:") && l.Contains(f().alice.id))
            seen = true;
    EXPECT_TRUE(seen);
    // Already signed is still a certified key.
    EXPECT_TRUE(gpg_sign_pubkey(f().carol.id));

    wrong_passphrase_ = true;
    stdout_capture cap;
    // Bob's key carries no certification by alice yet, so this signing really needs the
    // passphrase. Carol's, already signed, would not show the failure.
    EXPECT_FALSE(gpg_sign_pubkey(f().bob.id));
    EXPECT_TRUE(said(cap, "Bad Passphrase"));
    EXPECT_FALSE(gpg_key_certified_by(f().bob.id, f().alice.id));
}

TEST_P(real_gpg, sign_verify_encipher_decipher)
{
    temp_dir dir;
    std::string doc = dir.file("report.txt"), sig = dir.file("report.txt.sig");
    // 70021 bytes in all: 18 of text, 70000 letters and three bytes that are not plain text. The
    // size exceeds 64 KiB, and the odd bytes would reveal any text conversion on the way to the
    // deciphered file.
    std::string plain = std::string("quarterly numbers\n") + std::string(70000, 'q') + "\x01\x02\xff";
    write_bytes(doc, plain);
    ASSERT_TRUE(gpg_sign_detached(f().alice.id, doc, sig));
    EXPECT_GE(asked_, 1);
    wxString result;
    EXPECT_TRUE(gpg_verify_sig(f().alice.id, doc, sig, result));
    EXPECT_TRUE(result.StartsWith("Signature verified!"));
    EXPECT_TRUE(gpg_verify_sig(f().alice.fpr, doc, sig, result));
    // A good signature by another key than the presumed signer's.
    EXPECT_FALSE(gpg_verify_sig(f().bob.id, doc, sig, result));
    EXPECT_TRUE(result.StartsWith("Signature rejected!"));
    // Short ids collide too easily to name a signer.
    EXPECT_FALSE(gpg_verify_sig(f().alice.id.Right(8), doc, sig, result));

    std::string cipher = dir.file("report.txt.gpg"), back = dir.file("report.back");
    ASSERT_TRUE(gpg_encipher(f().alice.id, doc, cipher, result));
    // The cipher is written as ASCII armour, not as binary packets.
    EXPECT_NE(read_bytes(cipher).find("BEGIN PGP MESSAGE"), std::string::npos);
    ASSERT_TRUE(gpg_decipher(cipher, back));
    EXPECT_EQ(read_bytes(back), plain);
    // A target that a file cannot replace: nothing deciphered is left beside it.
    fs::create_directory(dir.file("folder"));
    {
        stdout_capture cap;
        EXPECT_FALSE(gpg_decipher(cipher, dir.file("folder")));
        EXPECT_TRUE(said(cap, "could not write"));
    }
    fs::remove(dir.file("folder"));
    EXPECT_FALSE(gpg_encipher(f().alice.id, doc, cipher, result)); // no overwrite
    // The recipient has the form of an option and must be refused; x.gpg must not appear in the
    // folder listing at the end.
    EXPECT_FALSE(gpg_encipher("--recipient", doc, dir.file("x.gpg"), result));

    // From here each passphrase request gets a wrong answer. The good signature and cipher were
    // made above, so the failures that follow concern the passphrase alone.
    wrong_passphrase_ = true;
    std::string sig2 = dir.file("second.sig"), back2 = dir.file("second.back");
    {
        stdout_capture cap;
        EXPECT_FALSE(gpg_sign_detached(f().alice.id, doc, sig2));
        EXPECT_TRUE(said(cap, "Bad Passphrase"));
    }
    // A failed signing over an earlier signature leaves that one as it was.
    const std::string earlier = read_bytes(sig);
    {
        stdout_capture cap;
        EXPECT_FALSE(gpg_sign_detached(f().alice.id, doc, sig));
        EXPECT_TRUE(said(cap, "Bad Passphrase"));
    }
    EXPECT_EQ(read_bytes(sig), earlier);
    {
        stdout_capture cap;
        EXPECT_FALSE(gpg_decipher(cipher, back2));
        EXPECT_TRUE(said(cap, "Bad Passphrase"));
    }
    EXPECT_FALSE(file_exists(back2));
    // No temporary left beside the target, no signature from the failed run.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"report.txt", "report.txt.sig",
                                                            "report.txt.gpg", "report.back"}));
}

// Hostile input: each a failure or a rejected signature, no other file touched.
TEST_P(real_gpg, hostile_signatures)
{
    temp_dir dir;
    std::string doc = dir.file("doc.txt"), sig = dir.file("doc.txt.sig");
    write_bytes(doc, "pay 10 to bob\n");
    wxString result;
    // Mallory's user id holds "[GNUPG:] GOODSIG <alice's id>".
    ASSERT_TRUE(gpg_sign_detached(f().mallory.id, doc, sig));
    // The signature is good, but mallory made it. Alice's id occurs only within the user id text
    // of the status line, and that must not make her the signer.
    EXPECT_FALSE(gpg_verify_sig(f().alice.id, doc, sig, result));
    EXPECT_TRUE(result.StartsWith("Signature rejected!"));
    // Changing the document after signing spoils the signature for whoever is presumed to have
    // made it, so both checks below have to fail.
    write_bytes(doc, "pay 1000 to mallory\n");
    EXPECT_FALSE(gpg_verify_sig(f().alice.id, doc, sig, result));
    EXPECT_EQ(result, "Bad Signature!");
    EXPECT_FALSE(gpg_verify_sig(f().mallory.id, doc, sig, result));

    // A signature file that is not a signature, and an inline-signed message.
    std::string garbage = dir.file("garbage.sig"), inline_signed = dir.file("inline.asc");
    write_bytes(garbage, "-----BEGIN PGP SIGNATURE-----\n\nAAAA\n-----END PGP SIGNATURE-----\n");
    EXPECT_FALSE(gpg_verify_sig(f().alice.id, doc, garbage, result));
    wxArrayString in, out, err;
    // The passphrase goes to descriptor 0, which is standard input, and its line feed ends it
    // there.
    in.Add(f().alice.passphrase + "\n");
    gpg_argv clearsign{f().word, "--batch", "--passphrase-fd", "0", "--local-user", f().alice.id,
                       "--output", inline_signed, "--clearsign", "--", doc};
    // GnuPG 2 accepts a passphrase from a descriptor only in loopback mode. The options go in
    // right behind the program name; GnuPG 1.4 does not know them.
    if (f().v2)
        clearsign.insert(clearsign.begin() + 1, {"--pinentry-mode", "loopback"});
    gpg_run(clearsign, in, out, err, wxString());
    // Without this assertion a failed clearsign would leave no file, and the refusal below would
    // pass for the wrong reason.
    ASSERT_TRUE(file_exists(inline_signed));
    EXPECT_FALSE(gpg_verify_sig(f().alice.id, doc, inline_signed, result));

    // Files named like options stay files.
    temp_dir odd;
    // Declared after odd and therefore destroyed first: the working folder moves away before the
    // temporary folder is removed.
    in_folder here(odd.path());
    write_bytes("--version", "a document\n");
    // Relative names are used on purpose, since an absolute path begins with a slash and could not
    // be mistaken for an option.
    ASSERT_TRUE(gpg_sign_detached(f().alice.id, "--version", "--homedir=evil"));
    EXPECT_TRUE(file_exists(odd.file("--homedir=evil")));
    EXPECT_TRUE(gpg_verify_sig(f().alice.id, "--version", "--homedir=evil", result));
    write_bytes("--version", "another document\n");
    EXPECT_FALSE(gpg_verify_sig(f().alice.id, "--version", "--homedir=evil", result));
    EXPECT_EQ(result, "Bad Signature!");
    // Exactly the two files remain, so neither name was acted on as an option and no temporary was
    // left.
    EXPECT_EQ(names_in(odd.path()), (std::set<std::string>{"--version", "--homedir=evil"}));
}

TEST_P(real_gpg, hostile_cipher_with_the_success_word_as_its_file_name)
{
    temp_dir dir;
    std::string doc = dir.file("doc.txt"), cipher = dir.file("doc.gpg"), back = dir.file("doc.back");
    write_bytes(doc, std::string(4000, 'z'));
    // Compression is off so that the 4000 equal letters keep their size, which the length check
    // below confirms. Compressed, they would shrink to a few bytes, and a changed byte could fail
    // in unpacking instead of in the integrity check.
    run({"--batch", "--always-trust", "--compress-algo", "none", "--set-filename", "DECRYPTION_OKAY",
         "--encrypt", "--recipient", f().alice.id, "--output", cipher, "--", doc});
    std::string bytes = read_bytes(cipher);
    ASSERT_GT(bytes.size(), 4000u);
    // The name alone decides nothing: an intact cipher deciphers to our target.
    {
        // The cipher's folder becomes the working folder, so a file created under the embedded
        // name would land where the next check looks for it.
        in_folder here(dir.path());
        ASSERT_TRUE(gpg_decipher(cipher, back));
        EXPECT_FALSE(file_exists(dir.file("DECRYPTION_OKAY")));
        EXPECT_EQ(read_bytes(back), std::string(4000, 'z'));
    }
    // The good result is deleted first; otherwise its presence would hide whether the failed run
    // below wrote anything.
    fs::remove(back);
    // Changed at its end (the integrity check): GnuPG names the file
    // "DECRYPTION_OKAY" in its status and then reports the failure.
    bytes[bytes.size() - 1] ^= 0x01;
    write_bytes(cipher, bytes);
    EXPECT_FALSE(gpg_decipher(cipher, back));
    EXPECT_FALSE(file_exists(back));
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"doc.txt", "doc.gpg"}));
}

TEST(gnupg_detection, both_only_gpg2_and_none)
{
    std::string old = getenv("PATH") ? getenv("PATH") : "";
    gpg_prefix = "none ";
    // A probe records that it has run in gpg_probed. Clearing the flag together with the prefix
    // before each arrangement makes the next probe start from nothing.
    gpg_probed = false;
    {
        setenv("PATH", real_gpg_bin().c_str(), 1);
        gnupg_probe();
        EXPECT_TRUE(gpg_probed && gpg1_found && gpg2_found);
        EXPECT_EQ(gpg_prefix, "gpg ");
        wxArrayString items = gnupg_choice_items();
        EXPECT_EQ(items[0], "disable GnuPG");
        EXPECT_TRUE(items[1].StartsWith("GnuPG 1: gpg (GnuPG) 1.4")) << items[1];
        EXPECT_TRUE(items[2].StartsWith("GnuPG 2: gpg (GnuPG) 2.")) << items[2];
        EXPECT_EQ(gnupg_preset_item(), 1);
        // The version comes from the program, not from its name.
        EXPECT_EQ(gpg_program_major(), 1);
        // The major version follows the program that gpg_prefix names at the moment of the call,
        // without a new probe.
        gpg_prefix = "gpg2 ";
        EXPECT_EQ(gpg_program_major(), 2);
        EXPECT_TRUE(gpg_needs_loopback());
    }
    {
        // As installed here: `gpg` is GnuPG 2.2, GnuPG 1.4 is `gpg1`.
        fake_bin installed(false);
        installed.link("gpg", "/usr/bin/gpg");
        installed.link("gpg1", "/usr/bin/gpg1");
        installed.link("which", "/usr/bin/which");
        gpg_prefix = "none ";
        gpg_probed = false;
        gnupg_probe();
        EXPECT_TRUE(gpg1_found && gpg2_found);
        EXPECT_EQ(gpg1_program, "gpg1");
        EXPECT_EQ(gpg2_program, "gpg");
        // The preset stays the program called gpg (its user's keys are in its
        // home), now offered as what it is: GnuPG 2.
        EXPECT_EQ(gpg_prefix, "gpg ");
        wxArrayString items = gnupg_choice_items();
        EXPECT_TRUE(items[1].StartsWith("GnuPG 1: gpg (GnuPG) 1.4")) << items[1];
        EXPECT_TRUE(items[2].StartsWith("GnuPG 2: gpg (GnuPG) 2.")) << items[2];
        EXPECT_EQ(gnupg_preset_item(), 2);
        EXPECT_EQ(gpg_program_major(), 2);
        // Applying an item returns its number and stores the program found for it, with a trailing
        // blank. GnuPG 1 is called gpg1 here, so the prefix has to become that name rather than
        // the usual gpg.
        EXPECT_EQ(gnupg_apply_item(1), 1);
        EXPECT_EQ(gpg_prefix, "gpg1 ");
        EXPECT_EQ(gnupg_preset_item(), 1);
        EXPECT_EQ(gpg_program_major(), 1);
        // The program chosen runs: GnuPG 1.4 answers as gpg1.
        wxArrayString in, out, err;
        EXPECT_TRUE(gpg_run(gpg_argv{gpg_program(), "--version"}, in, out, err, "1.4"));
    }
    {
        fake_bin only2(false);
        only2.link("gpg2", "/usr/bin/gpg");
        only2.link("which", "/usr/bin/which");
        // The prefix is given without its trailing blank, and it must still count as no choice
        // made, so that the probe presets gpg2.
        gpg_prefix = "none";
        gpg_probed = false;
        gnupg_probe();
        EXPECT_FALSE(gpg1_found);
        EXPECT_TRUE(gpg2_found);
        EXPECT_EQ(gpg_prefix, "gpg2 ");
        EXPECT_EQ(gnupg_preset_item(), 2);
        stdout_capture cap;
        // Item 1 is not available, so the check says so and falls back to item 2, the program that
        // is present.
        EXPECT_EQ(gnupg_checked_item(1), 2);
        EXPECT_TRUE(said(cap, "gpg not accressible"));
    }
    {
        fake_bin none(false);
        none.link("which", "/usr/bin/which");
        gpg_prefix = "none ";
        gpg_probed = false;
        stdout_capture cap;
        gnupg_probe();
        EXPECT_TRUE(said(cap, "Weird! no GnuPG in Path!"));
        EXPECT_FALSE(gpg1_found || gpg2_found);
        EXPECT_TRUE(gpg_probed);
        EXPECT_EQ(gpg_prefix, "none ");
        wxArrayString items = gnupg_choice_items();
        EXPECT_EQ(items[1], "GnuPG 1 not present");
        EXPECT_EQ(items[2], "GnuPG 2 not present");
        // With no program found, any choice falls back to item 0, the disabled state.
        EXPECT_EQ(gnupg_checked_item(2), 0);
        EXPECT_EQ(gnupg_checked_item(0), 0);
    }
    // With nothing probed and no program names stored, the items fall back to the usual names gpg
    // and gpg2. Item 0 returns 10, not 0, because 0 is the answer for an invalid index such as -1,
    // which leaves the prefix alone.
    gpg_probed = gpg1_found = gpg2_found = false;
    gpg1_program.clear(), gpg2_program.clear();
    EXPECT_EQ(gnupg_apply_item(0), 10);
    EXPECT_EQ(gpg_prefix, "none ");
    EXPECT_EQ(gnupg_apply_item(1), 1);
    EXPECT_EQ(gpg_prefix, "gpg ");
    EXPECT_EQ(gnupg_apply_item(2), 2);
    EXPECT_EQ(gpg_prefix, "gpg2 ");
    EXPECT_EQ(gnupg_apply_item(-1), 0);
    EXPECT_EQ(gpg_prefix, "gpg2 ");
    // PATH and the probe results are global to the process; tests that run later expect neither to
    // be altered.
    setenv("PATH", old.c_str(), 1);
    gpg_prefix = "none ";
    gpg_probed = gpg1_found = gpg2_found = false;
}

// Only the version number counts: the 2 in "MacGPG2" or in a bare "gpg2" is not taken for one. A
// line without a version gives 0.
TEST(gpg_version_major, from_the_first_line)
{
    EXPECT_EQ(gpg_version_major("gpg (GnuPG) 2.2.40"), 2);
    EXPECT_EQ(gpg_version_major("gpg (GnuPG) 1.4.23"), 1);
    EXPECT_EQ(gpg_version_major("gpg (GnuPG/MacGPG2) 2.4.0"), 2);
    EXPECT_EQ(gpg_version_major("gpg2"), 0);
    EXPECT_EQ(gpg_version_major(""), 0);
}

// A gpg that lies, hangs or asks what nobody answers.
TEST(hostile_gpg, exit_status_time_limit_and_questions)
{
    const wxString id = "1F5DFF2ABC51C854", fpr = "9ACC9809B201BBD1E22CB5361F5DFF2ABC51C854";
    // Answers a version query and exits at once, so the misbehaviour that each script adds after
    // it strikes the real command only.
    const std::string version = "case \"$1\" in --version) echo 'gpg (GnuPG) 1.4.23'; echo Copyright; exit 0;; esac\n";
    temp_dir dir;
    std::string doc = dir.file("doc"), sig = dir.file("doc.sig"), back = dir.file("doc.back");
    write_bytes(doc, "x\n");
    write_bytes(sig, "y\n");
    gpg_prefix = "gpg ";
    wxString result;
    {
        fake_bin bin;
        // The script claims success for every kind of request, both in status lines and in words,
        // and then exits with 1. The exit status has to outweigh them all, and nothing may be
        // written as a deciphered file.
        bin.script("gpg", version + "echo '[GNUPG:] GOODSIG " + std::string(id.utf8_str()) + " Alice'\n"
                   "echo '[GNUPG:] VALIDSIG " + std::string(fpr.utf8_str()) + " 2026-12-26 1 0 4 0 1 10 00 " +
                   std::string(fpr.utf8_str()) + "'\n"
                   "echo '[GNUPG:] SIG_CREATED D 1 10 00 1 " + std::string(fpr.utf8_str()) + "'\n"
                   "echo '[GNUPG:] DECRYPTION_OKAY'\necho '[GNUPG:] KEY_CREATED P " + std::string(fpr.utf8_str()) +
                   "'\necho 'gpg: Good signature' >&2\nexit 1");
        EXPECT_FALSE(gpg_verify_sig(id, doc, sig, result));
        EXPECT_FALSE(gpg_sign_detached(id, doc, dir.file("new.sig")));
        EXPECT_FALSE(gpg_decipher(sig, back));
        EXPECT_FALSE(file_exists(back));
        EXPECT_FALSE(gpg_make_key("Some One", "", "one@example.org", "RSA", "1024", "pass word", "0"));
    }
    {
        fake_bin bin;
        // exec turns the shell into sleep, so stopping the process at the time limit leaves no
        // child running.
        bin.script("gpg", version + "echo '[GNUPG:] NEWSIG'; exec /bin/sleep 30");
        int old_limit = gpg_time_limit_ms;
        // The limit is cut to 300 ms against a sleep of 30 seconds. It is a global and is put back
        // below, so that other tests keep the normal limit.
        gpg_time_limit_ms = 300;
        EXPECT_FALSE(gpg_verify_sig(id, doc, sig, result));
        EXPECT_TRUE(gpg_process.timed_out);
        EXPECT_FALSE(gpg_decipher(sig, back));
        EXPECT_TRUE(gpg_process.timed_out);
        gpg_time_limit_ms = old_limit;
    }
    {
        fake_bin bin;
        // The script waits in read for a reply and would then report success. The run must end as
        // unanswered, and the later DECRYPTION_OKAY must not produce a file.
        bin.script("gpg", version + "echo '[GNUPG:] GET_LINE detached_signature.filename'; read a; "
                   "echo '[GNUPG:] DECRYPTION_OKAY'");
        EXPECT_FALSE(gpg_decipher(sig, back));
        EXPECT_TRUE(gpg_process.unanswered);
        EXPECT_FALSE(file_exists(back));
    }
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"doc", "doc.sig"}));
    gpg_prefix = "none ";
}

// A gpg that exits 0 with a good signature somewhere: only the presumed
// signer's own signature counts, and only GOODSIG with VALIDSIG for that key.
TEST(hostile_gpg, verification_needs_the_signers_own_good_signature)
{
    // Each fingerprint is 24 digits followed by the 16-digit id, 40 in all, so that ids and
    // fingerprints match by their tails as they do for real keys.
    const std::string A = "1F5DFF2ABC51C854", FA = "9ACC9809B201BBD1E22CB536" + A;
    const std::string SUB = "77E1D0C0FFEE1234", FSUB = "0102030405060708090A0B0C" + SUB;
    const std::string M = "5A6B7C8D9E0F1A2B", FM = "0123456789ABCDEF01234567" + M;
    // The first fingerprint is the key that made the signature, the last its primary key. For a
    // subkey they differ, and the last one ties the signature to the presumed signer.
    auto valid = [](const std::string& fpr, const std::string& primary) {
        return "[GNUPG:] VALIDSIG " + fpr + " 2026-12-26 1798000000 0 4 0 1 10 00 " + primary;
    };
    const std::string good_a = "[GNUPG:] GOODSIG " + A + " Alice Test";
    const std::string good_m = "[GNUPG:] GOODSIG " + M + " Mallory";
    // Apart from the last case gpg exits with 0, so the verdict must come from the status lines.
    // NEWSIG opens a group for one signature; where it is absent, the result words themselves have
    // to part the signatures. GOODSIG and VALIDSIG count only within one group, and a bad
    // signature elsewhere spoils the whole.
    const struct {
        const char* what;
        std::vector<std::string> status;
        int exit_code;
        bool accepted;
        const char* verdict; // the start of the result text
    } cases[] = {
        {"the signer's good signature", {"[GNUPG:] NEWSIG", good_a, valid(FA, FA)}, 0, true, "Signature verified!"},
        {"made by the signer's subkey", {"[GNUPG:] NEWSIG", "[GNUPG:] GOODSIG " + SUB + " Alice", valid(FSUB, FA)}, 0,
         true, "Signature verified!"},
        {"signer's expired signature beside another's good one",
         {"[GNUPG:] NEWSIG", "[GNUPG:] EXPSIG " + A + " Alice", valid(FA, FA), "[GNUPG:] NEWSIG", good_m,
          valid(FM, FM)},
         0, false, "Signature rejected!\nthe signature has expired"},
        {"the same without NEWSIG",
         {"[GNUPG:] EXPSIG " + A + " Alice", valid(FA, FA), good_m, valid(FM, FM)}, 0, false,
         "Signature rejected!\nthe signature has expired"},
        {"expired signer key", {"[GNUPG:] NEWSIG", "[GNUPG:] EXPKEYSIG " + A + " Alice", valid(FA, FA)}, 0, false,
         "Signature rejected!\nthe signing key has expired or was revoked"},
        {"revoked signer key", {"[GNUPG:] NEWSIG", "[GNUPG:] REVKEYSIG " + A + " Alice", valid(FA, FA)}, 0, false,
         "Signature rejected!\nthe signing key has expired or was revoked"},
        {"another key's GOODSIG with the signer's VALIDSIG", {"[GNUPG:] NEWSIG", good_m, valid(FA, FA)}, 0, false,
         "Signature rejected!\nFile was signed with other key"},
        {"GOODSIG and VALIDSIG in different signatures",
         {"[GNUPG:] NEWSIG", good_a, "[GNUPG:] NEWSIG", valid(FA, FA)}, 0, false, "Signature rejected!"},
        {"a second VALIDSIG in the signer's group", {"[GNUPG:] NEWSIG", good_a, valid(FA, FA), valid(FM, FM)}, 0,
         false, "Signature rejected!"},
        {"a VALIDSIG without the primary key", {good_a, "[GNUPG:] VALIDSIG " + FA + " 2026-12-26 1 0 4 0 1 10 00"},
         0, false, "Signature rejected!"},
        {"another signature is bad", {"[GNUPG:] NEWSIG", good_a, valid(FA, FA), "[GNUPG:] NEWSIG",
                                      "[GNUPG:] BADSIG " + M + " Mallory"},
         0, false, "Bad Signature!"},
        {"good, but gpg failed", {"[GNUPG:] NEWSIG", good_a, valid(FA, FA)}, 2, false, "Could not verify!"},
    };
    temp_dir dir;
    std::string doc = dir.file("doc"), sig = dir.file("doc.sig");
    write_bytes(doc, "x\n");
    write_bytes(sig, "y\n");
    gpg_prefix = "gpg ";
    fake_bin bin;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body;
        // Every status line is wrapped in single quotes for the shell, so the texts in the table
        // must not contain one.
        for (const std::string& line : c.status)
            body += "echo '" + line + "'\n";
        // The reassuring words on the error output are present in every case, so a check that
        // trusted them would accept the rejected ones too.
        body += "echo 'gpg: Good signature from \"Someone\"' >&2\nexit " + std::to_string(c.exit_code);
        bin.script("gpg", body);
        // Reset for each case, so that a verdict left from the previous one cannot satisfy the
        // comparison.
        wxString result = "undetermined";
        stdout_capture cap;
        EXPECT_EQ(gpg_verify_sig(wxString(A), doc, sig, result), c.accepted);
        EXPECT_TRUE(result.StartsWith(c.verdict)) << result;
        // The signer named by fingerprint is the same signer.
        result = "undetermined";
        EXPECT_EQ(gpg_verify_sig(wxString(FA), doc, sig, result), c.accepted);
    }
    gpg_prefix = "none ";
}
