// Recoding the secret files from K1 to K2: the lists, the scalars inside the
// private key list, the domain list's MAC; all or nothing, with recovery.
#include "bignum/longnumber.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "ecc/sign/ell_sign.h"
#include "filecipher/globals.h"
#include "session/domain_alarm.h"
#include "session/recode_secret_files.h"
#include "keystore/lists/recode_staging.h"
#include "keystore/globals.h"
#include "tests/session/alarm_answer.h"
#include "tests/session/recode_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Names without the at-rest suffix; read_list and lock_list add "_c3" or "_cph".
const char* const list_names[] = {"ell_knamfile.knf", "ell_Keyfile.kyf", "e_ell_knamfile.knf",
                                  "e_ell_Keyfile.kyf"};

// Splits at white space, so that texts can be compared regardless of how their records are broken
// into lines.
std::vector<std::string> tokens(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

// Undoes what d_text in the fixture did: hex to number, then deciphering under key. With a wrong
// key it yields a different number, not an error, so the result has to be compared with the known
// scalar.
longnumber scalar_of(const std::string& d_hex, const longnumber& key)
{
    longnumber d(8);
    d.from_hex(wxString(d_hex));
    d.lonu_decipher(key, "Csqdjv_3_7");
    d.setsize(1);
    return d;
}

// Takes its argument by value, because setsize may alter the number and the caller's should stay
// as it is.
std::string hex(longnumber v)
{
    wxString out;
    v.setsize(1);
    v.to_hex(out, 0);
    return std::string(out.utf8_str());
}


// Keeps a hook installed for the length of a scope. Clearing it in the destructor means that a
// test left early by an ASSERT does not pass its hook on to the next one, and that a recovery run
// after the scope is not stopped by it.
struct step_hook {
    explicit step_hook(recode_step_hook hook) { set_recode_step_hook(std::move(hook)); }
    ~step_hook() { set_recode_step_hook(nullptr); }
};

class Recode : public ::testing::Test {};

// Checks both directions: the four lists and the MAC must open under key and must refuse not_key.
// The second half catches a file that was left under the old key.
void expect_all_under(const recode_fixture& fx, const longnumber& key, const longnumber& not_key)
{
    for (const char* name : list_names) {
        std::string text;
        EXPECT_TRUE(fx.read_list(name, key, text)) << name;
        EXPECT_FALSE(fx.read_list(name, not_key, text)) << name;
    }
    EXPECT_TRUE(fx.mac_verifies(key));
    EXPECT_FALSE(fx.mac_verifies(not_key));
}

TEST_F(Recode, K1ToK2)
{
    recode_fixture fx;
    // The plaintexts have to be taken now, since K1 opens none of the lists after the run.
    std::map<std::string, std::string> before_plain;
    for (const char* name : list_names)
        ASSERT_TRUE(fx.read_list(name, fx.k1, before_plain[name]));
    ASSERT_TRUE(fx.mac_verifies(fx.k1));
    const std::string els = read_bytes(fx.list_path);

    stdout_capture out;
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1));
    const std::string printed = out.text();
    EXPECT_NE(printed.find("Converted 2 private keys"), std::string::npos) << printed;

    expect_all_under(fx, fx.k2, fx.k1);
    // The domain list is not secret: its MAC is renewed, its own bytes stay.
    EXPECT_EQ(read_bytes(fx.list_path), els);
    EXPECT_FALSE(fx.has_staging_folder());

    // The name lists and public keys are byte for byte what they were.
    for (const char* name : {"ell_knamfile.knf", "e_ell_knamfile.knf", "e_ell_Keyfile.kyf"}) {
        std::string text;
        ASSERT_TRUE(fx.read_list(name, fx.k2, text));
        EXPECT_EQ(text, before_plain[name]) << name;
    }
    // The private keys: every token as before but d; one line per key; each d
    // deciphers under K2 to the original scalar.
    std::string keys;
    ASSERT_TRUE(fx.read_list("ell_Keyfile.kyf", fx.k2, keys));
    const std::vector<std::string> old_tokens = tokens(before_plain["ell_Keyfile.kyf"]);
    const std::vector<std::string> new_tokens = tokens(keys);
    ASSERT_EQ(new_tokens.size(), old_tokens.size());
    // Counts the scalars met so far and doubles as the index into private_keys, so the records
    // must keep their order.
    int scalars = 0;
    for (size_t i = 0; i < new_tokens.size(); ++i) {
        // The token after "d:" is the one that must change; the label itself and the rest are
        // compared as they stand.
        if (i > 0 && new_tokens[i - 1] == "d:") {
            EXPECT_NE(new_tokens[i], old_tokens[i]);
            EXPECT_EQ(hex(scalar_of(new_tokens[i], fx.k2)),
                      hex(scalar_of(old_tokens[i], fx.k1)));
            // Compares with the scalar the fixture started from, so an error shared by both
            // decipherings above would still show.
            EXPECT_EQ(hex(scalar_of(new_tokens[i], fx.k2)),
                      hex([&] { longnumber s(8); s.from_hex(fx.private_keys[scalars].scalar_hex); return s; }()));
            ++scalars;
        } else {
            EXPECT_EQ(new_tokens[i], old_tokens[i]);
        }
    }
    EXPECT_EQ(scalars, 2);
    std::istringstream lines(keys);
    int line_count = 0;
    for (std::string line; std::getline(lines, line); ++line_count) {
        // One byte more than the field widths in the format, 200 and 400, for the closing zero.
        char id[201], name[201], dom[201], d[401];
        EXPECT_EQ(std::sscanf(line.c_str(), " id: %200s Name: %200s DomainName: %200s d: %400s", id,
                              name, dom, d),
                  4);
        // White space in a sscanf format matches any amount of it, line breaks aside here, so four
        // fields read prove little about the spacing. Putting the line together again and
        // comparing it does, down to the space at its end.
        EXPECT_EQ(line, std::string(" id: ") + id + " Name: " + name + " DomainName: " + dom +
                            " d: " + d + " ");
    }
    EXPECT_EQ(line_count, 2);
}

