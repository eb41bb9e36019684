// The start-up's plain steps: the folders, the domain list and the pool
// around the login, headless in a temporary HOME and working folder.
#include "app/startup_steps.h"
#include "bignum/globals.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/question.h"
#include "ecc/keys/current_objects.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/globals.h"
#include "filecipher/globals.h"
#include "hashing/globals.h"
#include "hashing/mac_file.h"
#include "session/domain_alarm.h"
#include "session/globals.h"
#include "tests/session/alarm_answer.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// These tests run the start-up's steps one at a time: finding the two folders, setting the curves
// and the placeholder word, loading the domain list, and storing the random pool around a login.
// The steps pass their results on through process-wide values such as secrets_dir, key_tray_dir,
// domain_list and stretch_domain, so the fixtures set these before a test and put the folder and
// curve values back after it. Questions to the user are answered by scripted_asker and
// alarm_answer, and printed messages are caught with stdout_capture and compared. The last test
// swaps the hash function that primes a pool.
const wxString tray_question = "key_tray folder not found, select alternative!";

// A path that cannot be read gives 0, so a missing folder fails a check for 0700 instead of
// passing unnoticed. The mask removes the file type bits and leaves the permissions.
mode_t mode_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Makes every prefix that ends before a slash, then the whole path: "/a/b" gives "/a" and then
// "/a/b". Results of mkdir are ignored, so folders that exist already do no harm.
void make_dirs(const std::string& path)
{
    for (size_t s = path.find('/', 1);; s = path.find('/', s + 1)) {
        mkdir(path.substr(0, s).c_str(), 0700);
        // The exit must come before the loop's step: npos + 1 wraps to 0, and the search would
        // start again at the front of the path.
        if (s == std::string::npos)
            break;
    }
}

// A working folder and HOME of the test's own; the folder values restored after.
class Folders : public ::testing::Test {
protected:
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        // An unset HOME and an empty one are different states, so had_home_ is kept beside the
        // text for TearDown to restore the right one.
        const char* h = std::getenv("HOME");
        had_home_ = h != nullptr;
        if (h)
            home_ = h;
        // The start values of the folders are relative names, so the working folder decides what
        // the local search can find. Here it is an empty folder of the test.
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        home = dir_.file("home");
        mkdir(home.c_str(), 0700);
        setenv("HOME", home.c_str(), 1);
        reset();
    }
    void TearDown() override
    {
        reset();
        if (had_home_)
            setenv("HOME", home_.c_str(), 1);
        else
            unsetenv("HOME");
        ASSERT_EQ(chdir(cwd_.c_str()), 0);
    }
    // Gives find_folders its starting point again. A run leaves absolute paths in these values, so
    // tests that loop over several cases call this before each one.
    static void reset()
    {
        secrets_dir = "x_secrets";
        key_tray_dir = "key_tray/";
        local_mode = 1;
    }
    // The printed text is the return value and the result of find_folders comes back through ok,
    // so one call lets a test check both. Each call has its own capture and sees only its own
    // messages.
    std::string run(bool& ok)
    {
        stdout_capture out;
        ok = find_folders();
        return out.text();
    }

    temp_dir dir_;
    std::string home;

private:
    std::string cwd_, home_;
    bool had_home_ = false;
};

TEST_F(Folders, LocalFlagKeepsTheRelativeFoldersAndNeverReadsHome)
{
    make_dirs(dir_.file("x_secrets"));
    // The marker file is empty: its presence is enough to select local mode.
    write_bytes(dir_.file("x_secrets/local.flg"), "");
    // Without the marker an unset HOME is fatal, as the next test shows. Success here therefore
    // proves that local mode gets by without it.
    unsetenv("HOME");
    bool ok = false;
    EXPECT_EQ(run(ok), "Local secrets subfolder found in: x_secrets");
    EXPECT_TRUE(ok);
    EXPECT_EQ(secrets_dir, "x_secrets");
    EXPECT_EQ(key_tray_dir, "key_tray/");
    EXPECT_EQ(local_mode, 1);
}

// The working folder holds no marker file, so local_mode drops from 1 to 0 and HOME is needed.
TEST_F(Folders, NoHomeOutsideLocalModeIsFatal)
{
    unsetenv("HOME");
    bool ok = true;
    EXPECT_EQ(run(ok), "Could not find HOME env-Variable in Linux!\nFatal aborting.");
    EXPECT_FALSE(ok);
    EXPECT_EQ(local_mode, 0);
}

