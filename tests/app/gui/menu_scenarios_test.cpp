// The program tried as a new user would, through its main menu: each start
// a process of its own (this executable started again), the real session
// dialogs answered by name, menu commands posted as menu events to their
// items, self-closing messages confirmed at once and their texts recorded,
// a picture of the main window and of every dialog met kept as an artefact.
// Covered: a new installation over two starts up to the main window with its
// menus, and "Logout and Quit".
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/startup_steps.h"
#include "bignum/dialogs/pool_priming.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "ecc/current.h"
#include "ecc/domain_list_file.h"
#include "ecc/kyprep.h"
#include "filecipher/cipher_settings.h"
#include "filecipher/plaintext_lock.h"
#include "filecipher/secrets_dir.h"
#include "filecipher/unlock_file.h"
#include "hashing/mac_file.h"
#include "session/dialogs/session_dialogs.h"
#include "session/session_state.h"
#include "tests/app/gui/screenshot.h"
#include "tests/app/gui/scenario_harness.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filepicker.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

const char* const P1 = "first pass phrase alpha";
const char* const P2 = "second pass phrase beta";
const char* const lists[4] = {"ell_knamfile.knf", "ell_Keyfile.kyf", "e_ell_knamfile.knf", "e_ell_Keyfile.kyf"};

// A list deciphered from a copy under key ("" when it does not decipher).
std::string read_locked_list(const std::string& folder, int i, const longnumber& key)
{
    temp_dir scratch;
    const std::string locked = std::string(lists[i]) + (i == 3 ? "_cph" : "_c3");
    if (!file_exists(folder + "/" + locked))
        return "";
    write_bytes(scratch.file(locked), read_bytes(folder + "/" + locked));
    const wxString plain = wxString::FromUTF8(scratch.file(lists[i]).c_str());
    longnumber k(key);
    stdout_capture quiet;
    const bool ok = i == 3 ? unlock_plaintext(plain, k, 0, 1, 1) : unlock_file(plain, k, "Csqdjv_3_7", 0, 1);
    return ok ? read_bytes(scratch.file(lists[i])) : "";
}

// ---- the child: one start, then the menu steps ----

int64_t clock_offset = 0;
harbinwellFrame* ready_frame = nullptr;

class menu_driver : public wxTimer {
public:
    explicit menu_driver(std::vector<std::string>& said)
        : said_(said), asks_(split(env("QV_ASKS"))), passes_(split(env("QV_PASSES"))), steps_(split(env("QV_STEPS")))
    {
        Start(20);
    }
    void Notify() override
    {
        wxDialog* dlg = topmost();
        if (!dlg) {
            if (ready_frame && !pressing_ && !steps_.empty())
                step();
            return;
        }
        const wxString name = dlg->GetName();
        // A dialog is answered once it has been up for a moment (so that
        // its picture shows it drawn); one picture of each kind per start.
        if (dlg != last_seen_) {
            last_seen_ = dlg;
            seen_at_ = std::chrono::steady_clock::now();
            if (++dialogs_ > 300) {
                std::fprintf(stderr, "too many dialogs: giving up\n");
                _exit(3);
            }
            return;
        }
        if (std::chrono::steady_clock::now() - seen_at_ < std::chrono::milliseconds(150))
            return;
        if (pictured_.insert(name.utf8_string() + "|" + dlg->GetTitle().utf8_string()).second) {
            std::fprintf(stderr, "dialog: %s \"%s\"\n", name.utf8_str().data(), dlg->GetTitle().utf8_str().data());
            picture(dlg, name.utf8_string());
        }
        if (dlg == pressing_) {
            return; // its press is still being handled (dialogs it opens are answered)
        } else if (name == "thrower") {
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
            later(dlg, yes ? "ok" : "no");
        } else if (dlg == pressing_) {
            return; // its press is still being handled
        } else if (name == "pool_file_dialog") {
            said_.push_back("priming: file");
            if (auto* picker = wxDynamicCast(find_named(dlg, "file"), wxFilePickerCtrl))
                picker->SetPath(wxString::FromUTF8(env("QV_PRIMING_FILE")));
            later(dlg, "ok");
        } else if (name == "AskInput") {
            wxWindow* prompt = find_named(dlg, "prompt");
            if (prompt && prompt->GetLabel().Contains("name")) {
                said_.push_back("holder");
                type(dlg, "answer", env("QV_HOLDER"));
            } else {
                said_.push_back("input");
                type(dlg, "answer", "qwpoeiruty alskdjfhg");
            }
            later(dlg, "ok");
        } else if (name == "Settings") {
            said_.push_back("Settings");
            later(dlg, "ID_BUTTON3");
        } else if (find_named(dlg, "ID_TEXTCTRL5") && find_named(dlg, "ID_TEXTCTRL3")) {
            said_.push_back("change passphrase");
            type(dlg, "ID_TEXTCTRL1", P1);
            type(dlg, "ID_TEXTCTRL2", P2);
            type(dlg, "ID_TEXTCTRL3", P2);
            press(dlg, "ID_BUTTON3"); // "Change Salt"
            later(dlg, "ID_BUTTON2");
        } else if (find_named(dlg, "ID_BUTTON1") && find_named(dlg, "ID_TEXTCTRL2")) {
            said_.push_back("first run");
            type(dlg, "ID_TEXTCTRL1", P1);
            type(dlg, "ID_TEXTCTRL2", P1);
            later(dlg, "ID_BUTTON1");
        } else if (find_named(dlg, "login")) {
            if (!passes_.empty()) {
                said_.push_back("login");
                type(dlg, "passphrase", passes_.front());
                passes_.erase(passes_.begin());
                later(dlg, "login");
            } else if (dlg != closed_) {
                closed_ = dlg;
                said_.push_back("login closed");
                close_box(dlg);
            }
        } else if (dlg != closed_) {
            closed_ = dlg;
            said_.push_back("other dialog: " + name.utf8_string());
            close_box(dlg);
        }
    }

