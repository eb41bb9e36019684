// Whole starts of the main window, each in a process of its own (this test
// executable started again with a scenario), in a temporary working folder
// and HOME. The child answers the start-up's dialogs by name as a user
// would, confirms every self-closing message at once and records its text;
// the session's login is played by the start-up's session link.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "bignum/dialogs/pool_priming.h"
#include "hashing/globals.h"
#include "session/dialogs/session_dialogs.h"
#include "app/dialogs/startup_session.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "filecipher/globals.h"
#include "keystore/globals.h"
#include "session/first_run.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/app/gui/scenario_harness.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

const char* const session_key_hex = "5a17c0de5a17c0de0123456789abcdef0123456789abcdeffedcba9876543210";
const char* const settings_defaults = " docpath: empty \n\n cryptpath: empty \n\n pubkey: empty \n\n privkey: empty \n\n"
                                      " def_cip: F_cnt_lc \n\n def_hash: skein \n";

// ---- the child: one start of the main window ----

void type(wxWindow* dialog, const char* name, const std::string& text)
{
    auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl);
    ASSERT_NE(field, nullptr) << name;
    field->SetValue(wxString::FromUTF8(text));
}

// Plays the user: confirms every message at once (recording its text),
// answers the yes/no questions from QV_ASKS (then "no"), and, with the
// session's own dialogs, picks the priming file, types characters, a new
// passphrase (QV_NEW_PASS) and the login passphrases in turn (QV_PASSES),
// closing the login by its close box once they are used up when QV_LOGIN is
// "close".
class dialog_driver : public wxTimer {
public:
    explicit dialog_driver(std::vector<std::string>& said) : said_(said), asks_(split(env("QV_ASKS")))
    {
        if (!env("QV_ANSWER").empty())
            asks_.assign(4, env("QV_ANSWER"));
        passes_ = split(env("QV_PASSES"));
        Start(20);
    }
    void Notify() override
    {
        wxDialog* dlg = topmost();
        if (!dlg)
            return;
        const wxString name = dlg->GetName();
        if (dlg != last_seen_) {
            last_seen_ = dlg;
            std::fprintf(stderr, "dialog: %s \"%s\"\n", name.utf8_str().data(), dlg->GetTitle().utf8_str().data());
        }
        if (name == "thrower") {
            said_.push_back(find_named(dlg, "text")->GetLabel().utf8_string());
            press(dlg, "ok");
        } else if (auto* news = dynamic_cast<wxGenericMessageDialog*>(dlg)) {
            said_.push_back("news: " + news->GetMessage().utf8_string());
            news->EndModal(wxID_OK);
        } else if (name == "AskDialog") {
            auto* question = wxDynamicCast(find_named(dlg, "question"), wxTextCtrl);
            said_.push_back("ask: " + (question ? question->GetValue().utf8_string() : std::string()));
            const bool yes = !asks_.empty() && asks_.front() == "yes";
            if (!asks_.empty())
                asks_.erase(asks_.begin());
            press(dlg, yes ? "ok" : "no");
        } else if (pressing_) {
            return; // a press is still being handled further down
        } else if (name == "pool_file_dialog") {
            said_.push_back("priming: file");
            auto* picker = wxDynamicCast(find_named(dlg, "file"), wxFilePickerCtrl);
            if (picker)
                picker->SetPath(wxString::FromUTF8(env("QV_PRIMING_FILE")));
            pressed(dlg, "ok");
        } else if (name == "AskInput") {
            said_.push_back("input");
            type(dlg, "answer", "qwpoeiruty alskdjfhg");
            pressed(dlg, "ok");
        } else if (find_named(dlg, "ID_BUTTON1") && find_named(dlg, "ID_TEXTCTRL2")) {
            said_.push_back("first run");
            type(dlg, "ID_TEXTCTRL1", env("QV_NEW_PASS"));
            type(dlg, "ID_TEXTCTRL2", env("QV_NEW_PASS"));
            pressed(dlg, "ID_BUTTON1");
        } else if (find_named(dlg, "login")) {
            if (!passes_.empty()) {
                said_.push_back("login");
                type(dlg, "passphrase", passes_.front());
                passes_.erase(passes_.begin());
                pressed(dlg, "login");
            } else if (env("QV_LOGIN") == "close" && !closed_) {
                closed_ = true;
                said_.push_back("login closed");
                close_box(dlg);
            }
        }
    }

private:
    static wxDialog* topmost()
    {
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            auto* dlg = wxDynamicCast(*it, wxDialog);
            if (dlg && dlg->IsModal())
                return dlg;
        }
        return nullptr;
    }
    // The press runs the dialog's handler, which may open dialogs of its
    // own: it runs after this tick, so that the timer ticks again meanwhile
    // (a tick is never run inside itself).
    void pressed(wxDialog* dlg, const char* button)
    {
        pressing_ = true;
        const wxString name(button);
        wxTheApp->CallAfter([this, dlg, name] {
            press(dlg, name);
            pressing_ = false;
        });
    }

    std::vector<std::string>& said_;
    std::vector<std::string> asks_;
    std::vector<std::string> passes_;
    bool pressing_ = false;
    bool closed_ = false;
    const wxDialog* last_seen_ = nullptr;
};