TEST_F(Folders, TheTwoCandidatesAreLookedUpApart)
{
    // Each folder may be in the new or the old place, whatever the other one does. Only a key tray
    // in the old place is reported; a secrets folder there, as in the second row, is accepted
    // silently.
    const struct {
        const char* secrets;
        const char* tray;
        const char* messages;
    } rows[] = {
        {"/.config/quorvant/x_secrets", "/.quorvant/key_tray/", "old location!\nkey_tray found in:\n<home>/.quorvant/key_tray/"},
        {"/.quorvant/x_secrets", "/.config/quorvant/key_tray/", ""},
        {"/.config/quorvant/x_secrets", "/.config/quorvant/key_tray/", ""},
    };
    for (const auto& row : rows) {
        reset();
        // Both trees go before each row, otherwise a folder of the previous row could be found
        // first and hide a failed lookup.
        run_command("rm -rf '" + home + "/.config' '" + home + "/.quorvant'");
        make_dirs(home + row.secrets);
        make_dirs(home + row.tray);
        scripted_asker user; // nothing to ask
        bool ok = false;
        std::string expected = row.messages;
        // The guard is needed because find gives npos on an empty text, and replace throws for
        // such a position. The 6 is the length of "<home>".
        if (!expected.empty())
            expected.replace(expected.find("<home>"), 6, home);
        EXPECT_EQ(run(ok), expected) << row.secrets;
        EXPECT_TRUE(ok);
        // The secrets folder is kept without a closing slash and the key tray with one. Code that
        // joins file names to them depends on this difference.
        EXPECT_EQ(secrets_dir, home + row.secrets);
        EXPECT_EQ(key_tray_dir, home + row.tray);
    }
}