TEST_F(Recode, OlderPublicFormComesOutAsCphAlone)
{
    recode_fixture fx(true);
    // Makes sure the fixture really produced the older form; otherwise the checks below would pass
    // without a conversion.
    ASSERT_TRUE(file_exists(fx.dir.file("e_ell_Keyfile.kyf_c3")));
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1));
    EXPECT_TRUE(file_exists(fx.dir.file("e_ell_Keyfile.kyf_cph")));
    // Has to be looked for directly, because read_list takes "_cph" first and would not notice a
    // leftover.
    EXPECT_FALSE(file_exists(fx.dir.file("e_ell_Keyfile.kyf_c3")));
    expect_all_under(fx, fx.k2, fx.k1);
}

// Once the authenticated form has existed, an older form in its place is a
// rollback: the recoding refuses it and changes nothing.
TEST_F(Recode, OlderPublicFormAfterTheAuthenticatedOneIsRefused)
{
    recode_fixture fx(true);
    // The marker is empty: that it exists is what counts.
    write_bytes(fx.dir.file("e_ell_Keyfile.kyf_cph_seen"), "");
    // Taken after the marker was written, so the marker too must survive the refusal.
    const auto before = fx.snapshot();
    stdout_capture out;
    EXPECT_FALSE(recode_secret_files(fx.k2, fx.k1));
    EXPECT_NE(out.text().find("Intruder alert!"), std::string::npos);
    EXPECT_EQ(fx.snapshot(), before);
}

TEST_F(Recode, StaleOlderFormBesideCphIsRemoved)
{
    recode_fixture fx;
    // These bytes are no valid cipher, yet the run must succeed, because the current form lies
    // beside them.
    write_bytes(fx.dir.file("e_ell_Keyfile.kyf_c3"), "a stale older cipher");
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1));
    EXPECT_FALSE(file_exists(fx.dir.file("e_ell_Keyfile.kyf_c3")));
    expect_all_under(fx, fx.k2, fx.k1);
}

