// "ellip_decrypt" tried as a new user would: a new installation over two
// starts, then a start with the login in which the user enciphers a file for
// the own stored key ("ellip_encrypt"), opens "ellip_decrypt", drops the
// cipher file (the key loads itself) and presses "Do Decipher"; again with
// an "intrinsic" NADA cap and with a password cap. Each start is this
// executable started again in a child process (walk_driver.h); the child
// answers the dialogs by name and records every message it confirms.
#include "tests/app/gui/walk_driver.h"

#include <regex>
#include <wx/checkbox.h>

namespace {

const char* const cap_word = "shared cap word";

// ---- the child ----

// The encipher and decipher dialogs, the cap question and the key picker,
// one round of QV_CAPS per encipherment and decipherment.
struct decipher_user {
    std::vector<std::string> caps = split(env("QV_CAPS"));
    int phase = 0;
    // Cleared when that dialog goes: a later one may sit at the same address.
    wxWeakRef<wxDialog> phase_of;
    size_t round = 0, cap_round = size_t(-1);
    int caps_in_round = 0;
    std::set<std::string> dropped;

    const std::string& cap() const
    {
        static const std::string none;
        return round < caps.size() ? caps[round] : none;
    }
    void restart_phases(wxDialog* dlg)
    {
        if (dlg != phase_of.get()) {
            phase_of = dlg;
            phase = 0;
        }
    }

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (find_named(dlg, "ID_NADABOX")) {
            encipher_dialog(dlg, d);
            return true;
        }
        if (find_named(dlg, "ID_STATICTEXT6") && find_named(dlg, "ID_BUTTON4") && find_named(dlg, "ID_CHECKBOX1")) {
            decipher_dialog(dlg, d);
            return true;
        }
        if (find_named(dlg, "ID_BUTTON2") && find_named(dlg, "ID_CHECKBOX1") && find_named(dlg, "ID_TEXTCTRL1") &&
            !find_named(dlg, "ID_TEXTCTRL2")) {
            cap_question(dlg, d);
            return true;
        }
        if (find_named(dlg, "key_list") && find_named(dlg, "Load")) {
            d.load_first_key(dlg);
            return true;
        }
        return false;
    }
    // Drop the file, tick the cap box on a cap round, pick the stored key,
    // "Do Encipher", "Exit/Cancel".
    void encipher_dialog(wxDialog* dlg, walk::driver& d)
    {
        restart_phases(dlg);
        switch (phase++) {
        case 0:
            d.say("encipher dialog");
            walk::driver::drop_on(dlg, "ID_TEXTCTRL1", env("QV_PLAIN"));
            if (auto* box = wxDynamicCast(find_named(dlg, "ID_NADABOX"), wxCheckBox))
                box->SetValue(cap() != "none");
            d.later_press(dlg, "ID_BUTTON2");
            break;
        case 1: d.later_press(dlg, "ID_BUTTON5"); break;
        default: d.later_press(dlg, "ID_BUTTON4");
        }
    }
    // Drop the newest cipher file, "Do Decipher", "Close/Exit".
    void decipher_dialog(wxDialog* dlg, walk::driver& d)
    {
        restart_phases(dlg);
        if (phase++ != 0) {
            ++round;
            d.later_press(dlg, "ID_BUTTON3");
            return;
        }
        d.say("decipher dialog");
        const std::string docs = env("QV_DOCS");
        std::string newest;
        for (const std::string& n : walk::names_in(docs))
            if (std::regex_match(n, std::regex("[0-9a-f]{2,12}")) && !dropped.count(n))
                newest = n;
        dropped.insert(newest);
        // The drop may show messages of its own: it runs after this tick.
        wxWeakRef<wxDialog> target(dlg);
        d.later(dlg, [&d, target, path = docs + "/" + newest] {
            if (!target)
                return;
            walk::driver::drop_on(target.get(), "ID_TEXTCTRL1", path);
            d.say("decipher key: " + d.text_of(target.get(), "ID_TEXTCTRL2"));
            press(target.get(), "ID_BUTTON4");
        });
    }
    // The cap question: "intrinsic" as it stands, or the password; more than
    // one question per encipherment and decipherment is given up.
    void cap_question(wxDialog* dlg, walk::driver& d)
    {
        d.say("cap question");
        if (cap_round != round) {
            cap_round = round;
            caps_in_round = 0;
        }
        if (++caps_in_round > 2 || cap() == "none") {
            d.later_press(dlg, "ID_BUTTON1");
            return;
        }
        if (cap() == "password")
            d.type(dlg, "ID_TEXTCTRL1", cap_word);
        d.later_press(dlg, "ID_BUTTON2");
    }
};

TEST(pk_decipher_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    decipher_user user;
    walk::run_child_start(walk::answers_of(user), nullptr);
}

// ---- the parent ----

class PkDecipherScenario : public walk::scenario {};

TEST_F(PkDecipherScenario, ANewUserDeciphersWhatWasEncipheredForTheOwnKey)
{
    const std::string docs = new_folder("docs");
    const std::string plain = docs + "/holiday plans.txt";
    const std::string text = "Meet at the old mill at noon.\n";
    write_bytes(plain, text);

    first_run("pk_decipher_child.run", {{"QV_STEPS", "menu:Logout and Quit"}});
    // No domain list of their own: the first key pair's domain is built in.
    const std::string round = "menu:ellip_encrypt,menu:ellip_decrypt,";
    const start_result three = login("pk_decipher_child.run", {{"QV_PLAIN", plain},
                                                               {"QV_DOCS", docs},
                                                               {"QV_LIMIT", "150"},
                                                               {"QV_CAPS", "none,intrinsic,password"},
                                                               {"QV_STEPS", round + round + round + "menu:Logout and Quit"}});
    EXPECT_EQ(three.count("encipher dialog"), 3u) << three.all();
    EXPECT_EQ(three.count("decipher dialog"), 3u) << three.all();
    // The key the plain header names loaded itself; the capped files then
    // came off with the same key.
    EXPECT_EQ(three.count("sucessfully selected appropriate private key."), 1u) << three.all();
    const std::string key = walk::said_starting(three, "decipher key: ");
    ASSERT_NE(key, "") << three.all();
    EXPECT_NE(key, "decipher key: ") << three.all();
    EXPECT_EQ(three.count("successfully deciphered!\nPlaintext was put into the\ncipherfile's folder."), 3u)
        << three.all();
    EXPECT_EQ(three.count("Appears to have intrinsic NADA-Cap :-)"), 1u) << three.all();
    EXPECT_EQ(three.count("successful decapping!"), 1u) << three.all();
    // Cap questions: two when enciphering, one when deciphering the password cap.
    EXPECT_EQ(three.count("cap question"), 3u) << three.all();

    // The file is back each time beside the cipher files, an earlier one kept
    // under a free "_old" name; nothing else is new.
    std::set<std::string> names;
    for (const std::string& n : names_in(docs))
        if (!std::regex_match(n, std::regex("[0-9a-f]{2,12}")))
            names.insert(n);
    EXPECT_EQ(names_in(docs).size() - names.size(), 3u) << three.all();
    EXPECT_EQ(names, (std::set<std::string>{"holiday plans.txt", "holiday_plans.txt", "holiday_plans.txt_old",
                                             "holiday_plans.txt_old1"}))
        << three.all();
    for (const char* n : {"holiday plans.txt", "holiday_plans.txt", "holiday_plans.txt_old", "holiday_plans.txt_old1"})
        EXPECT_EQ(read_bytes(docs + "/" + n), text) << n;
}

} // namespace
