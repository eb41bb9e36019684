// Whole starts of the main window, each in a process of its own (this test
// executable started again with a scenario), in a temporary working folder
// and HOME. The child answers the start-up's dialogs by name as a user
// would, confirms every self-closing message at once and records its text;
// the session's login is played by the start-up's session link.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/startup_session.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "filecipher/secrets_dir.h"
#include "keystore/key_lists.h"
#include "session/session_state.h"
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
                                      " def_cip: F_cnt_lc \n\n def_hash: Tolvas_b \n";

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

// ---- the child: one start of the main window ----

// Confirms every message box at once and answers the yes/no question.
class dialog_driver : public wxTimer {
public:
    dialog_driver(std::vector<std::string>& said, bool answer_yes) : said_(said), yes_(answer_yes) { Start(20); }
    void Notify() override
    {
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            auto* dlg = wxDynamicCast(*it, wxDialog);
            if (!dlg || !dlg->IsModal())
                continue;
            if (dlg->GetName() == "thrower") {
                said_.push_back(find_named(dlg, "text")->GetLabel().utf8_string());
                press(dlg, "ok");
            } else if (dlg->GetName() == "AskDialog") {
                auto* question = wxDynamicCast(find_named(dlg, "question"), wxTextCtrl);
                said_.push_back("ask: " + (question ? question->GetValue().utf8_string() : std::string()));
                press(dlg, yes_ ? "ok" : "no");
            }
            return;
        }
    }

private:
    std::vector<std::string>& said_;
    bool yes_;
};

TEST(start_child, run)
{
    const std::string scenario = env("QV_SCENARIO");
    if (scenario.empty())
        GTEST_SKIP() << "started by the scenarios below";
    // As the application object does first.
    wxInitAllImageHandlers();
    std::vector<std::string> said;
    dialog_driver driver(said, env("QV_ANSWER") == "yes");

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

    auto* frame = new harbinwellFrame(nullptr, -1);
    frame->Show(true);
    said.push_back(frame->started() ? "started" : "closed");
    said.push_back("title: " + frame->GetTitle().utf8_string());
    auto* picture = wxDynamicCast(find_named(frame, "ID_STATICBITMAP2"), wxStaticBitmap);
    said.push_back(picture && picture->GetBitmap().IsOk() ? "picture shown" : "no picture");
    const wxIconBundle& icons = frame->GetIcons();
    const wxIcon icon = icons.IsEmpty() ? wxIcon() : icons.GetIconByIndex(0);
    said.push_back("icon width: " + std::to_string(icon.IsOk() ? icon.GetWidth() : 0));
    if (frame->started() && env("QV_QUIT") == "menu") {
        wxCommandEvent quit;
        frame->OnQuit(quit);
    } else if (frame->started())
        frame->Close();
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
    std::string out;
    for (const auto& s : said)
        out += s + "\n--\n";
    write_bytes(env("QV_SAID"), out);
}

// ---- the parent: prepares the folders, starts the child, checks the files ----

struct start_result {
    int status = -1;
    std::vector<std::string> said;
    bool has(const std::string& s) const { return std::find(said.begin(), said.end(), s) != said.end(); }
    std::string all() const
    {
        std::string t;
        for (const auto& s : said)
            t += "[" + s + "] ";
        return t;
    }
};

class Starts : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = dir_.file("home");
        work = dir_.file("work");
        mkdir(home.c_str(), 0700);
        mkdir(work.c_str(), 0700);
        for (const char* picture : {"quorvant_icon.png", "elliptic_m5_p4_360e_a.png"})
            write_bytes(work + "/" + picture, read_bytes(std::string(QUORVANT_IMAGES) + "/" + picture));
        secrets = home + "/.config/quorvant/x_secrets";
    }
    void key_tray()
    {
        run_command("mkdir -p '" + home + "/.config/quorvant/key_tray'");
    }

    // One start: the child process with the scenario's settings.
    start_result start(const std::map<std::string, std::string>& settings, bool with_home = true)
    {
        const std::string said_file = dir_.file("said.txt");
        unlink(said_file.c_str());
        const std::string log = dir_.file("child.log");
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            if (chdir(work.c_str()) != 0)
                _exit(126);
            if (with_home)
                setenv("HOME", home.c_str(), 1);
            else
                unsetenv("HOME");
            setenv("QV_SCENARIO", "1", 1);
            setenv("QV_SAID", said_file.c_str(), 1);
            for (const auto& [k, v] : settings)
                setenv(k.c_str(), v.c_str(), 1);
            execl("/proc/self/exe", "start_child", "--gtest_filter=start_child.run", static_cast<char*>(nullptr));
            _exit(127);
        }
        start_result r;
        waitpid(pid, &r.status, 0);
        const std::string text = file_exists(said_file) ? read_bytes(said_file) : "";
        for (size_t at = 0, next; (next = text.find("\n--\n", at)) != std::string::npos; at = next + 4)
            r.said.push_back(text.substr(at, next - at));
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << read_bytes(log);
        return r;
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
    EXPECT_TRUE(one.has("Ellipse list not found."));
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

} // namespace