TEST_F(Recode, SameKeyReadsAsBefore)
{
    recode_fixture fx;
    std::map<std::string, std::string> before;
    for (const char* name : list_names)
        ASSERT_TRUE(fx.read_list(name, fx.k1, before[name]));
    ASSERT_TRUE(recode_secret_files(fx.k1, fx.k1));
    for (const char* name : list_names) {
        std::string text;
        ASSERT_TRUE(fx.read_list(name, fx.k1, text));
        // Tokens are compared instead of bytes, because the run writes each private key on one
        // line where the fixture used two. The enciphered scalars are among the tokens, so
        // enciphering again under the same key must give the same text.
        EXPECT_EQ(tokens(text), tokens(before[name])) << name;
    }
    EXPECT_TRUE(fx.mac_verifies(fx.k1));
}

TEST_F(Recode, EmptyListsOfAFirstRun)
{
    recode_fixture fx(false, true);
    stdout_capture out;
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1));
    const std::string printed = out.text();
    // Blank lists are nothing that failed.
    EXPECT_EQ(printed.find("could not convert any private Key"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Ellipse list not found."), std::string::npos) << printed;
    EXPECT_NE(printed.find("Converted 0 private keys"), std::string::npos);
    // A start value that differs from the expected empty text shows that read_list really assigned
    // it.
    std::string text = "x";
    EXPECT_TRUE(fx.read_list("ell_Keyfile.kyf", fx.k2, text));
    EXPECT_EQ(text, "");
    expect_all_under(fx, fx.k2, fx.k1);
}

TEST_F(Recode, ExtraFilesJoinTheCommit)
{
    recode_fixture fx;
    write_bytes(fx.dir.file("salt.txt"), "old salt");
    // The first file replaces an existing one and the other two are new. The last is built with an
    // explicit length: made from the bare literal, the string would end at the zero byte and hold
    // two bytes instead of four.
    const std::vector<recode_extra_file> extra = {{"salt.txt", "new salt"},
                                                  {"old_salts.txt", "old salt\nnew salt\n"},
                                                  {"paphr_hash.tolva", std::string("\x01\x02\x00\x03", 4)}};
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1, extra));
    for (const recode_extra_file& e : extra)
        EXPECT_EQ(read_bytes(fx.dir.file(std::string(e.name.utf8_str()))), e.bytes);

    // A name that is not a plain file name is refused; nothing changes.
    recode_fixture fy;
    // Building fy has moved secrets_dir to its folder, so the refused call concerns fy and not the
    // folder recoded above.
    const auto before = fy.snapshot();
    EXPECT_FALSE(recode_secret_files(fy.k2, fy.k1, {{"../escape.txt", "x"}}));
    EXPECT_EQ(fy.snapshot(), before);
}

TEST_F(Recode, SwitchClearTouchesOnlyTheExtraFiles)
{
    recode_fixture fx;
    auto before = fx.snapshot();
    // A global that later tests rely on, so the result is kept in done and the switch is set back
    // before anything is checked.
    secret_files_locked = 0;
    const bool done = recode_secret_files(fx.k2, fx.k1, {{"salt.txt", "new salt"}});
    secret_files_locked = 1;
    EXPECT_TRUE(done);
    auto after = fx.snapshot();
    EXPECT_EQ(after["salt.txt"], "new salt");
    // The folder had no salt.txt before; once it is taken out, the two snapshots must agree byte
    // for byte.
    after.erase("salt.txt");
    EXPECT_EQ(after, before);
}

// Every list must unlock, not only the first: each one in turn under K3.
TEST_F(Recode, AnyListThatDoesNotUnlockChangesNothing)
{
    for (const char* name : list_names) {
        recode_fixture fx;
        std::string text;
        ASSERT_TRUE(fx.read_list(name, fx.k1, text));
        // Puts the same plaintext back under K3, so the key is the one thing wrong with this list.
        fx.lock_list(name, text, fx.k3);
        // Must follow the relocking, or the comparison would be with a folder that no longer
        // exists in that state.
        const auto before = fx.snapshot();
        EXPECT_FALSE(recode_secret_files(fx.k2, fx.k1)) << name;
        EXPECT_EQ(fx.snapshot(), before) << name;
    }
    // A missing list too.
    recode_fixture fx;
    ::unlink(fx.dir.file("e_ell_knamfile.knf_c3").c_str());
    const auto before = fx.snapshot();
    EXPECT_FALSE(recode_secret_files(fx.k2, fx.k1));
    EXPECT_EQ(fx.snapshot(), before);
}

