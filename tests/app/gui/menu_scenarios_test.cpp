// The program tried as a new user would, through its main menu: each start
// a process of its own (this executable started again), the real session
// dialogs answered by name, menu commands posted as menu events to their
// items, self-closing messages confirmed at once and their texts recorded,
// a picture of the main window and of every dialog met kept as an artefact.
// Covered: a new installation over two starts up to the main window with its
// menus, and "Logout and Quit"; a login after a wrong passphrase reading the
// domain list by its MAC, the login asked again after 901 s of inactivity,
// "Settings", the passphrase change with a fresh salt; three wrong
// passphrases; a closed re-login ending the program.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/startup_steps.h"
#include "bignum/dialogs/pool_priming.h"
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "ecc/globals.h"
#include "ecc/domains/domain_list_file.h"
#include "ecc/keys/kyprep.h"
#include "filecipher/globals.h"
#include "filecipher/lock/plaintext_lock.h"
#include "filecipher/lock/unlock_file.h"
#include "ecc/domains/domainlist.h"
#include "ecc/domains/ellipdomain.h"
#include "hashing/mac_file.h"
#include "keystore/globals.h"
#include "session/dialogs/session_dialogs.h"
#include "session/globals.h"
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
#include <wx/evtloop.h>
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
    const bool ok = i == 3 ? unlock_plaintext(plain, k, "G_wrb_8y", 0, 1, 1) : unlock_file(plain, k, "Csqdjv_3_7", 0, 1);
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
        if (!dlg)
            return; // menu steps run from the main loop only (idle_step)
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
            say(find_named(dlg, "text")->GetLabel().utf8_string());
            press(dlg, "ok");
        } else if (auto* news = dynamic_cast<wxGenericMessageDialog*>(dlg)) {
            say("news: " + news->GetMessage().utf8_string());
            news->EndModal(wxID_OK);
        } else if (name == "AskDialog") {
            auto* question = wxDynamicCast(find_named(dlg, "question"), wxTextCtrl);
            say("ask: " + (question ? question->GetValue().utf8_string() : std::string()));
            const bool yes = !asks_.empty() && asks_.front() == "yes";
            if (!asks_.empty())
                asks_.erase(asks_.begin());
            later(dlg, yes ? "ok" : "no");
        } else if (dlg == pressing_) {
            return; // its press is still being handled
        } else if (name == "pool_file_dialog") {
            say("priming: file");
            if (auto* picker = wxDynamicCast(find_named(dlg, "file"), wxFilePickerCtrl))
                picker->SetPath(wxString::FromUTF8(env("QV_PRIMING_FILE")));
            later(dlg, "ok");
        } else if (name == "AskInput") {
            wxWindow* prompt = find_named(dlg, "prompt");
            if (prompt && prompt->GetLabel().Contains("name")) {
                say("holder");
                type(dlg, "answer", env("QV_HOLDER"));
            } else {
                say("input");
                type(dlg, "answer", "qwpoeiruty alskdjfhg");
            }
            later(dlg, "ok");
        } else if (name == "Settings") {
            say("Settings");
            later(dlg, "ID_BUTTON3");
        } else if (find_named(dlg, "ID_TEXTCTRL5") && find_named(dlg, "ID_TEXTCTRL3")) {
            say("change passphrase");
            type(dlg, "ID_TEXTCTRL1", P1);
            type(dlg, "ID_TEXTCTRL2", P2);
            type(dlg, "ID_TEXTCTRL3", P2);
            press(dlg, "ID_BUTTON3"); // "Change Salt"
            later(dlg, "ID_BUTTON2");
        } else if (find_named(dlg, "ID_BUTTON1") && find_named(dlg, "ID_TEXTCTRL2")) {
            say("first run");
            type(dlg, "ID_TEXTCTRL1", P1);
            type(dlg, "ID_TEXTCTRL2", P1);
            later(dlg, "ID_BUTTON1");
        } else if (find_named(dlg, "login")) {
            if (!passes_.empty()) {
                say("login");
                type(dlg, "passphrase", passes_.front());
                passes_.erase(passes_.begin());
                later(dlg, "login");
            } else if (dlg != closed_) {
                closed_ = dlg;
                say("login closed");
                close_box(dlg);
            }
        } else if (dlg != closed_) {
            closed_ = dlg;
            say("other dialog: " + name.utf8_string());
            close_box(dlg);
        }
    }

    // The next menu step, when no dialog is up and the last command has been
    // handled. Only the main loop calls it: the timer also ticks while a
    // command's handler runs (between its dialogs), too early for a step.
    void idle_step()
    {
        if (ready_frame && !in_press_ && !steps_.empty() && !topmost() && !wxTheApp->HasPendingEvents())
            step();
    }