    // The next menu step, when no dialog is up. The main loop calls it: the
    // timer ticks only inside the dialogs' own event loops.
    void idle_step()
    {
        if (ready_frame && !pressing_ && !steps_.empty() && !topmost())
            step();
    }

private:
    static wxDialog* topmost()
    {
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            auto* dlg = dynamic_cast<wxDialog*>(*it); // also safe on the frame under construction
            if (dlg && dlg->IsModal())
                return dlg;
        }
        return nullptr;
    }
    void picture(wxWindow* w, std::string name, bool pump = false)
    {
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        const std::string file = env("QV_SHOTS") + "_" + std::to_string(++shots_) + "_" + name;
        w->Update();
        save_screenshot(w, file, pump);
    }
    void type(wxWindow* dialog, const char* name, const std::string& text)
    {
        if (auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl))
            field->SetValue(wxString::FromUTF8(text));
    }
    // The press may open dialogs of its own: it runs after this tick.
    void later(wxDialog* dlg, const char* button)
    {
        pressing_ = dlg;
        const wxString name(button);
        wxTheApp->CallAfter([this, dlg, name] {
            press(dlg, name);
            pressing_ = nullptr;
        });
    }
    void step()
    {
        const std::string s = steps_.front();
        steps_.erase(steps_.begin());
        harbinwellFrame& frame = *ready_frame;
        if (s == "clock+901") {
            clock_offset += 901;
        } else if (s == "menus") {
            record_menus(frame);
        } else if (s == "shot") {
            // From the main loop, not a handler: events may run first.
            picture(&frame, "main_window", true);
        } else if (s == "lists") {
            std::string seen;
            for (int i = 0; i < 4; ++i)
                seen += read_locked_list(secrets_dir.utf8_string(), i, session_key).find("albe-") != std::string::npos
                            ? "y"
                            : "n";
            said_.push_back("lists with the key: " + seen);
        } else if (s == "keep_pool") {
            const std::string pool = secrets_dir.utf8_string() + "/randpool.rnpl";
            write_bytes(env("QV_POOL_COPY"), read_bytes(pool));
        } else if (s == "domains") {
            said_.push_back("domains: " + std::to_string(domain_list.count));
        } else if (s.rfind("menu:", 0) == 0) {
            const int k = std::stoi(s.substr(5));
            said_.push_back("menu: " + std::string(menu_table(k).caption));
            wxCommandEvent pick(wxEVT_MENU, menu_item_id(static_cast<menu_item>(k)));
            pick.SetEventObject(&frame);
            wxPostEvent(&frame, pick);
        }
    }
    void record_menus(harbinwellFrame& frame)
    {
        wxMenuBar* bar = frame.GetMenuBar();
        if (!bar) {
            said_.push_back("no menu bar");
            return;
        }
        std::string text;
        std::function<void(wxMenu*, int)> walk = [&](wxMenu* m, int depth) {
            for (wxMenuItem* item : m->GetMenuItems()) {
                text += std::string(size_t(depth) * 2, ' ');
                if (item->IsSeparator())
                    text += "---";
                else
                    text += (item->GetItemLabel() + "|" + item->GetHelp()).utf8_string() +
                            (item->IsEnabled() ? "" : " (off)");
                text += "\n";
                if (item->GetSubMenu())
                    walk(item->GetSubMenu(), depth + 1);
            }
        };
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            text += bar->GetMenuLabel(i).utf8_string() + "\n";
            walk(bar->GetMenu(i), 1);
        }
        said_.push_back("menus:\n" + text);
    }

    std::vector<std::string>& said_;
    std::vector<std::string> asks_, passes_, steps_;
    const wxDialog* pressing_ = nullptr;
    const wxDialog* last_seen_ = nullptr;
    const wxDialog* closed_ = nullptr;
    int shots_ = 0;
    int dialogs_ = 0;
    std::chrono::steady_clock::time_point seen_at_;
    std::set<std::string> pictured_;
};