TEST_F(Recode, DamagedPrivateListChangesNothing)
{
    const struct {
        const char* what;
        // Appended to a sound list, so two good records come before the damage. The conversion of
        // those two must not reach the folder either.
        const char* tail;
        const char* message;
    } cases[] = {
        {"d without hex", " id: x Name: X DomainName: p256r1 d: zz \n", "error reading d in recode Keyfile"},
        {"cut after Name:", " id: x Name: X \n", "Error in private key conversion"},
        {"text after the last record", "trailing words\n", "Error in private key conversion"},
    };
    for (const auto& c : cases) {
        recode_fixture fx;
        fx.lock_list("ell_Keyfile.kyf", fx.private_list_text + c.tail, fx.k1);
        const auto before = fx.snapshot();
        stdout_capture out;
        EXPECT_FALSE(recode_secret_files(fx.k2, fx.k1)) << c.what;
        EXPECT_NE(out.text().find(c.message), std::string::npos) << c.what;
        EXPECT_EQ(fx.snapshot(), before) << c.what;
    }
}

// Each step of the preparation and each rename of the commit fails in turn.
TEST_F(Recode, EveryFailingStepLeavesEveryFileAsItWas)
{
    // Filled by a run that succeeds, so the loop below follows the steps the recoding really
    // reports and needs no list of its own.
    std::vector<std::string> steps;
    {
        recode_fixture fx;
        step_hook hook([&](const std::string& step) {
            // "renamed N" is reported once a rename is done and has nothing left to fail, so it is
            // left out. The space in the prefix matters: "rename 1" does not match it and is kept.
            if (step.rfind("renamed ", 0) != 0)
                steps.push_back(step);
            return recode_step_result::go_on;
        });
        ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1, {{"salt.txt", "new salt"}}));
    }
    // Guards against an empty or shortened list, with which the loop would pass without testing
    // much.
    ASSERT_GE(steps.size(), 20u);
    int renames = 0;
    for (const std::string& failing : steps) {
        // Adds 1 for a step that starts with "rename ".
        renames += failing.rfind("rename ", 0) == 0;
        recode_fixture fx;
        write_bytes(fx.dir.file("salt.txt"), "old salt");
        const auto before = fx.snapshot();
        // The result is fail and not halt: the run goes on, has to put the files back itself, and
        // no recovery is called before the comparison.
        step_hook hook([&](const std::string& step) {
            return step == failing ? recode_step_result::fail : recode_step_result::go_on;
        });
        EXPECT_FALSE(recode_secret_files(fx.k2, fx.k1, {{"salt.txt", "new salt"}})) << failing;
        EXPECT_EQ(fx.snapshot(), before) << failing;
    }
    EXPECT_EQ(renames, 6); // four lists, the MAC, the salt
}

// A commit cut short after its k-th rename (a crash) is finished at the next start.
TEST_F(Recode, InterruptedCommitIsFinishedByTheRecovery)
{
    // k = 0 stops at "rename 1", before a file has been replaced; k = 6 stops when the six renames
    // are done but the staging folder still stands. In each case the recovery goes forward to K2,
    // never back to K1.
    for (int k = 0; k <= 6; ++k) {
        recode_fixture fx;
        const std::string stop = k == 0 ? "rename 1" : "renamed " + std::to_string(k);
        {
            // The inner scope removes the hook before the recovery runs.
            step_hook hook([&](const std::string& step) {
                return step == stop ? recode_step_result::halt : recode_step_result::go_on;
            });
            EXPECT_FALSE(recode_secret_files(fx.k2, fx.k1, {{"salt.txt", "new salt"}}));
        }
        // A halt leaves the folder behind, as a crash would; without it the recovery would have
        // nothing to work from.
        EXPECT_TRUE(fx.has_staging_folder()) << k;
        EXPECT_TRUE(finish_interrupted_recoding()) << k;
        EXPECT_FALSE(fx.has_staging_folder()) << k;
        expect_all_under(fx, fx.k2, fx.k1);
        EXPECT_EQ(read_bytes(fx.dir.file("salt.txt")), "new salt") << k;
        // Twice does no harm.
        const auto after = fx.snapshot();
        // With the staging folder gone there is nothing left to finish, and that counts as
        // success.
        EXPECT_TRUE(finish_interrupted_recoding());
        EXPECT_EQ(fx.snapshot(), after);
    }
}