private:
    // Recorded, and logged at once (the log shows how far a start got).
    void say(const std::string& s)
    {
        std::fprintf(stderr, "said: %s\n", s.c_str());
        said_.push_back(s);
    }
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
        in_press_ = true;
        const wxString name(button);
        wxWeakRef<wxDialog> target(dlg);
        wxTheApp->CallAfter([this, target, name] {
            if (target)
                press(target.get(), name);
            pressing_ = nullptr;
            in_press_ = false;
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
            say("lists with the key: " + seen);
        } else if (s.rfind("pool:", 0) == 0) {
            // A copy of the pool file as it is now, for the parent.
            const std::string pool = secrets_dir.utf8_string() + "/randpool.rnpl";
            write_bytes(env("QV_POOL_COPY") + "." + s.substr(5), read_bytes(pool));
        } else if (s == "key:P2") {
            // The key the pool file is saved under is P2's with the salt in force.
            longnumber key(8);
            longnumber salt(login_salt);
            const bool made = kyprep(key, P2, &salt, &stretch_domain, stretchfactor, unsigned(login_key_length), false);
            say(std::string("session key is P2's: ") + (made && key.compare(session_key) == 0 ? "yes" : "no"));
        } else if (s == "domains") {
            say("domains: " + std::to_string(domain_list.count));
        } else if (s.rfind("menu:", 0) == 0) {
            const int k = std::stoi(s.substr(5));
            say("menu: " + std::string(menu_table(k).caption));
            wxCommandEvent pick(wxEVT_MENU, menu_item_id(static_cast<menu_item>(k)));
            pick.SetEventObject(&frame);
            wxPostEvent(&frame, pick);
        }
    }
    void record_menus(harbinwellFrame& frame)
    {
        wxMenuBar* bar = frame.GetMenuBar();
        if (!bar) {
            say("no menu bar");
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
        say("menus:\n" + text);
    }

    std::vector<std::string>& said_;
    std::vector<std::string> asks_, passes_, steps_;
    // Weak: a dialog built on the stack where a closed one was has the
    // same address, and must not be taken for it (it would never be answered).
    wxWeakRef<wxDialog> pressing_;
    wxWeakRef<wxDialog> last_seen_;
    wxWeakRef<wxDialog> closed_;
    bool in_press_ = false;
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

    // The main loop a running program has: without an active loop the
    // toolkit's own events (the windows' drawing among them) wait for the
    // next modal dialog, and the main window's picture comes out black.
    wxGUIEventLoop main_loop;
    wxEventLoopActivator active(&main_loop);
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
        make_home_and_work(dir_, home, work);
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
    // The pool file in its enciphered form, deciphered under key (without
    // loading it: a load writes the file anew). The file carries no check
    // value, so any key deciphers it: which key it is under shows only in
    // when it was written (the copies the child takes).
    bool pool_deciphers_under(const longnumber& key)
    {
        stdout_capture quiet;
        longnumber state(8);
        state.set_secret(true);
        return state.load_lonufil(wxString::FromUTF8((secrets + "/randpool.rnpl").c_str())) &&
               state.lonu_decipher(key, pool_cipher_name) && state.setsize(1) >= 64;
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

    parent_headless headless_;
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
        "    ellip_Sign|\n    ellip_Verify|\n    ellip_encrypt|\n    ellip_decrypt|\n"
        "    sign+encrypt|\n    Make&Timestamp|\n    Check&Timestamp|\n"
        "  ellip_keys|\n"
        "    Create Privkey|mostly used for creating new ECC-Keys \n    Edit Pubkey List|\n"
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
    EXPECT_TRUE(pool_deciphers_under(k1));

    // A domain list of four domains with its MAC under P1's key.
    {
        domainlist four;
        ellipdomain d253, d1024, d768;
        d253.set_stretchdom_253();
        d1024.set_stretchdom_1024();
        d768.set_velmor_768_1();
        for (const ellipdomain* d : {&cur_domain, &d253, &d1024, &d768})
            four.add(d, false);
        const wxString list = wxString::FromUTF8((secrets + "/ellipse_list.els").c_str());
        ASSERT_EQ(write_list(four, list), 1);
        stdout_capture quiet;
        ASSERT_TRUE(write_mac_file(k1, list, "sha4", "Uqvjhc_j8"));
    }
    ASSERT_TRUE(mac_good_under(k1));
    const std::string salt_before = read_bytes(secrets + "/salt.txt");
    const std::string old_salts_before = read_bytes(secrets + "/old_salts.txt");

    // Start 3: a wrong passphrase, then P1; the list read by its MAC; 901 s
    // later "Settings" asks for the login again; then the passphrase change
    // to P2 with a fresh salt; "Logout and Quit".
    const std::string wrong = "not the pass phrase";
    const std::string pool_copy = dir_.file("pool");
    start_result three = start("s3", {{"QV_PASSES", wrong + "," + P1 + "," + P1},
                                      {"QV_POOL_COPY", pool_copy},
                                      {"QV_STEPS", "domains,clock+901,menu:2,pool:before,menu:1,key:P2,pool:after,menu:0"}});
    EXPECT_EQ(three.count("login"), 3u) << three.all();
    EXPECT_TRUE(three.in_order({"login", "Wrong Passphrase!", "login", "ellipse list file read properly", "started",
                                "domains: 4", "menu: Settings", "unarmed because of long inactivity", "login",
                                "Settings", "menu: Change Passphrase", "change passphrase",
                                "Passphrase change successful!", "session key is P2's: yes"}))
        << three.all();
    for (const std::string& s : three.said)
        EXPECT_EQ(s.rfind("other dialog", 0), std::string::npos) << three.all();
    const std::string salt_after = read_bytes(secrets + "/salt.txt");
    EXPECT_NE(salt_after, salt_before);
    const std::string old_salts_after = read_bytes(secrets + "/old_salts.txt");
    EXPECT_EQ(old_salts_after.rfind(old_salts_before, 0), 0u) << old_salts_after;
    size_t records = 0;
    for (size_t at = 0; (at = old_salts_after.find(" salt:", at)) != std::string::npos; ++at)
        ++records;
    EXPECT_EQ(records, 3u) << old_salts_after;
    const std::string new_salt = salt_after.substr(0, salt_after.find('\n'));
    EXPECT_EQ(old_salts_after.substr(old_salts_after.size() - std::min(old_salts_after.size(), new_salt.size() + 1)),
              new_salt + "\n")
        << old_salts_after;
    const longnumber k2 = key_for(P2);
    EXPECT_EQ(lists_under(k2), "yyyy");
    EXPECT_TRUE(mac_good_under(k2));
    EXPECT_TRUE(pool_deciphers_under(k2));
    EXPECT_EQ(lists_under(k1), "nnnn");
    EXPECT_FALSE(mac_good_under(k1));
    // The pool file written anew under the new key as soon as the change
    // succeeded, and again at the end.
    ASSERT_TRUE(file_exists(pool_copy + ".before") && file_exists(pool_copy + ".after"));
    EXPECT_TRUE(read_bytes(pool_copy + ".after") != read_bytes(pool_copy + ".before"))
        << "the pool file was not saved at the change";
    EXPECT_TRUE(read_bytes(secrets + "/randpool.rnpl") != read_bytes(pool_copy + ".after"))
        << "the pool file was not saved at the end";
    for (const auto& [name, bytes] : snapshot())
        EXPECT_EQ(name.rfind("recode_staging.", 0), std::string::npos) << name;

    const std::string pool_after_three = read_bytes(secrets + "/randpool.rnpl");

    // Start 4: P1 three times: the program ends, no file changed.
    const auto before_four = snapshot();
    start_result four = start("s4", {{"QV_PASSES", std::string(P1) + "," + P1 + "," + P1}});
    EXPECT_EQ(four.count("Wrong Passphrase!"), 3u) << four.all();
    EXPECT_TRUE(four.has("closed")) << four.all();
    EXPECT_EQ(snapshot(), before_four);

    // Start 5: P2; 901 s later "Make Prime" asks for the login again, the
    // login is closed: the program ends as "Logout and Quit" ends it, the
    // pool saved (before the key was thrown away) under P2's key.
    start_result five = start("s5", {{"QV_PASSES", P2},
                                     {"QV_POOL_COPY", pool_copy},
                                     {"QV_STEPS", "pool:login,clock+901,menu:27"}});
    EXPECT_TRUE(five.in_order({"login", "started", "menu: Make Prime", "unarmed because of long inactivity",
                               "login closed"}))
        << five.all();
    for (const std::string& s : five.said)
        EXPECT_EQ(s.rfind("other dialog", 0), std::string::npos) << five.all(); // no "Make Prime" dialog
    ASSERT_TRUE(file_exists(pool_copy + ".login"));
    EXPECT_TRUE(read_bytes(secrets + "/randpool.rnpl") != read_bytes(pool_copy + ".login"))
        << "the pool was not saved when the session was thrown away";
    EXPECT_TRUE(pool_deciphers_under(k2));
    EXPECT_TRUE(read_bytes(pool_copy + ".login") != pool_after_three) << "the login did not write the pool file";
}

} // namespace
