// "ellip_encrypt" tried as a new user would: a new installation over two
// starts, a third start with the login, then the menu item, a file dropped
// onto the dialog, the user's own stored key picked from the store and "Do
// Encipher". Each start is this executable started again in a child process
// (walk_driver.h); the child answers the dialogs by name and records every
// message it confirms.
#include "pkcipher/cipher_formats.h"
#include "tests/app/gui/walk_driver.h"

#include <regex>

namespace {

// ---- the child ----

// The encipher dialog and its key picker; the rest is the driver's.
struct encipher_user {
    int phase = 0, picked = 0;

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (find_named(dlg, "ID_NADABOX")) {
            // Drop the file, pick a stored key, "Do Encipher", "Exit/Cancel".
            switch (phase++) {
            case 0:
                d.say("encipher dialog");
                walk::driver::drop_on(dlg, "ID_TEXTCTRL1", env("QV_PLAIN"));
                d.later_press(dlg, "ID_BUTTON2");
                break;
            case 1:
                d.say("recipient: " + d.text_of(dlg, "ID_TEXTCTRL2"));
                d.later_press(dlg, "ID_BUTTON5");
                break;
            default: d.later_press(dlg, "ID_BUTTON4");
            }
            return true;
        }
        if (find_named(dlg, "key_list") && find_named(dlg, "Load")) {
            if (picked++) {
                d.later_press(dlg, "Cancel/Exit"); // one try only
                return true;
            }
            d.load_first_key(dlg);
            return true;
        }
        return false;
    }
};

TEST(pk_encipher_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    encipher_user user;
    walk::run_child_start(walk::answers_of(user), nullptr);
}

// ---- the parent ----

class PkEncipherScenario : public walk::scenario {};

TEST_F(PkEncipherScenario, ANewUserEnciphersAFileForAStoredKey)
{
    const std::string docs = new_folder("docs");
    const std::string plain = docs + "/holiday plans.txt";
    write_bytes(plain, "Meet at the old mill at noon.\n");

    first_run("pk_encipher_child.run", {{"QV_STEPS", "menu:Logout and Quit"}}); // the key pair, then quit
    // No domain list of their own: the first key pair's domain is built in.
    const start_result three =
        login("pk_encipher_child.run",
              {{"QV_PLAIN", plain}, {"QV_LIMIT", "90"}, {"QV_STEPS", "menu:ellip_encrypt,menu:Logout and Quit"}});
    EXPECT_TRUE(three.has("encipher dialog")) << three.all();
    EXPECT_TRUE(three.has("picker rows: 1")) << three.all();
    EXPECT_TRUE(three.has("new public key accepted")) << three.all();
    EXPECT_TRUE(three.has("enciphered")) << three.all();

    // One new file beside the plain one, named by twelve hex digits (fewer
    // only when the leading random bytes are zero), and nothing else.
    const std::vector<std::string> names = names_in(docs);
    ASSERT_EQ(names.size(), 2u) << three.all();
    std::string cipher;
    for (const std::string& n : names)
        if (n != "holiday plans.txt")
            cipher = n;
    EXPECT_TRUE(std::regex_match(cipher, std::regex("[0-9a-f]{2,12}"))) << cipher;
    EXPECT_GE(cipher.size(), 10u) << cipher;
    ell_header_tokens t;
    ASSERT_EQ(read_ell_header_file(docs + "/" + cipher, t), 5);
    const std::string recipient = walk::said_starting(three, "recipient: ");
    ASSERT_NE(recipient, "") << three.all();
    EXPECT_EQ("recipient: " + t.key_id, recipient);
    EXPECT_EQ(t.cipher_name, "F_cnt_1c"); // the settings' "F_cnt_lc" presets that entry
    EXPECT_EQ(read_bytes(plain), "Meet at the old mill at noon.\n");
}

} // namespace