// A rename fails, and the run stops again while it puts the old files back:
// the recovery finishes putting them back.
TEST_F(Recode, InterruptedPuttingBackIsFinishedByTheRecovery)
{
    // The sixth rename fails, so five files have been replaced and five must be put back. Each k
    // stops at one of these five.
    for (int k = 1; k <= 5; ++k) {
        recode_fixture fx;
        write_bytes(fx.dir.file("salt.txt"), "old salt");
        const auto before = fx.snapshot();
        {
            step_hook hook([&](const std::string& step) {
                // The two answers play different parts: fail turns the commit around, and halt
                // then cuts the way back short.
                if (step == "rename 6")
                    return recode_step_result::fail;
                if (step == "put back " + std::to_string(k))
                    return recode_step_result::halt;
                return recode_step_result::go_on;
            });
            EXPECT_FALSE(recode_secret_files(fx.k2, fx.k1, {{"salt.txt", "new salt"}}));
        }
        EXPECT_TRUE(fx.has_staging_folder()) << k;
        EXPECT_TRUE(finish_interrupted_recoding()) << k;
        // Here the recovery must go back, not forward: a commit that had turned around ends with
        // the old files under K1 and the old salt.
        EXPECT_EQ(fx.snapshot(), before) << k;
    }
}

TEST_F(Recode, LeftoverPlaintextCopyIsRemoved)
{
    recode_fixture fx;
    // The "_o" file is not one of the lists or extra files, so its removal has to be checked by
    // itself.
    write_bytes(fx.dir.file("ell_Keyfile.kyf_o"), "a plaintext copy an older run left");
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1));
    EXPECT_FALSE(file_exists(fx.dir.file("ell_Keyfile.kyf_o")));
    // On a failure it stays, like every other file.
    recode_fixture fy;
    write_bytes(fy.dir.file("ell_Keyfile.kyf_o"), "a plaintext copy an older run left");
    // Failing at the second rename means that one file has already been replaced, so the run must
    // put it back and still leave the copy alone.
    step_hook hook([](const std::string& step) {
        return step == "rename 2" ? recode_step_result::fail : recode_step_result::go_on;
    });
    EXPECT_FALSE(recode_secret_files(fy.k2, fy.k1));
    EXPECT_TRUE(file_exists(fy.dir.file("ell_Keyfile.kyf_o")));
}

TEST_F(Recode, StagingFolderWithoutRecordIsRemoved)
{
    recode_fixture fx;
    // Taken before the staging folder is made, so equality at the end means that the folder is
    // gone with its contents.
    const auto before = fx.snapshot();
    const std::string staging = fx.dir.file("recode_staging.abc123");
    ASSERT_EQ(::mkdir(staging.c_str(), 0700), 0);
    // Neither file is called "commit". Without that record nothing in the secrets folder can have
    // been replaced yet, so the recovery may drop the folder and report success.
    write_bytes(staging + "/ell_Keyfile.kyf", "a half-done plaintext");
    write_bytes(staging + "/new.ell_knamfile.knf_c3", "a prepared file");
    EXPECT_TRUE(finish_interrupted_recoding());
    EXPECT_EQ(fx.snapshot(), before);
}