TEST_F(Folders, AMissingSecretsFolderIsCreatedPrivateWithItsParents)
{
    make_dirs(home + "/.config/quorvant/key_tray");
    chmod((home + "/.config/quorvant").c_str(), 0755);
    // The folders are removed from the inside out, since rmdir takes only empty ones. Afterwards
    // .config is gone, so the step has to make both parents as well as x_secrets.
    rmdir((home + "/.config/quorvant/key_tray").c_str());
    rmdir((home + "/.config/quorvant").c_str());
    rmdir((home + "/.config").c_str());
    // A key tray in the old place is already there, so the single yes below is used for the
    // secrets folder.
    make_dirs(home + "/.quorvant/key_tray");
    scripted_asker user;
    user.yes();
    // Under this mask a folder requested with mode 0777 would come out as 0755. Finding 0700 on
    // all three levels shows that the private mode does not come from the mask.
    umask(022);
    bool ok = false;
    run(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(secrets_dir, home + "/.config/quorvant/x_secrets");
    EXPECT_EQ(mode_of(home + "/.config/quorvant/x_secrets"), 0700u);
    EXPECT_EQ(mode_of(home + "/.config/quorvant"), 0700u);
    EXPECT_EQ(mode_of(home + "/.config"), 0700u);
}

// One refusal ends the search with a failure. The key tray is treated differently: there a no
// leads on to a folder chooser.
TEST_F(Folders, DecliningTheSecretsFolderIsFatal)
{
    scripted_asker user;
    user.no();
    bool ok = true;
    EXPECT_EQ(run(ok), "Well then \nI'll have to give up....Cannot find x_secrets folder\nFatal->aborting");
    EXPECT_FALSE(ok);
    EXPECT_FALSE(file_exists(home + "/.config/quorvant/x_secrets"));
}

TEST_F(Folders, NoKeyTrayIsOfferedBesideTheSecretsFolder)
{
    // The new tray has to land next to the secrets folder that was found, also when that is the
    // old place. A fixed default path would fail the second round.
    for (const char* parent : {"/.config/quorvant", "/.quorvant"}) {
        reset();
        run_command("rm -rf '" + home + "/.config' '" + home + "/.quorvant'");
        make_dirs(home + parent + "/x_secrets");
        const std::string tray = home + parent + "/key_tray/";
        scripted_asker user; // no folder chooser
        user.yes("Standard key_tray folder is absent:\n" + tray + "\nShould empty version be created?");
        bool ok = false;
        EXPECT_EQ(run(ok), "") << parent;
        EXPECT_TRUE(ok);
        EXPECT_EQ(key_tray_dir, tray);
        EXPECT_EQ(mode_of(home + parent + "/key_tray"), 0700u);
        // One question in total: agreeing to the empty folder must not be followed by the chooser.
        EXPECT_EQ(user.asked().size(), 1u);
    }
}

TEST_F(Folders, AKeyTrayThatCannotBeMadeGoesToTheChooser)
{
    make_dirs(home + "/.config/quorvant/x_secrets");
    // A plain file under the folder's name makes mkdir fail for every user, while missing write
    // permission would not stop root.
    write_bytes(home + "/.config/quorvant/key_tray", "a file in the way");
    scripted_asker user;
    // The chosen path has no closing slash; key_tray_dir must end up with one, so "/tmp/kt"
    // becomes "/tmp/kt/".
    user.yes().folder("/tmp/kt", tray_question);
    bool ok = false;
    EXPECT_EQ(run(ok), "could not create the key_tray folder:\n" + home +
                           "/.config/quorvant/key_tray/Warning!\nstandard key_tray folder not found");
    EXPECT_TRUE(ok);
    EXPECT_EQ(key_tray_dir, "/tmp/kt/");
}

TEST_F(Folders, DecliningTheKeyTrayGoesToTheChooser)
{
    const std::string lead = "Warning!\nstandard key_tray folder not found";
    // The empty text is a chooser that was left without a choice. It ends the start-up, while a
    // chosen folder lets it go on after the same warning.
    for (const char* chosen : {"/tmp/kt", ""}) {
        reset();
        scripted_asker user;
        user.no().folder(chosen, tray_question);
        // In the second round this folder exists already, which make_dirs tolerates. The key tray
        // is still missing then, because the refusal created nothing.
        make_dirs(home + "/.config/quorvant/x_secrets");
        bool ok = false;
        const std::string said = run(ok);
        // Both scripted answers must have been used: the no to the empty folder and then the
        // chooser's.
        EXPECT_EQ(user.unused(), 0u);
        if (*chosen) {
            EXPECT_EQ(said, lead);
            EXPECT_TRUE(ok);
            EXPECT_EQ(key_tray_dir, "/tmp/kt/");
        } else {
            EXPECT_EQ(said, lead + "Aborting");
            EXPECT_FALSE(ok);
        }
    }
}

// This holds as long as no earlier test in the process touches these values. The Folders tests
// change only folder values, so a test that loads domains or sets curves belongs below this one.
TEST(ProcessWide, InitialValuesBeforeTheStartUp)
{
    // What the frame finds before its constructor (nothing above ran it).
    EXPECT_EQ(cur_domain.name, "p256r1");
    EXPECT_EQ(domain_list.count, 0u);
    EXPECT_EQ(default_hash_index, -1);
    EXPECT_EQ(last_doc_dir, "");
    EXPECT_EQ(default_pubkey_name, "");
    EXPECT_EQ(default_privkey_name, "");
}

TEST(ProcessWide, PlaceholderAndStretchDomain)
{
    // The call below replaces stretch_domain for the whole process, so a copy is kept and assigned
    // back at the end.
    ellipdomain saved;
    saved.assign(stretch_domain);
    EXPECT_EQ(stretch_domain.name, "p256r1");
    longnumber scratch(8), key(8);
    set_placeholder_and_curves(scratch, key);
    EXPECT_EQ(stretch_domain.name, "stretchdom_253");
    // Both numbers handed in, the scratch one and the key, must come back holding the placeholder
    // word.
    longnumber word(8);
    word.from_text(placeholder_passphrase_word);
    EXPECT_EQ(key.compare(word), 0);
    EXPECT_EQ(scratch.compare(word), 0);
    EXPECT_EQ(maint_pubkey.domname, "stretchdom_253");
    stretch_domain.assign(saved);
}

// ---- the curve-domain list ----


std::string hex(longnumber v)
{
    wxString out;
    v.to_hex(out, 0);
    return out.ToStdString();
}

// Loads a real list file in a folder of the test. The maintainer's public key is replaced by one
// whose secret half, d_, the fixture knows, so the tests can produce signatures that
// load_domain_list accepts. All replaced globals are put back in TearDown.
class DomainList : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_dir_ = secrets_dir;
        secrets_dir = dir_.path();
        saved_domain_.assign(stretch_domain);
        saved_key_.assign(&maint_pubkey);
        stretch_domain.set_stretchdom_253();
        // A maintainer of the test's own signs the list.
        d_.from_hex("2468ace013579bdf2468ace013579bdf2468ace013579bdf2468ace01357");
        // The public point is the base point d0 multiplied by the secret number. q starts as a
        // copy of d0 and k as a copy of d_, so the curve and the signing key stay as they are.
        ellpoint q = stretch_domain.d0;
        longnumber k(d_);
        ellpoint::kmult(q, k, stretch_domain, 0);
        maint_pubkey.set(q, stretch_domain.name, "master_01", "Program_Maintainer(test)");
        key.from_hex("0123456789abcdef00112233445566778899aabbccddeeff0123456789abcdef");
        other_key.from_hex("fedcba9876543210ffeeddccbbaa99887766554433221100fedcba9876543210");
        list = dir_.file("ellipse_list.els");
        // A list of three domains the maintainer ships.
        domainlist shipped;
        ellipdomain a, b;
        a.set_velmor_768_1();
        b.set_stretchdom_1024();
        shipped.add(&cur_domain, false);
        shipped.add(&a, false);
        shipped.add(&b, false);
        ASSERT_EQ(shipped.write_list(list), 1);
        // The shared list starts empty, so names() shows only what a load has put there.
        domain_list.clear();
    }
    void TearDown() override
    {
        domain_list.clear();
        stretch_domain.assign(saved_domain_);
        maint_pubkey.assign(&saved_key_);
        secrets_dir = saved_dir_;
    }
    // Signs the list as it is on disk at this moment and writes the result beside it as .ecsm. A
    // test that changes the list has to do so before this call, or the signature no longer fits.
    void maintainer_signs()
    {
        longnumber r(8), s(8);
        wxString hash("sha2"), word("start-up test");
        ASSERT_EQ(ell_sign(wxString(list), stretch_domain, d_, r, s, hash, false, true, &word), 0);
        // The domain name written here must be that of stretch_domain, set in SetUp, and the hash
        // name must be the one given to ell_sign.
        write_bytes(list + ".ecsm",
                    "Domnam: stretchdom_253\n r: " + hex(r) + "\n s: " + hex(s) + " \nHash: sha2 ");
    }
    // The hash and cipher names have to match those load_domain_list uses, because the tests check
    // MACs in both directions: some written here and read by the load, others written by the load
    // and read here.
    bool mac_verifies(const longnumber& k)
    {
        wxString mac = list + ".mac";
        return check_mac_file(k, list, mac, "sha4", "Uqvjhc_j8", true);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (uint32_t i = 0; i < domain_list.count; ++i)
            n.push_back(domain_list.items[i]->name.ToStdString());
        return n;
    }
    // Plays one program start. The list is cleared first, so domains of an earlier load cannot
    // pass for newly read ones.
    std::string load()
    {
        domain_list.clear();
        stdout_capture out;
        load_domain_list(key);
        return out.text();
    }

    temp_dir dir_;
    // Loads run under key. other_key serves for MACs that must not verify.
    longnumber key{8}, other_key{8};
    std::string list;
    // Compared with names() as a whole, so the order of the entries counts too.
    const std::vector<std::string> shipped_names{"p256r1", "velmor_768_1", "stretchdom_1024"};

