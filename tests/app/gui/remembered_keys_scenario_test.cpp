// The keys a session opens on, tried as a new user would: a new
// installation with its first key pair, then a login whose first dialog is
// "Make&Timestamp" (stamped with no key picked) and then "Create Privkey"
// ("Export Public Part" with no key loaded); "settings.txt" names the key
// pair afterwards. Each start is this executable started again
// (walk_driver.h); dialogs are answered by name, menu commands posted as
// menu events; only the file selector is answered through the asker.
#include "tests/app/gui/walk_driver.h"

namespace {

// ---- the child ----

struct first_dialogs_user {
    int stamp_phase = 0, maker_phase = 0;

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (find_named(dlg, "ID_CLI_NAM")) {
            // "Make&Timestamp": the key it opens on, then "Do Stamping"; then "Cancel/Exit".
            if (stamp_phase++ == 0) {
                d.say("stamper: " + d.text_of(dlg, "ID_KYID_CTRL"));
                d.type(dlg, "ID_STAMPEE_CTRL", env("QV_DOC"));
                d.type(dlg, "ID_TIM_SIG_FIL_CTRL", env("QV_DOC") + ".ects");
                d.later_press(dlg, "ID_BUTTON2");
            } else {
                d.later_press(dlg, "ID_BUTTON1");
            }
        } else if (dlg->GetName() == "ellip_ky_sav") {
            // "Create Privkey": the key it opens on, then "Export Public Part"; then "Cancel/Exit".
            if (maker_phase++ == 0) {
                d.say("maker: " + d.text_of(dlg, "ID_TEXTCTRL1"));
                d.later_press(dlg, "ID_BUTTON3");
            } else {
                d.later_press(dlg, "ID_BUTTON1");
            }
        } else if (find_named(dlg, "ID_LISTBOX1") && find_named(dlg, "ID_BUTTON2")) {
            d.say("private-key picker opened");
            close_box(dlg);
        } else {
            return false;
        }
        return true;
    }
};

TEST(remembered_keys_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    first_dialogs_user user;
    std::unique_ptr<scripted_asker> files;
    walk::run_child_start(walk::answers_of(user), nullptr, [&files](walk::driver& d) {
        const std::string tray = env("QV_TRAY");
        files = walk::scripted_user({ask_kind::file});
        files->file_by(
            [tray, &d](const file_question& q) {
                d.say("file: " + q.default_name.utf8_string());
                return wxString::FromUTF8(tray + "/") + q.default_name;
            },
            scripted_asker::maybe);
    });
}

// ---- the parent ----

class RememberedKeysScenario : public walk::scenario {};

TEST_F(RememberedKeysScenario, TheFirstDialogsOfALoginOpenOnTheRememberedKeyPair)
{
    const std::string docs = new_folder("docs");
    const std::string doc = docs + "/contract.txt";
    write_bytes(doc, "We agree on everything, as of today.\n");
    first_run("remembered_keys_child.run", {{"QV_STEPS", "menu:Logout and Quit"}});
    // The settings name the pair made: the first run remembered it.
    const std::string settings = read_bytes(secrets + "/settings.txt");
    const size_t at = settings.find(" privkey: albe-");
    ASSERT_NE(at, std::string::npos) << settings;
    const std::string id = settings.substr(at + 10, settings.find(' ', at + 10) - (at + 10));
    EXPECT_NE(settings.find(" pubkey: " + id + " \n"), std::string::npos) << settings;

    const start_result r = login("remembered_keys_child.run",
                                 {{"QV_DOC", doc},
                                  {"QV_TRAY", tray},
                                  {"QV_LIMIT", "90"},
                                  {"QV_STEPS", "menu:Make&Timestamp,menu:Create Privkey,menu:Logout and Quit"}});
    // Not the start-up key "73": the remembered pair, with nothing picked.
    EXPECT_TRUE(r.has("stamper: " + id)) << r.all();
    EXPECT_FALSE(r.has("private-key picker opened")) << r.all();
    EXPECT_TRUE(r.has("Timestamp generated!")) << r.all();
    EXPECT_TRUE(file_exists(doc + ".ects")) << r.all();
    EXPECT_TRUE(r.has("maker: " + id)) << r.all();
    EXPECT_EQ(walk::said_starting(r, "There is not yet a private key stored locally"), "") << r.all();
    EXPECT_TRUE(file_exists(tray + "/" + id + ".pell")) << r.all();
    EXPECT_NE(read_bytes(secrets + "/settings.txt").find(" privkey: " + id + " \n"), std::string::npos);
}

} // namespace
