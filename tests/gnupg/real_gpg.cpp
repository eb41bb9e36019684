/*
 * Gives tests disposable GnuPG homes and runs GnuPG in them. Once per test binary the environment
 * links the programs into a private folder, imports the stored keys into one home per flavour and
 * reads their fingerprints back from a listing. Before each test the fixture copies the flavour's
 * home and points PATH, GNUPGHOME and the program's global key state at it; afterwards the homes
 * it collected are dropped. The commands under test find GnuPG through those process-wide settings
 * alone, so two such tests cannot run at once in one process.
 */
#include "tests/gnupg/real_gpg.h"
#include "gnupg/gpg_keylist.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/globals.h"
#include "gnupg/gpg_status.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string bin_dir;
// The position is the test parameter: 0 selects the first entry, 1 the second. Homes and keys stay
// empty until the environment's SetUp fills them, so nothing may read them during static
// initialisation.
gpg_flavour flavours[2] = {{"gpg", false, "", {}, {}, {}, {}}, {"gpg2", true, "", {}, {}, {}, {}}};

// Swaps PATH for one scope and puts the earlier value back on every way out, including an early
// return or an exception.
struct path_guard {
    std::string old;
    explicit path_guard(const std::string& path)
    {
        const char* p = getenv("PATH");
        old = p ? p : "";
        setenv("PATH", path.c_str(), 1);
    }
    ~path_guard() { setenv("PATH", old.c_str(), 1); }
};

// Copies recursively into a folder that must already exist. copy_file throws when the target file
// is there, so the destination has to be empty.
void copy_home(const fs::path& from, const fs::path& to)
{
    for (const auto& entry : fs::directory_iterator(from)) {
        fs::path target = to / entry.path().filename();
        if (entry.is_directory()) {
            fs::create_directory(target);
            fs::permissions(target, fs::perms::owner_all);
            copy_home(entry.path(), target);
        } else if (entry.is_regular_file()) {
            // Sockets and lock files of the agent stay behind.
            std::string name = entry.path().filename().string();
            if (name.rfind(".#lk", 0) == 0 || (name.size() > 5 && name.substr(name.size() - 5) == ".lock"))
                continue;
            fs::copy_file(entry.path(), target);
        }
    }
}

// Points GNUPGHOME at the home and leaves it there; callers clear it when done. The result holds
// the standard output lines first and the error lines after them, so the last element is normally
// gpg's final message.
std::vector<wxString> run_in(const std::string& home, const std::string& word,
                             std::vector<wxString> args, const wxString& input, int* status)
{
    setenv("GNUPGHOME", home.c_str(), 1);
    gpg_argv argv{word};
    argv.insert(argv.end(), args.begin(), args.end());
    wxArrayString in, out, err;
    if (!input.empty())
        in.Add(input);
    gpg_run(argv, in, out, err, wxString(), 120000);
    // gpg_process describes the latest run, so it must be read before another gpg_run. A program
    // that did not exit by itself is reported as -1.
    if (status)
        *status = gpg_process.exited ? gpg_process.exit_status : -1;
    std::vector<wxString> lines(out.begin(), out.end());
    lines.insert(lines.end(), err.begin(), err.end());
    return lines;
}

// The primary key's fingerprint of the first key whose user id holds the text,
// from a colon listing.
wxString fpr_of(const std::vector<wxString>& listing, const wxString& uid_part)
{
    wxString key_fpr;
    bool in_primary = false;
    for (const wxString& line : listing) {
        std::vector<wxString> f = colon_fields(line);
        if (f[0] == "pub" || f[0] == "sec") {
            key_fpr.clear();
            in_primary = true;
        } else if (f[0] == "sub" || f[0] == "ssb") {
            in_primary = false;
        } else if (f[0] == "fpr" && in_primary && key_fpr.empty() && f.size() > 9) {
            key_fpr = f[9];
        } else if (f[0] == "uid" && f.size() > 9 && f[9].Contains(uid_part) && key_fpr.length() == 40) {
            return key_fpr;
        }
    }
    return wxString();
}