private:
    wxString saved_dir_;
    longnumber d_{8};
    ellipdomain saved_domain_;
    ell_pubkey saved_key_;
};

// There is no signature file here, so the MAC alone must carry the load, without a question to the
// user.
TEST_F(DomainList, AGoodMacReadsTheList)
{
    ASSERT_TRUE(write_mac_file(key, list, "sha4", "Uqvjhc_j8"));
    alarm_answer answer(domain_alarm_minilist);
    load();
    EXPECT_EQ(alarm_answer::asked, 0);
    EXPECT_EQ(names(), shipped_names);
}

TEST_F(DomainList, TheMaintainerSignatureWritesAMacAndTheNextStartReadsByIt)
{
    maintainer_signs();
    alarm_answer answer(domain_alarm_minilist);
    load();
    EXPECT_EQ(alarm_answer::asked, 0);
    EXPECT_EQ(names(), shipped_names);
    EXPECT_TRUE(mac_verifies(key));
    // Without this check, a MAC that ignored its key would pass the test.
    EXPECT_FALSE(mac_verifies(other_key));
    // The next start: without the signature the MAC alone vouches for it.
    ASSERT_EQ(unlink((list + ".ecsm").c_str()), 0);
    load();
    EXPECT_EQ(alarm_answer::asked, 0);
    EXPECT_EQ(names(), shipped_names);
}