TEST(menu_child, run)
{
    if (env("QV_MENU_SCENARIO").empty())
        GTEST_SKIP() << "started by the scenarios below";
    wxInitAllImageHandlers();
    set_session_clock([] { return int64_t(std::time(nullptr)) + clock_offset; });
    std::vector<std::string> said;
    menu_driver driver(said);
    // The program's own dialogs and menu, as harbinwellApp::OnInit installs them.
    install_pool_dialogs();
    install_session_dialogs();
    install_startup_dialogs();
    install_priming_hash();
    install_main_menu();
    install_menu_openers();

    auto* frame = new harbinwellFrame(nullptr, -1);
    frame->Show(true);
    said.push_back(frame->started() ? "started" : "closed");
    said.push_back("title: " + frame->GetTitle().utf8_string());
    wxWeakRef<wxFrame> alive(frame);
    if (frame->started())
        ready_frame = frame;
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
         alive && std::chrono::steady_clock::now() < limit;) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
        if (alive)
            driver.idle_step();
        wxMilliSleep(10);
    }
    ready_frame = nullptr;
    EXPECT_FALSE(alive) << "the main window was not closed";
    write_said(said);
}

// ---- the parent ----

class MenuScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = dir_.file("home");
        work = dir_.file("work");
        mkdir(home.c_str(), 0700);
        mkdir(work.c_str(), 0700);
        for (const char* picture : {"quorvant_icon.png", "elliptic_m5_p4_360e_a.png"})
            write_bytes(work + "/" + picture, read_bytes(std::string(QUORVANT_IMAGES) + "/" + picture));
        run_command("mkdir -p '" + home + "/.config/quorvant/key_tray'");
        secrets = home + "/.config/quorvant/x_secrets";
        priming_file = dir_.file("priming.bin");
        std::string bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += char((i * 7919) ^ (i >> 3));
        write_bytes(priming_file, bytes);
    }

    start_result start(const std::string& shots, std::map<std::string, std::string> settings)
    {
        settings["QV_MENU_SCENARIO"] = "1";
        settings["QV_PRIMING_FILE"] = priming_file;
        settings["QV_HOLDER"] = "alpha beta";
        settings["QV_SHOTS"] = shots;
        return run_child(dir_, work, &home, settings, "menu_child", "--gtest_filter=menu_child.run");
    }

    std::map<std::string, std::string> snapshot()
    {
        std::map<std::string, std::string> files;
        DIR* d = opendir(secrets.c_str());
        if (!d)
            return files;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                files[e->d_name] = file_exists(secrets + "/" + e->d_name) ? read_bytes(secrets + "/" + e->d_name)
                                                                           : "<folder>";
        closedir(d);
        return files;
    }

    // The key a passphrase gives with the salt file as it is now.
    longnumber key_for(const char* passphrase)
    {
        const std::string salt = read_bytes(secrets + "/salt.txt");
        const size_t at = salt.find("salt:") + 5;
        const std::string hex = salt.substr(at, salt.find(' ', at) - at);
        longnumber s(8);
        EXPECT_TRUE(s.from_hex(wxString(hex)));
        stretch_domain.set_stretchdom_253();
        longnumber key(8);
        EXPECT_TRUE(kyprep(key, passphrase, &s, &stretch_domain, 1, unsigned(login_key_length), false));
        return key;
    }
    bool pool_reads_under(const longnumber& key)
    {
        stdout_capture quiet;
        randpool probe;
        return probe.load(wxString::FromUTF8((secrets + "/randpool.rnpl").c_str()), key) == 1;
    }
    bool mac_good_under(const longnumber& key)
    {
        stdout_capture quiet;
        wxString mac_path = wxString::FromUTF8((secrets + "/ellipse_list.els.mac").c_str());
        return check_mac_file(key, wxString::FromUTF8((secrets + "/ellipse_list.els").c_str()), mac_path, "sha4",
                              "Uqvjhc_j8", true);
    }
    std::string lists_under(const longnumber& key)
    {
        std::string seen;
        for (int i = 0; i < 4; ++i)
            seen += read_locked_list(secrets, i, key).empty() ? "n" : "y";
        return seen;
    }

    temp_dir dir_;
    std::string home, work, secrets, priming_file;
};