// The id is the last 16 digits of the fingerprint. A missing key records a test failure but still
// returns, so the setup runs on and reports other missing keys too.
test_key key_in(const std::vector<wxString>& listing, const wxString& uid_part, const wxString& passphrase)
{
    test_key k;
    k.fpr = fpr_of(listing, uid_part);
    k.id = k.fpr.Right(16);
    k.passphrase = passphrase;
    if (k.fpr.length() != 40)
        ADD_FAILURE() << "no fixture key for " << uid_part;
    return k;
}

// With no caching, each secret operation asks for the passphrase again; a cached one would let the
// wrong-passphrase tests succeed. Loopback lets gpg pass the passphrase on without a pinentry
// window.
void write_agent_conf(const std::string& home)
{
    std::ofstream conf(home + "/gpg-agent.conf");
    conf << "default-cache-ttl 0\nmax-cache-ttl 0\nallow-loopback-pinentry\n";
}

class real_gpg_environment : public ::testing::Environment {
public:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qgb.XXXXXX";
        bin_dir = mkdtemp(tmpl) ? tmpl : "";
        // This folder becomes the whole search path, so the names gpg and gpg2 reach exactly the
        // chosen programs, whatever the machine's own PATH would offer.
        symlink("/usr/bin/gpg1", (bin_dir + "/gpg").c_str());
        symlink("/usr/bin/gpg", (bin_dir + "/gpg2").c_str());
        symlink("/usr/bin/which", (bin_dir + "/which").c_str());
        path_guard path(bin_dir);
        // The keys were made once (tests/data/gnupg/make-keys.sh): importing
        // them does not depend on how busy the machine or the agent is.
        for (gpg_flavour& fl : flavours) {
            fl.home = make_gpg_home();
            const std::string name = fl.v2 ? "gnupg2" : "gnupg1";
            int status = -1;
            std::vector<wxString> said =
                run_in(fl.home, fl.word, {"--batch", "--import", fixture_file(name + "-secret.asc"),
                                          fixture_file(name + "-carol.asc")},
                       wxString(), &status);
            if (status != 0)
                ADD_FAILURE() << "importing the " << name << " keys failed: "
                              << (said.empty() ? std::string() : std::string(said.back().utf8_str()));
            std::vector<wxString> listing = run_in(
                fl.home, fl.word, {"--batch", "--with-colons", "--fixed-list-mode", "--fingerprint", "--list-keys"}, wxString(), nullptr);
            fl.alice = key_in(listing, "alice@example.org", "alice pass 1");
            fl.bob = key_in(listing, "bob@example.org", "bob pass 2");
            fl.mallory = key_in(listing, "Mallory ", "mallory pass 3");
            fl.carol = key_in(listing, "carol@example.org", "carol pass 4");
            // Own keys are trusted fully, as in a home where they were made.
            wxString trust;
            // Carol is left out because only her public key is imported. The trust lines reach gpg
            // through standard input, one per fingerprint.
            for (const test_key* k : {&fl.alice, &fl.bob, &fl.mallory})
                trust += k->fpr + ":6:\n";
            run_in(fl.home, fl.word, {"--batch", "--import-ownertrust"}, trust, nullptr);
        }
        unsetenv("GNUPGHOME");
    }
    void TearDown() override
    {
        path_guard path(bin_dir);
        for (gpg_flavour& fl : flavours)
            drop_gpg_home(fl.home);
        std::error_code ec;
        fs::remove_all(bin_dir, ec);
    }
};

} // namespace

std::string fixture_file(const std::string& name)
{
    return std::string(QUORVANT_TEST_DATA) + "/gnupg/" + name;
}

const std::string& real_gpg_bin()
{
    return bin_dir;
}

gpg_flavour& real_gpg_flavour(int i)
{
    return flavours[i];
}

// GoogleTest takes ownership of the environment and deletes it. Registration has to happen before
// the tests are started.
void register_real_gpg_environment()
{
    ::testing::AddGlobalTestEnvironment(new real_gpg_environment);
}