TEST_F(Recode, UnreadableRecordIsLeftForInspection)
{
    recode_fixture fx;
    const std::string staging = fx.dir.file("recode_staging.abc123");
    ASSERT_EQ(::mkdir(staging.c_str(), 0700), 0);
    // The record names a path that leads out of the secrets folder. The recovery must not act on
    // it and returns false.
    write_bytes(staging + "/commit", "recoding commit\nreplace ../../etc/passwd 1\nend\n");
    // Taken with the staging folder in place, unlike in the test before, so equality here means
    // that the folder and its record are still there.
    const auto before = fx.snapshot();
    EXPECT_FALSE(finish_interrupted_recoding());
    EXPECT_EQ(fx.snapshot(), before);
}

TEST_F(Recode, NoPlaintextOrStagingFolderAfterAnyRun)
{
    recode_fixture fx;
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1));
    for (const auto& [name, bytes] : fx.snapshot()) {
        // The length test comes first because substr with a start computed from a shorter name
        // would wrap around and throw. More than 3 characters is enough for both suffixes: a name
        // of 4 gives the starts 1 and 0.
        const bool at_rest = name.size() > 3 && (name.substr(name.size() - 3) == "_c3" ||
                                                 name.substr(name.size() - 4) == "_cph");
        // The prefix admits the domain list and also its ".mac" file. A plaintext list or a
        // staging folder would match none of the three conditions.
        EXPECT_TRUE(at_rest || name.rfind("ellipse_list.els", 0) == 0 || name == "e_ell_Keyfile.kyf_cph_seen")
            << name;
    }
    // The authenticated public key list is marked as having existed.
    EXPECT_TRUE(file_exists(fx.dir.file("e_ell_Keyfile.kyf_cph_seen")));
}

// ---- the domain list's MAC, one table ----

class RecodeMac : public Recode {
protected:
    // Replaces the global maintainer key with one whose secret scalar the test knows, so that
    // maintainer_signs can make signatures the recoding accepts. Both globals are saved first, as
    // the domain is changed too.
    void SetUp() override
    {
        saved_domain_.assign(stretch_domain);
        saved_key_.assign(&maint_pubkey);
        stretch_domain.set_stretchdom_253();
        d_.from_hex("2468ace013579bdf2468ace013579bdf2468ace013579bdf2468ace01357");
        // Starts as the domain's base point and is multiplied in place, so q ends up as the public
        // point that belongs to d_.
        ellpoint q = stretch_domain.d0;
        // The multiplication works on its own number, because d_ is needed again for signing.
        longnumber k(d_);
        ellpoint::kmult(q, k, stretch_domain, 0);
        maint_pubkey.set(q, stretch_domain.name, "master_01", "Program_Maintainer(test)");
    }
    // Other tests use the same globals, so the domain and the maintainer key are put back. The
    // domain list is emptied because the alarm test fills it.
    void TearDown() override
    {
        stretch_domain.assign(saved_domain_);
        maint_pubkey.assign(&saved_key_);
        domain_list.clear();
    }
    // Signs the file as it stands and writes the signature beside it as ".ecsm". Call it after the
    // list has its final content, since a later change would make the signature fail. It relies on
    // the domain and scalar that SetUp prepared.
    void maintainer_signs(const std::string& path)
    {
        longnumber r(8), s(8);
        wxString hash("sha2"), word("recode test");
        // A return value of 0 means that the signature was made.
        ASSERT_EQ(ell_sign(wxString(path), stretch_domain, d_, r, s, hash, false, true, &word), 0);
        write_bytes(path + ".ecsm", "Domnam: stretchdom_253\n r: " + hex(r) + "\n s: " + hex(s) +
                                        " \nHash: sha2 ");
    }

    // The secret scalar behind the test's maintainer key.
    longnumber d_{8};
    ellipdomain saved_domain_;
    ell_pubkey saved_key_;
};

TEST_F(RecodeMac, ValidMacGivesNewMac)
{
    recode_fixture fx;
    // An answer is ready although none should be needed: asked must stay 0, which shows that the
    // valid MAC settles the matter alone.
    alarm_answer answer(domain_alarm_minilist);
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1));
    EXPECT_EQ(alarm_answer::asked, 0);
    EXPECT_TRUE(fx.mac_verifies(fx.k2));
    EXPECT_FALSE(fx.mac_verifies(fx.k1));
}

