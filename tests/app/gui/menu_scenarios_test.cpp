// The program tried as a new user would, through its main menu: each start
// a process of its own (this executable started again), driven by the walk
// driver (tests/app/gui/walk_driver.h: the real session dialogs answered by
// name, menu commands posted as menu events to their items, self-closing
// messages confirmed at once and their texts recorded, a picture of the main
// window and of every dialog met kept as an artefact).
// Covered: a new installation over two starts up to the main window with its
// menus, and "Logout and Quit"; a login after a wrong passphrase reading the
// domain list by its MAC, the login asked again after 901 s of inactivity,
// "Settings", the passphrase change with a fresh salt; three wrong
// passphrases; a closed re-login ending the program; every one of the 29
// menu items opened through the menu.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/main_menu.h"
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
#include "session/dialogs/changPasphr.h"
#include "session/dialogs/session_dialogs.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/app/gui/screenshot.h"
#include "tests/app/gui/scenario_harness.h"
#include "tests/app/gui/walk_driver.h"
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

// The menu scenarios' own dialogs and steps; the walk driver answers the rest.
struct menu_user {
    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (dlg->GetName() == "Settings") {
            d.say("Settings");
            d.later_press(dlg, "ID_BUTTON3");
            return true;
        }
        if (dlg->GetName() == "gnupg_select" && !env("QV_GNUPG_VERSION").empty()) {
            d.choose_gnupg_version(dlg, std::stoi(env("QV_GNUPG_VERSION")));
            return true;
        }
        if (dynamic_cast<changPasphr*>(dlg)) {
            d.say("change passphrase");
            d.type(dlg, "ID_TEXTCTRL1", P1);
            d.type(dlg, "ID_TEXTCTRL2", P2);
            d.type(dlg, "ID_TEXTCTRL3", P2);
            press(dlg, "ID_BUTTON3"); // "Change Salt"
            d.later_press(dlg, "ID_BUTTON2");
            return true;
        }
        return false;
    }

    void on_step(const std::string& s, walk::driver& d)
    {
        harbinwellFrame& frame = *d.frame;
        if (s == "clock+901") {
            clock_offset += 901;
        } else if (s == "title") {
            d.say("title: " + frame.GetTitle().utf8_string());
        } else if (s == "menus") {
            record_menus(frame, d);
        } else if (s == "shot") {
            // From the main loop, not a handler: events may run first.
            frame.Update();
            save_screenshot(&frame, env("QV_SHOTS") + "_main_window", true);
        } else if (s == "lists") {
            std::string seen;
            for (int i = 0; i < 4; ++i)
                seen += read_locked_list(secrets_dir.utf8_string(), i, session_key).find("albe-") != std::string::npos
                            ? "y"
                            : "n";
            d.say("lists with the key: " + seen);
        } else if (s.rfind("pool:", 0) == 0) {
            // A copy of the pool file as it is now, for the parent.
            const std::string pool = secrets_dir.utf8_string() + "/randpool.rnpl";
            write_bytes(env("QV_POOL_COPY") + "." + s.substr(5), read_bytes(pool));
        } else if (s == "key:P2") {
            // The key the pool file is saved under is P2's with the salt in force.
            longnumber key(8);
            longnumber salt(login_salt);
            const bool made = kyprep(key, P2, &salt, &stretch_domain, stretchfactor, unsigned(login_key_length), false);
            d.say(std::string("session key is P2's: ") + (made && key.compare(session_key) == 0 ? "yes" : "no"));
        } else if (s == "domains") {
            d.say("domains: " + std::to_string(domain_list.count));
        } else {
            d.say("no step " + s);
        }
    }

    static void record_menus(harbinwellFrame& frame, walk::driver& d)
    {
        wxMenuBar* bar = frame.GetMenuBar();
        if (!bar) {
            d.say("no menu bar");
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
        d.say("menus:\n" + text);
    }
};

TEST(menu_child, run)
{
    if (env("QV_MENU_SCENARIO").empty())
        GTEST_SKIP() << "started by the scenarios below";
    set_session_clock([] { return int64_t(std::time(nullptr)) + clock_offset; });
    menu_user user;
    std::unique_ptr<scripted_asker> choosers;
    walk::run_child_start(walk::answers_of(user), [&](const std::string& s, walk::driver& d) { user.on_step(s, d); },
                          [&] {
                              // The walk through every item cancels the choosers it meets.
                              if (!env("QV_CANCEL_CHOOSERS").empty()) {
                                  choosers = walk::scripted_user({ask_kind::file, ask_kind::folder});
                                  choosers->cancel_unscripted(ask_kind::file).cancel_unscripted(ask_kind::folder);
                              }
                          });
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
    start_result two = start("s2", {{"QV_ASKS", "yes"}, {"QV_STEPS", "title,shot,menus,lists,menu:Logout and Quit"}});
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
                                      {"QV_STEPS", "domains,clock+901,menu:Settings,pool:before,menu:Change Passphrase,key:P2,pool:after,"
                                                    "menu:Logout and Quit"}});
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
                                     {"QV_STEPS", "pool:login,clock+901,menu:Make Prime"}});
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

// Every item of the menu, opened through the menu in table order after a
// login ("Select Version" before the GnuPG items takes GnuPG 2); each other
// dialog met is closed by its close box, each message confirmed, each
// chooser cancelled; "Logout and Quit" last ends the program.
TEST_F(MenuScenario, EveryMenuItemOpensThroughTheMenu)
{
    start_result one = start("e1", {{"QV_ASKS", "yes,yes"}});
    ASSERT_TRUE(one.has("closed")) << one.all();
    start_result two = start("e2", {{"QV_ASKS", "yes"}, {"QV_STEPS", "menu:Logout and Quit"}});
    ASSERT_TRUE(two.has("started")) << two.all();

    temp_dir gnupg_home;
    std::string steps;
    std::vector<std::string> opened = {"login", "started"};
    for (int k = 1; k <= menu_item_count; ++k) {
        const std::string caption = walk::driver::caption_of(k % menu_item_count); // "Logout and Quit" last
        steps += (steps.empty() ? "" : ",") + ("menu:" + caption);
        opened.push_back("menu: " + caption);
    }
    start_result all = start("e3", {{"QV_PASSES", P1},
                                    {"QV_STEPS", steps},
                                    {"QV_CANCEL_CHOOSERS", "1"},
                                    {"QV_GNUPG_VERSION", "2"},
                                    {"GNUPGHOME", gnupg_home.path()},
                                    {"QV_LIMIT", "150"}});
    EXPECT_TRUE(all.in_order(opened)) << all.all();
    // Each item shows something (its dialog, a message) before the next is picked.
    for (size_t i = 0; i < all.said.size(); ++i)
        if (all.said[i].rfind("menu: ", 0) == 0 && all.said[i] != "menu: Logout and Quit")
            EXPECT_TRUE(i + 1 < all.said.size() && all.said[i + 1].rfind("menu: ", 0) != 0)
                << all.said[i] << " showed nothing: " << all.all();
    EXPECT_EQ(all.count("login"), 1u) << all.all();
    for (const std::string& s : all.said)
        EXPECT_EQ(s.rfind("menu off", 0), std::string::npos) << all.all();
    EXPECT_EQ(all.status, 0) << all.all();
}

} // namespace