std::string make_gpg_home(const std::string& copy_of)
{
    // The path is kept short because the agent's sockets can lie inside the home, and the system
    // limits the length of a socket path.
    char tmpl[] = "/tmp/qgh.XXXXXX";
    std::string home = mkdtemp(tmpl) ? tmpl : "";
    chmod(home.c_str(), 0700);
    // Copying comes before the agent settings are written: the copied home brings its own
    // gpg-agent.conf, and copy_home would throw if that file already existed here.
    if (!copy_of.empty())
        copy_home(copy_of, home);
    write_agent_conf(home);
    return home;
}

void drop_gpg_home(const std::string& home)
{
    if (home.empty())
        return;
    // Stop the agent GnuPG 2 started for this home (a no-op where none runs).
    {
        const char* old = getenv("GNUPGHOME");
        // The value is copied because the setenv that follows may invalidate the pointer from
        // getenv.
        std::string saved = old ? old : "";
        setenv("GNUPGHOME", home.c_str(), 1);
        wxArrayString in, out, err;
        // gpgconf is called by its full path, since the test search path holds only gpg, gpg2 and
        // which. GNUPGHOME tells it which home's daemons to stop.
        gpg_run(gpg_argv{"/usr/bin/gpgconf", "--kill", "gpg-agent"}, in, out, err, wxString());
        gpg_run(gpg_argv{"/usr/bin/gpgconf", "--kill", "dirmngr"}, in, out, err, wxString());
        if (old)
            setenv("GNUPGHOME", saved.c_str(), 1);
        else
            unsetenv("GNUPGHOME");
    }
    // A daemon on its way out may still touch the folder.
    std::error_code ec;
    // At most 20 rounds with a 20 ms pause each, so a folder that cannot be removed delays the run
    // by about 0.4 seconds and is then left behind.
    for (int i = 0; i < 20 && fs::exists(home, ec); ++i) {
        fs::remove_all(home, ec);
        if (fs::exists(home, ec))
            usleep(20000);
    }
}

void real_gpg::SetUp()
{
    const char* p = getenv("PATH");
    old_path_ = p ? p : "";
    setenv("PATH", real_gpg_bin().c_str(), 1);
    home_ = make_gpg_home(f().home);
    homes_.push_back(home_);
    setenv("GNUPGHOME", home_.c_str(), 1);
    gpg_prefix = f().word + " ";
    // The key lists and selections are globals that outlive a test, so they are emptied lest an
    // earlier test's keys be found here.
    priv_keyids.Clear(), priv_uids.Clear(), priv_algos.Clear(), priv_keylens.Clear();
    priv_keylines.Clear(), priv_fprs.Clear();
    pub_keyids.Clear(), pub_uids.Clear(), pub_algos.Clear(), pub_keylens.Clear(), pub_keylines.Clear();
    sel_priv_index = sel_pub_index = 0;
    sel_priv_keyid.clear(), sel_pub_keyid.clear();
    asker_.emplace();
    asker_->passphrase_by(
        [this](const wxString& prompt, const wxString&) {
            // The flag is read at each request, so a test can turn to wrong answers halfway. A
            // prompt naming none of the other keys' ids gets alice's passphrase.
            ++asked_;
            if (wrong_passphrase_)
                return wxString("not the passphrase");
            wxString passphrase = f().alice.passphrase;
            for (const test_key* k : {&f().bob, &f().mallory, &f().carol})
                if (prompt.Contains(k->id))
                    passphrase = k->passphrase;
            return passphrase;
        },
        gpg_passphrase_caption(), scripted_asker::maybe);
}

void real_gpg::TearDown()
{
    asker_.reset();
    for (const std::string& h : homes_)
        drop_gpg_home(h);
    unsetenv("GNUPGHOME");
    setenv("PATH", old_path_.c_str(), 1);
    gpg_prefix = "none ";
}

std::string real_gpg::switch_to_new_home(const std::string& copy_of)
{
    // The previous home stays in homes_ and is removed in TearDown. The global key lists still
    // describe it until the next listing or key command refreshes them.
    home_ = make_gpg_home(copy_of);
    homes_.push_back(home_);
    setenv("GNUPGHOME", home_.c_str(), 1);
    return home_;
}

std::vector<wxString> real_gpg::run(std::vector<wxString> args, int* status)
{
    return run_in(home_, f().word, std::move(args), wxString(), status);
}