TEST(start_child, run)
{
    const std::string scenario = env("QV_SCENARIO");
    if (scenario.empty())
        GTEST_SKIP() << "started by the scenarios below";
    // As the application object does first.
    wxInitAllImageHandlers();
    std::vector<std::string> said;
    dialog_driver driver(said);
    if (env("QV_REAL") == "1") {
        // The program's own dialogs, as harbinwellApp::OnInit installs them.
        install_pool_dialogs();
        install_session_dialogs();
        install_startup_dialogs();
    } else {
    startup_session_link link;
    link.run_dialog = [&](wxWindow* parent, bool first_run) {
        said.push_back(first_run ? "dialog: first run" : "dialog: login");
        EXPECT_NE(parent, nullptr);
        const std::string pool = std::string(secrets_dir.utf8_string()) + "/randpool.rnpl";
        if (!env("QV_POOL_BEFORE").empty())
            said.push_back(read_bytes(pool) == read_bytes(env("QV_POOL_BEFORE")) ? "pool file untouched"
                                                                                 : "pool file changed");
        if (env("QV_LOGIN") != "ok")
            return int(wxID_CANCEL);
        if (first_run)
            write_bytes(std::string(secrets_dir.utf8_string()) + "/paphr_hash.tolva", "check value");
        session_key.from_hex(session_key_hex);
        logged_in = 1;
        return 1;
    };
    set_startup_session_link(link);
    }

    if (env("QV_QUIT") == "relogin") {
        // The menu as the program has it: its command runs the guard.
        install_main_menu();
        install_menu_openers();
    }
    auto* frame = new harbinwellFrame(nullptr, -1);
    frame->Show(true);
    said.push_back(frame->started() ? "started" : "closed");
    said.push_back("title: " + frame->GetTitle().utf8_string());
    auto* picture = wxDynamicCast(find_named(frame, "ID_STATICBITMAP2"), wxStaticBitmap);
    said.push_back(picture && picture->GetBitmap().IsOk() ? "picture shown" : "no picture");
    const wxIconBundle& icons = frame->GetIcons();
    const wxIcon icon = icons.IsEmpty() ? wxIcon() : icons.GetIconByIndex(0);
    said.push_back("icon width: " + std::to_string(icon.IsOk() ? icon.GetWidth() : 0));
    // A default accepted in the settings dialog lives in memory until the
    // program ends.
    if (frame->started() && !env("QV_DOCPATH").empty())
        docpath = wxString::FromUTF8(env("QV_DOCPATH"));
    if (frame->started() && env("QV_QUIT") == "menu") {
        wxCommandEvent quit;
        frame->OnQuit(quit);
    } else if (frame->started() && env("QV_QUIT") == "relogin") {
        // Long idle, then a menu command: the re-login (none installed
        // here) is refused, and the command closes the window.
        last_activity_time = session_now() - 2 * inactivity_limit;
        wxCommandEvent pick;
        frame->OnSettings(pick);
    } else if (frame->started())
        frame->Close(); // what the toolkit does on the window's close box
    // The toolkit deletes the closed window at its next idle time; the
    // destructor saves the pool then.
    wxWeakRef<wxFrame> alive(frame);
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         alive && std::chrono::steady_clock::now() < limit;) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    }
    EXPECT_FALSE(alive) << "the main window was not deleted";
    write_said(said);
}