TEST_F(RecodeMac, BadMacWithMaintainerSignatureGivesNewMac)
{
    recode_fixture fx;
    // The fixture's MAC was made over the earlier text, so it no longer fits this one.
    write_bytes(fx.list_path, "name: p256r1\n(a list the maintainer shipped)\nend_of_list\n");
    maintainer_signs(fx.list_path);
    // Confirms that the MAC really fails, so that the success below must come from the signature.
    ASSERT_FALSE(fx.mac_verifies(fx.k1));
    alarm_answer answer(domain_alarm_minilist);
    ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1));
    EXPECT_EQ(alarm_answer::asked, 0);
    EXPECT_TRUE(fx.mac_verifies(fx.k2));
}

TEST_F(RecodeMac, BothFailTheAlarmDecides)
{
    const struct {
        // What the person at the alarm chooses. Accepting gives a new MAC; closing the alarm has
        // the same effect as choosing the minilist.
        int answer;
        bool new_mac;
        bool minilist;
        const char* message;
    } rows[] = {
        {domain_alarm_accept, true, false, nullptr},
        {domain_alarm_check_all, false, false, "not implemented yet"},
        {domain_alarm_minilist, false, true, nullptr},
        {domain_alarm_closed, false, true, nullptr},
    };
    for (const auto& row : rows) {
        recode_fixture fx;
        // Changed without a new signature, so neither the MAC nor a maintainer signature can vouch
        // for it.
        write_bytes(fx.list_path, "name: p256r1\n(altered from outside)\nend_of_list\n");
        const std::string els = read_bytes(fx.list_path);
        const std::string mac = read_bytes(fx.list_path + ".mac");
        // One foreign domain is put into the list in memory. If it is still alone afterwards, the
        // list was not touched; the minilist would show two other entries.
        domain_list.clear();
        ellipdomain other;
        other.set_velmor_768_1();
        domain_list.add(&other, false);
        alarm_answer answer(row.answer);
        stdout_capture out;
        // The run reports success for each answer, since the alarm decides about the domain list
        // and not about the keys.
        ASSERT_TRUE(recode_secret_files(fx.k2, fx.k1)) << row.answer;
        const std::string printed = out.text();
        // Each row expects 1, so the count has to start again with each new alarm_answer.
        EXPECT_EQ(alarm_answer::asked, 1);
        EXPECT_EQ(read_bytes(fx.list_path), els);
        if (row.new_mac) {
            EXPECT_TRUE(fx.mac_verifies(fx.k2)) << row.answer;
        } else {
            // Without acceptance the old MAC file stays byte for byte and is not renewed under K2.
            EXPECT_EQ(read_bytes(fx.list_path + ".mac"), mac) << row.answer;
        }
        if (row.message) {
            EXPECT_NE(printed.find(row.message), std::string::npos) << row.answer;
        }
        if (row.minilist) {
            // The size is asserted first, because the two lines below index into the list.
            ASSERT_EQ(domain_list.count, 2u) << row.answer;
            EXPECT_EQ(domain_list.items[0]->name, cur_domain.name);
            EXPECT_EQ(domain_list.items[1]->name, stretch_domain.name);
        } else {
            EXPECT_EQ(domain_list.count, 1u) << row.answer;
        }
        // The lists are recoded whatever the answer.
        std::string text;
        EXPECT_TRUE(fx.read_list("ell_Keyfile.kyf", fx.k2, text));
    }
}

// The start-up reports a missing list; the recoding has nothing to renew.
TEST_F(RecodeMac, NoListIsNoFailureAndNoNews)
{
    recode_fixture fx;
    ::unlink(fx.list_path.c_str());
    ::unlink((fx.list_path + ".mac").c_str());
    stdout_capture out;
    EXPECT_TRUE(recode_secret_files(fx.k2, fx.k1));
    EXPECT_EQ(out.text().find("Ellipse list not found."), std::string::npos) << out.text();
    // No MAC may appear for a list that is not there.
    EXPECT_FALSE(file_exists(fx.list_path + ".mac"));
}

} // namespace