TEST_F(MenuScenario, ANewUserFromFirstRunToPassphraseChange)
{
    // Start 1: the secrets folder made, the pool primed, the first run blanks
    // the lists and ends: the program ends.
    start_result one = start("s1", {{"QV_ASKS", "yes,yes"}});
    EXPECT_TRUE(one.has("first run")) << one.all();
    EXPECT_TRUE(one.has("closed")) << one.all();

    // Start 2: the first run with the key pair "alpha beta", the main window
    // with its menus; "Logout and Quit".
    start_result two = start("s2", {{"QV_ASKS", "yes"}, {"QV_STEPS", "shot,menus,lists,menu:0"}});
    EXPECT_TRUE(two.has("holder")) << two.all();
    EXPECT_TRUE(two.has("started")) << two.all();
    EXPECT_TRUE(two.has("title: Crypto_tolvas_Full"));
    EXPECT_TRUE(two.has("lists with the key: yyyy")) << two.all();
    const auto menus = std::find_if(two.said.begin(), two.said.end(),
                                    [](const std::string& s) { return s.rfind("menus:", 0) == 0; });
    ASSERT_NE(menus, two.said.end()) << two.all();
    const std::string expect_menus =
        "menus:\n"
        "&File\n"
        "  Logout and Quit\tAlt-F4|Quit the application\n"
        "  Change Passphrase|change to a new Passphrase and/or new Salt\n"
        "  Settings|Change default signing and enciphering Directory\n"
        "  Seed/Rejuvenate RNG|Manually Remix the Pseudo Randum Number Generator(should be done at least once "
        "per century ;-)\n"
        "ECC-crypto\n"
        "  crypto_operations|\n"
        "    ellip_Sign|\n    ellip_Verify|\n    ellip_encrypt| (off)\n    ellip_decrypt| (off)\n"
        "    sign+encrypt| (off)\n    Make&Timestamp|\n    Check&Timestamp|\n"
        "  ellip_keys|\n"
        "    Create Privkey|mostly used for creating new ECC-Keys  (off)\n    Edit Pubkey List|\n"
        "    Edit Privkey List|\n    Load/Save_public|Edit  and select Public ECC-Keys\n"
        "  ellip_domain|\n"
        "    DomainDialog|Advanced Domain Editing\n"
        "    Check default domain safety|Perform Safety Checks on the default Domain\n"
        "    View default domain parameters|Show the Parameters of the Elliptic Curve\n"
        "Invoke GnuPG\n"
        "  Select Version|\n  Manage PubKeys| (off)\n  Manage Privkeys| (off)\n  GPG Sign| (off)\n"
        "  GPG Verify| (off)\n  GPG Encrypt| (off)\n  GPG Decrypt| (off)\n"
        "Accessories\n"
        "  Hardened Password Encrypt|Safest symmetric encryption available anywhere!\n"
        "  Create Hash from File|Creates a the Hash Value and writes it to a File\n"
        "  Make Prime|In case you need large Primes you can use this one :-)\n"
        "Help\n"
        "  About\tF1|Show info about this application\n";
    EXPECT_EQ(*menus, expect_menus);
    EXPECT_TRUE(file_exists(secrets + "/settings.txt"));
    const longnumber k1 = key_for(P1);
    EXPECT_EQ(lists_under(k1), "yyyy");
    EXPECT_TRUE(pool_reads_under(k1));
}

} // namespace
