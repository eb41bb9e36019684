#include "tests/gnupg/real_gpg.h"
#include "gnupg/gpg_keylist.h"
#include "gnupg/gpg_runner.h"
#include "gnupg/gpg_state.h"
#include "gnupg/gpg_status.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string bin_dir;
gpg_flavour flavours[2] = {{"gpg", false, "", {}, {}, {}, {}}, {"gpg2", true, "", {}, {}, {}, {}}};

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
    if (status)
        *status = gpg_process.exited ? gpg_process.exit_status : -1;
    std::vector<wxString> lines(out.begin(), out.end());
    lines.insert(lines.end(), err.begin(), err.end());
    return lines;
}

wxString created_fpr(const std::vector<wxString>& lines)
{
    gpg_status st;
    for (const wxString& l : lines)
        if (parse_status_line(l, st) && st.keyword == "KEY_CREATED")
            return st.arg(1);
    return wxString();
}

// Makes a key in the home; GnuPG 2 with --quick-gen-key, GnuPG 1 from a
// parameter block. The passphrase goes through standard input only.
test_key make_test_key(const gpg_flavour& fl, const std::string& home, const wxString& uid,
                       const wxString& passphrase, bool rsa_main)
{
    test_key k;
    k.passphrase = passphrase;
    std::vector<wxString> lines;
    if (fl.v2) {
        std::vector<wxString> common = {"--batch", "--pinentry-mode", "loopback", "--passphrase-fd",
                                        "0", "--status-fd", "1"};
        std::vector<wxString> gen = common;
        if (rsa_main)
            gen.insert(gen.end(), {"--quick-gen-key", uid, "rsa2048", "sign,cert", "never"});
        else
            gen.insert(gen.end(), {"--quick-gen-key", uid, "future-default", "default", "never"});
        lines = run_in(home, fl.word, gen, passphrase + "\n", nullptr);
        k.fpr = created_fpr(lines);
        if (rsa_main && !k.fpr.empty()) {
            std::vector<wxString> add = common;
            add.insert(add.end(), {"--quick-add-key", k.fpr, "rsa2048", "encr", "never"});
            run_in(home, fl.word, add, passphrase + "\n", nullptr);
        }
    } else {
        wxString block = wxString("Key-Type: RSA\nKey-Length: ") + (rsa_main ? "2048" : "1024") +
                         "\nName-Real: " + uid + "\nPassphrase: " + passphrase +
                         "\nExpire-Date: 0\n%commit\n";
        lines = run_in(home, fl.word, {"--batch", "--status-fd", "1", "--gen-key"}, block, nullptr);
        k.fpr = created_fpr(lines);
    }
    k.id = k.fpr.Right(16);
    if (k.fpr.length() != 40)
        ADD_FAILURE() << "key generation failed for " << uid << ": "
                      << (lines.empty() ? std::string() : std::string(lines.back().utf8_str()));
    return k;
}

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
        symlink("/usr/bin/gpg1", (bin_dir + "/gpg").c_str());
        symlink("/usr/bin/gpg", (bin_dir + "/gpg2").c_str());
        symlink("/usr/bin/which", (bin_dir + "/which").c_str());
        path_guard path(bin_dir);
        for (gpg_flavour& fl : flavours) {
            fl.home = make_gpg_home();
            fl.alice = make_test_key(fl, fl.home, "Alice Test <alice@example.org>", "alice pass 1", true);
            fl.bob = make_test_key(fl, fl.home, "Bob Test <bob@example.org>", "bob pass 2", false);
            fl.mallory = make_test_key(fl, fl.home, "Mallory [GNUPG:] GOODSIG " + fl.alice.id + " Alice Test",
                                       "mallory pass 3", false);
            std::string side = make_gpg_home();
            fl.carol = make_test_key(fl, side, "Carol Test <carol@example.org>", "carol pass 4", false);
            std::string exported = side + "/carol.asc";
            run_in(side, fl.word, {"--batch", "--yes", "-a", "--output", exported, "--export", fl.carol.fpr},
                   wxString(), nullptr);
            run_in(fl.home, fl.word, {"--batch", "--import", exported}, wxString(), nullptr);
            drop_gpg_home(side);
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

const std::string& real_gpg_bin()
{
    return bin_dir;
}

gpg_flavour& real_gpg_flavour(int i)
{
    return flavours[i];
}

void register_real_gpg_environment()
{
    ::testing::AddGlobalTestEnvironment(new real_gpg_environment);
}

std::string make_gpg_home(const std::string& copy_of)
{
    char tmpl[] = "/tmp/qgh.XXXXXX";
    std::string home = mkdtemp(tmpl) ? tmpl : "";
    chmod(home.c_str(), 0700);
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
        std::string saved = old ? old : "";
        setenv("GNUPGHOME", home.c_str(), 1);
        wxArrayString in, out, err;
        gpg_run(gpg_argv{"/usr/bin/gpgconf", "--kill", "gpg-agent"}, in, out, err, wxString());
        gpg_run(gpg_argv{"/usr/bin/gpgconf", "--kill", "dirmngr"}, in, out, err, wxString());
        if (old)
            setenv("GNUPGHOME", saved.c_str(), 1);
        else
            unsetenv("GNUPGHOME");
    }
    // A daemon on its way out may still touch the folder.
    std::error_code ec;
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
    priv_keyids.Clear(), priv_uids.Clear(), priv_algos.Clear(), priv_keylens.Clear();
    priv_keylines.Clear(), priv_fprs.Clear();
    pub_keyids.Clear(), pub_uids.Clear(), pub_algos.Clear(), pub_keylens.Clear(), pub_keylines.Clear();
    sel_priv_index = sel_pub_index = 0;
    sel_priv_keyid.clear(), sel_pub_keyid.clear();
    set_gpg_passphrase_source([this](const wxString& prompt, wxString& passphrase) {
        ++asked_;
        if (wrong_passphrase_) {
            passphrase = "not the passphrase";
            return;
        }
        passphrase = f().alice.passphrase;
        for (const test_key* k : {&f().bob, &f().mallory, &f().carol})
            if (prompt.Contains(k->id))
                passphrase = k->passphrase;
    });
}

void real_gpg::TearDown()
{
    set_gpg_passphrase_source(nullptr);
    for (const std::string& h : homes_)
        drop_gpg_home(h);
    unsetenv("GNUPGHOME");
    setenv("PATH", old_path_.c_str(), 1);
    gpg_prefix = "none ";
}

std::string real_gpg::switch_to_new_home()
{
    home_ = make_gpg_home();
    homes_.push_back(home_);
    setenv("GNUPGHOME", home_.c_str(), 1);
    return home_;
}

std::vector<wxString> real_gpg::run(std::vector<wxString> args, int* status)
{
    return run_in(home_, f().word, std::move(args), wxString(), status);
}