// ---- the parent: prepares the folders, starts the child, checks the files ----

class Starts : public ::testing::Test {
protected:
    void SetUp() override
    {
        make_home_and_work(dir_, home, work);
        secrets = home + "/.config/quorvant/x_secrets";
    }
    void key_tray()
    {
        run_command("mkdir -p '" + home + "/.config/quorvant/key_tray'");
    }

    // One start: the child process with the scenario's settings.
    start_result start(const std::map<std::string, std::string>& settings, bool with_home = true)
    {
        std::map<std::string, std::string> all = settings;
        all.emplace("QV_SCENARIO", "1");
        return run_child(dir_, work, with_home ? &home : nullptr, all, "start_child", "--gtest_filter=start_child.run");
    }

    std::map<std::string, std::string> snapshot(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        DIR* d = opendir(folder.c_str());
        if (!d)
            return files;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files[e->d_name] = read_bytes(folder + "/" + e->d_name);
        closedir(d);
        return files;
    }
    static mode_t mode_of(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    static bool pool_reads_under_session_key(const std::string& path)
    {
        longnumber key(8);
        key.from_hex(session_key_hex);
        stdout_capture quiet;
        randpool probe;
        return probe.load(path, key) == 1;
    }

    parent_headless headless_;
    temp_dir dir_;
    std::string home, work, secrets;
};

TEST_F(Starts, FirstRunThenLoginThenCancel)
{
    key_tray();
    // Start 1: no secrets folder; "Ok" creates it; the first run; "Logout and Quit".
    start_result one = start({{"QV_ANSWER", "yes"}, {"QV_LOGIN", "ok"}, {"QV_QUIT", "menu"}});
    EXPECT_TRUE(one.has("ask: Standard program data folder is absent.\nShould empty version be created?")) << one.all();
    EXPECT_TRUE(one.has("dialog: first run"));
    EXPECT_FALSE(one.has("Ellipse list not found.")) << one.all(); // none made yet: no news
    EXPECT_TRUE(one.has("started"));
    EXPECT_TRUE(one.has("title: Crypto_tolvas_Full"));
    EXPECT_TRUE(one.has("picture shown"));
    EXPECT_TRUE(one.has("icon width: 48")) << one.all(); // quorvant_icon.png
    EXPECT_EQ(mode_of(secrets), 0700u);
    EXPECT_EQ(read_bytes(secrets + "/settings.txt"), settings_defaults);
    EXPECT_EQ(mode_of(secrets + "/settings.txt"), 0600u);
    ASSERT_TRUE(file_exists(secrets + "/randpool.rnpl"));
    EXPECT_EQ(mode_of(secrets + "/randpool.rnpl"), 0600u);
    EXPECT_TRUE(pool_reads_under_session_key(secrets + "/randpool.rnpl"));

    // Start 2: the login road; the pool file is not touched before the login,
    // then rewritten; the settings are read.
    const std::string before = dir_.file("pool_before");
    write_bytes(before, read_bytes(secrets + "/randpool.rnpl"));
    start_result two = start({{"QV_LOGIN", "ok"}, {"QV_POOL_BEFORE", before}});
    EXPECT_TRUE(two.has("dialog: login"));
    EXPECT_TRUE(two.has("pool file untouched"));
    EXPECT_TRUE(two.has("docpath still empty"));
    // No list made yet: the built-in domains serve without a word.
    EXPECT_FALSE(two.has("Ellipse list not found.")) << two.all();
    EXPECT_TRUE(two.has("started"));
    EXPECT_NE(read_bytes(secrets + "/randpool.rnpl"), read_bytes(before));
    EXPECT_TRUE(pool_reads_under_session_key(secrets + "/randpool.rnpl"));

    // Start 3: the login's close box: the program ends, no file changed.
    const auto files = snapshot(secrets);
    start_result three = start({{"QV_LOGIN", "cancel"}});
    EXPECT_TRUE(three.has("dialog: login"));
    EXPECT_TRUE(three.has("closed"));
    EXPECT_EQ(snapshot(secrets), files);
}

// Every clean way out writes the settings and saves the pool, as "Logout and
// Quit" does: the window's close box, and a refused re-login.
TEST_F(Starts, EveryCleanEndWritesTheSettingsAndSavesThePool)
{
    key_tray();
    start_result first = start({{"QV_ANSWER", "yes"}, {"QV_LOGIN", "ok"}, {"QV_QUIT", "menu"}});
    ASSERT_TRUE(first.has("started")) << first.all();
    const std::string expected = " docpath: /home/someone/letters \n\n cryptpath: empty \n\n pubkey: empty \n\n"
                                 " privkey: empty \n\n def_cip: F_cnt_lc \n\n def_hash: skein \n";
    for (const char* way : {"closebox", "relogin"}) {
        SCOPED_TRACE(way);
        write_bytes(secrets + "/settings.txt", settings_defaults);
        const std::string pool_before = read_bytes(secrets + "/randpool.rnpl");
        start_result r = start({{"QV_LOGIN", "ok"}, {"QV_QUIT", way}, {"QV_DOCPATH", "/home/someone/letters"}});
        EXPECT_TRUE(r.has("started")) << r.all();
        EXPECT_EQ(read_bytes(secrets + "/settings.txt"), expected) << r.all();
        EXPECT_NE(read_bytes(secrets + "/randpool.rnpl"), pool_before);
        EXPECT_TRUE(pool_reads_under_session_key(secrets + "/randpool.rnpl"));
    }
    // A start that ends before the settings were read writes none.
    write_bytes(secrets + "/settings.txt", expected);
    start_result cancelled = start({{"QV_LOGIN", "cancel"}});
    EXPECT_TRUE(cancelled.has("closed")) << cancelled.all();
    EXPECT_EQ(read_bytes(secrets + "/settings.txt"), expected);
}

TEST_F(Starts, FatalFolderSteps)
{
    start_result no_home = start({}, false);
    ASSERT_FALSE(no_home.said.empty());
    EXPECT_EQ(no_home.said.front(), "Could not find HOME env-Variable in Linux!\nFatal aborting.");
    EXPECT_TRUE(no_home.has("closed"));

    start_result declined = start({{"QV_ANSWER", "no"}});
    ASSERT_GE(declined.said.size(), 4u);
    EXPECT_EQ(declined.said[1], "Well then \nI'll have to give up....");
    EXPECT_EQ(declined.said[2], "Cannot find x_secrets folder\nFatal->aborting");
    EXPECT_TRUE(declined.has("closed"));
    EXPECT_FALSE(file_exists(secrets));
}

TEST_F(Starts, LocalModeAndTheXpmIcon)
{
    run_command("mkdir -p '" + work + "/x_secrets'");
    write_bytes(work + "/x_secrets/local.flg", "");
    write_bytes(work + "/quorvant_icon.xpm",
                "/* XPM */\nstatic const char* icon[] = {\n\"3 2 1 1\",\n\". c #ff0000\",\n\"...\",\n\"...\"};\n");
    start_result r = start({{"QV_LOGIN", "cancel"}}, false);
    ASSERT_FALSE(r.said.empty());
    EXPECT_EQ(r.said.front(), "Local secrets subfolder found in: x_secrets");
    EXPECT_TRUE(r.has("dialog: first run"));
    EXPECT_TRUE(r.has("icon width: 3")) << r.all();
    EXPECT_FALSE(file_exists(work + "/x_secrets/randpool.rnpl"));
}

// ---- with the session's own dialogs ----

class RealStarts : public Starts {
protected:
    void SetUp() override
    {
        Starts::SetUp();
        key_tray();
        priming_file = dir_.file("priming.bin");
        std::string bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += char((i * 7919) ^ (i >> 3));
        write_bytes(priming_file, bytes);
    }
    start_result start_real(std::map<std::string, std::string> settings)
    {
        settings["QV_REAL"] = "1";
        settings["QV_PRIMING_FILE"] = priming_file;
        settings["QV_NEW_PASS"] = "correct horse battery";
        return start(settings);
    }
    size_t count(const start_result& r, const std::string& s) const
    {
        return size_t(std::count(r.said.begin(), r.said.end(), s));
    }
    std::string priming_file;
};

TEST_F(RealStarts, ANewInstallationOverTwoStartsThenLogins)
{
    // A new installation has no key tray either.
    run_command("rm -rf '" + home + "/.config/quorvant/key_tray'");
    // Start 1: the secrets folder and the key tray made, the pool primed,
    // the first run blanks the lists under the placeholder key, says the
    // installation is ready, and ends with 0: the program ends.
    start_result one = start_real({{"QV_ASKS", "yes,yes,yes"}});
    const std::string tray = home + "/.config/quorvant/key_tray/";
    EXPECT_TRUE(one.in_order({"ask: Standard program data folder is absent.\nShould empty version be created?",
                              "ask: Standard key_tray folder is absent:\n" + tray +
                                  "\nShould empty version be created?",
                              "priming: file", "first run",
                              "ask: Secret files seem damaged or missing\n overwrite with blank(OK) or Cancel?",
                              std::string("news: ") + installation_ready_text, "closed"}))
        << one.all();
    for (const std::string& s : one.said)
        for (const char* wrong : {"error unlocking", "recoding rejected", "Cannot find", "not found"})
            EXPECT_EQ(s.find(wrong), std::string::npos) << s;
    EXPECT_EQ(mode_of(tray), 0700u);
    EXPECT_EQ(mode_of(secrets), 0700u);
    const auto files = snapshot(secrets);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
        EXPECT_EQ(mode_of(secrets + "/" + name), 0600u) << name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"e_ell_Keyfile.kyf_cph", "e_ell_knamfile.knf_c3",
                                               "ell_Keyfile.kyf_c3", "ell_knamfile.knf_c3", "old_salts.txt",
                                               "salt.txt"}))
        << one.all();
    const std::string salt = files.count("salt.txt") ? files.at("salt.txt") : "";
    EXPECT_EQ(salt.rfind(" salt:", 0), 0u) << salt;
    EXPECT_NE(salt.find(" \n stretchfactor: 1 \n"), std::string::npos) << salt;

    // Start 2: priming, the first run completes, the main window; "Logout and Quit".
    start_result two = start_real({{"QV_ASKS", "no"}, {"QV_QUIT", "menu"}});
    EXPECT_TRUE(two.has("priming: file")) << two.all();
    EXPECT_TRUE(two.has("started")) << two.all();
    EXPECT_FALSE(two.has("Ellipse list not found.")) << two.all();
    for (const std::string& s : two.said)
        EXPECT_EQ(s.find("ask: Standard"), std::string::npos) << s; // both folders are there now
    EXPECT_TRUE(two.has("title: Crypto_tolvas_Full"));
    EXPECT_EQ(read_bytes(secrets + "/settings.txt"), settings_defaults);
    const size_t check = read_bytes(secrets + "/paphr_hash.tolva").size();
    EXPECT_TRUE(check == 36 || check == 35) << check;
    ASSERT_TRUE(file_exists(secrets + "/randpool.rnpl"));
    for (const auto& [name, bytes] : snapshot(secrets))
        EXPECT_EQ(mode_of(secrets + "/" + name), 0600u) << name;

    // Start 3: the login road asks nothing for the pool; one wrong
    // passphrase, then the right one; the pool file is rewritten.
    const std::string pool_before = read_bytes(secrets + "/randpool.rnpl");
    start_result three = start_real({{"QV_PASSES", "wrong horse,correct horse battery"}});
    EXPECT_FALSE(three.has("priming: file")) << three.all();
    EXPECT_EQ(count(three, "login"), 2u) << three.all();
    EXPECT_TRUE(three.has("Wrong Passphrase!")) << three.all();
    EXPECT_TRUE(three.has("started")) << three.all();
    // No domain list made yet: the built-in domains serve without a word.
    EXPECT_FALSE(three.has("Ellipse list not found.")) << three.all();
    EXPECT_NE(read_bytes(secrets + "/randpool.rnpl"), pool_before);

    // Start 4: three wrong passphrases end the program; no file changed.
    const auto before_four = snapshot(secrets);
    start_result four = start_real({{"QV_PASSES", "a,b,c"}});
    EXPECT_EQ(count(four, "Wrong Passphrase!"), 3u) << four.all();
    EXPECT_TRUE(four.has("closed")) << four.all();
    EXPECT_EQ(snapshot(secrets), before_four);

    // Start 5: the login's close box ends the program; no file changed.
    start_result five = start_real({{"QV_LOGIN", "close"}});
    EXPECT_TRUE(five.has("login closed")) << five.all();
    EXPECT_TRUE(five.has("closed")) << five.all();
    EXPECT_EQ(snapshot(secrets), before_four);
}

} // namespace