TEST_F(DomainList, WhenBothFailTheAlarmDecides)
{
    // There is no signature, and the MAC is made under the wrong key, so each row gets the
    // question once. Only a plain accept writes a new MAC. The last two answers leave the file
    // unread and give built-in domains: three for the short list, two when the window is just
    // closed.
    const struct {
        int answer;
        std::vector<std::string> names;
        bool new_mac;
        const char* message;
    } rows[] = {
        {domain_alarm_accept, shipped_names, true, "ellipse list file read properly"},
        // Nothing was checked: read for this session, no MAC vouches for it.
        {domain_alarm_check_all, shipped_names, false,
         "not implemented yet,\nwould take excessively long.\nwill accept, please check manually!ellipse list file read properly"},
        {domain_alarm_minilist, {"p256r1", "stretchdom_253", "stretchdom_1024"}, false, ""},
        {domain_alarm_closed, {"p256r1", "stretchdom_253"}, false, ""},
    };
    for (const auto& row : rows) {
        // A MAC under another key: it does not verify.
        ASSERT_TRUE(write_mac_file(other_key, list, "sha4", "Uqvjhc_j8"));
        const std::string els = read_bytes(list), mac = read_bytes(list + ".mac");
        alarm_answer answer(row.answer);
        EXPECT_EQ(load(), row.message) << row.answer;
        EXPECT_EQ(alarm_answer::asked, 1);
        EXPECT_EQ(names(), row.names) << row.answer;
        EXPECT_EQ(mac_verifies(key), row.new_mac) << row.answer;
        // Whatever the answer, the list file itself stays byte for byte the same; only its MAC may
        // be rewritten.
        EXPECT_EQ(read_bytes(list), els);
        if (!row.new_mac) {
            EXPECT_EQ(read_bytes(list + ".mac"), mac) << row.answer;
        }
    }
}

// An installation that never made a list (every login until the domain
// editor saves one): the session works on the built-in domains (the first
// key pair's "velmor_768_1" among them) without a word; no list or MAC file
// is written. A list whose MAC or maintainer signature stands without it
// has gone missing: that is said, and the built-in domains serve.
TEST_F(DomainList, NoListGivesTheBuiltInsForTheSession)
{
    ASSERT_EQ(unlink(list.c_str()), 0);
    // The result is not checked, since SetUp writes no MAC file and there may be nothing to
    // remove.
    unlink((list + ".mac").c_str());
    const std::string mac = "left behind";
    const struct {
        const char* left; // the file of the list still there, if any
        const char* message;
    } rows[] = {{nullptr, ""}, {".mac", "Ellipse list not found."}, {".ecsm", "Ellipse list not found."}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.left ? row.left : "none");
        if (row.left)
            write_bytes(list + row.left, mac);
        // An answer is ready, but it must stay unused: a missing list raises no question, even
        // when a MAC or signature is left behind.
        alarm_answer answer(domain_alarm_accept);
        EXPECT_EQ(load(), row.message);
        EXPECT_EQ(names(), (std::vector<std::string>{"p256r1", "stretchdom_253", "velmor_768_1", "stretchdom_1024"}));
        EXPECT_EQ(alarm_answer::asked, 0);
        EXPECT_FALSE(file_exists(list));
        // The leftover goes before the next check, so that a .mac file found there could only have
        // been written by the load.
        if (row.left)
            unlink((list + row.left).c_str());
        EXPECT_FALSE(file_exists(list + ".mac"));
    }
}

// ---- the pool around the login ----

class PoolFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_dir_ = secrets_dir;
        secrets_dir = dir_.path();
        pool = dir_.file("randpool.rnpl");
        verified.from_hex("11223344556677889900aabbccddeeff11223344556677889900aabbccddeeff");
        session.from_hex("99887766554433221100ffeeddccbbaa99887766554433221100ffeeddccbbaa");
        // The pool must hold random material before a test can save it.
        ASSERT_EQ(random_pool.prime_from_kernel_if_needed(), 1);
    }
    void TearDown() override { secrets_dir = saved_dir_; }
    // Whether the file reads under key (a pool of its own reads it). The file
// carries no check value: any key "reads" it, so this shows only its form.
    bool reads_under(const longnumber& key)
    {
        stdout_capture quiet;
        // A separate pool does the reading, so the shared random_pool is not replaced by the
        // file's contents.
        randpool probe;
        return probe.load(pool, key) == 1;
    }

    temp_dir dir_;
    std::string pool;
    longnumber verified{8}, session{8};

private:
    wxString saved_dir_;
};

TEST_F(PoolFile, AfterALoginTheFileMovesFromTheVerifiedKeyToTheSessionKey)
{
    ASSERT_TRUE(random_pool.save(pool, verified));
    const std::string before = read_bytes(pool);
    ASSERT_TRUE(settle_pool_after_login(true, verified, session));
    // The changed bytes are the real evidence that the file was written again, because reads_under
    // accepts any key.
    EXPECT_NE(read_bytes(pool), before);
    EXPECT_TRUE(reads_under(session));
}

// Starts once with no file and once with text that is no pool. Neither may fail the login: each
// time a well-formed file must be there afterwards.
TEST_F(PoolFile, AMissingOrUnreadableFileIsPrimedAndStoredUnderTheSessionKey)
{
    ASSERT_TRUE(settle_pool_after_login(true, verified, session));
    EXPECT_TRUE(reads_under(session));
    write_bytes(pool, "not a pool file");
    ASSERT_TRUE(settle_pool_after_login(true, verified, session));
    EXPECT_TRUE(reads_under(session));
}

TEST_F(PoolFile, TheFirstRunStoresUnderTheNewKey)
{
    ASSERT_TRUE(settle_pool_after_login(false, verified, session));
    EXPECT_TRUE(reads_under(session));
}

TEST_F(PoolFile, ShutdownSavesOnlyWhileLoggedIn)
{
    // Logged out, the call must not even create the file. The save that follows shows that only
    // the flag made the difference.
    save_pool_at_shutdown(false, session);
    EXPECT_FALSE(file_exists(pool));
    save_pool_at_shutdown(true, session);
    EXPECT_TRUE(reads_under(session));
}

} // namespace

namespace {

int hashed = 0;
bool counting_hash(const wxString& file, longnumber& digest)
{
    ++hashed;
    // The digest is made from the file's name, not its contents; the test needs only a success and
    // a call count.
    digest.from_text("a digest of " + file);
    return true;
}
bool failing_hash(const wxString&, longnumber&)
{
    return false;
}

TEST(PrimingHash, TheInstalledHashDigestsThePickedFile)
{
    temp_dir dir;
    const std::string file = dir.file("picked.bin");
    // With the block length of 2011 given below, 3000 bytes make one full block and a rest of 989.
    write_bytes(file, std::string(3000, 'q'));
    write_bytes(dir.file("empty.bin"), "");
    randpool pool;
    stdout_capture out;
    set_priming_hash(&counting_hash);
    EXPECT_EQ(pool.prime_from(file, "typed"), 1);
    EXPECT_EQ(hashed, 1);
    EXPECT_EQ(pool.prime_from(dir.file("empty.bin"), "typed"), 0);
    EXPECT_EQ(hashed, 1); // an empty file is refused before hashing
    set_priming_hash(&failing_hash);
    EXPECT_EQ(pool.prime_from(file, "typed"), 0);
    install_priming_hash(); // the program's: "Tolvas_lb", block length 2011
    EXPECT_EQ(pool.prime_from(file, "typed"), 1);
    // The hash is set for the whole process, so it is taken out again at the end.
    set_priming_hash(nullptr);
    const std::string said = out.text();
    EXPECT_NE(said.find("file is empty, it cannot prime the pool:"), std::string::npos);
    EXPECT_NE(said.find("could not read file for priming:"), std::string::npos);
}

} // namespace
