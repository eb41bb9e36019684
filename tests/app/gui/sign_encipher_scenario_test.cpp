// "sign+encrypt" tried as a new user would: a new installation over two
// starts (the first run makes the key pair), the login of a third start,
// then from the main menu "sign+encrypt", a dropped document, the signer and
// the recipient chosen in the two key pickers, "Do Sign && Enciph"; then
// "ellip_decrypt" gives back the document and its signature file, and
// "ellip_Verify" accepts it. Each start is this executable started again
// (walk_driver.h); the dialogs are answered by name.
#include "tests/app/gui/walk_driver.h"

#include <wx/choice.h>

namespace {

// ---- the child ----

// The user's road through each dialog, one action per visit.
struct sign_encipher_user {
    int sign_stage = 0, decipher_stage = 0, verify_stage = 0;

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (find_named(dlg, "ID_NADACHECKBOX"))
            sign_dialog(dlg, d);
        else if (find_named(dlg, "ID_CHECKBOX1") && find_named(dlg, "ID_BUTTON4"))
            decipher_dialog(dlg, d);
        else if (find_named(dlg, "ID_TEXTCTRL8") && find_named(dlg, "ID_BUTTON6"))
            verify_dialog(dlg, d);
        else if (wxListBox* list = d.list_of(dlg, "ID_LISTBOX1")) {
            d.say("private picker: " + std::to_string(list->GetCount()) + " keys");
            if (list->GetCount() > 0)
                list->SetSelection(0);
            d.later_press(dlg, "ID_BUTTON2"); // "Load Selected\n Private Key"
        } else if (wxListBox* keys = d.list_of(dlg, "key_list")) {
            d.say("public picker: " + std::to_string(keys->GetCount()) + " keys");
            if (keys->GetCount() > 0)
                keys->SetSelection(0);
            d.later_press(dlg, "Load");
        } else
            return false;
        return true;
    }
    void sign_dialog(wxDialog* dlg, walk::driver& d)
    {
        switch (sign_stage++) {
        case 0: {
            d.say("sign dialog");
            walk::driver::drop_on(dlg, "ID_TEXTCTRL1", env("QV_DOC"));
            const std::string proposed = d.text_of(dlg, "ID_TEXTCTRL4");
            d.say(proposed.rfind(env("QV_DOCS") + "/", 0) == 0 ? "output proposed beside" : "output proposed elsewhere");
            d.type(dlg, "ID_TEXTCTRL4", env("QV_OUTPUT"));
            // No settings yet: nothing is preset; the user picks "AES" and leaves the hash.
            if (auto* ciphers = wxDynamicCast(find_named(dlg, "ID_CHOICE1"), wxChoice))
                ciphers->SetSelection(ciphers->FindString("AES         (16 byte, CBC)"));
            d.later_press(dlg, "ID_BUTTON4"); // "sel. signing key"
            break;
        }
        case 1: d.later_press(dlg, "ID_BUTTON3"); break; // "sel. key of recipient"
        case 2:
            d.say("signer: " + d.text_of(dlg, "ID_TEXTCTRL3"));
            d.say("recipient: " + d.text_of(dlg, "ID_TEXTCTRL2"));
            d.later_press(dlg, "ID_BUTTON5"); // "Do Sign && Enciph"
            break;
        default: d.later_press(dlg, "ID_BUTTON1"); // "Exit/Cancel"
        }
    }
    // "ellip_decrypt": the cipher file dropped (its key loads by the
    // header's ID), "Do Decipher", "Close/Exit".
    void decipher_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (decipher_stage++ == 0) {
            d.say("decipher dialog");
            walk::driver::drop_on(dlg, "ID_TEXTCTRL1", env("QV_OUTPUT"));
            d.say("decipher key: " + d.text_of(dlg, "ID_TEXTCTRL2"));
            d.later_press(dlg, "ID_BUTTON4"); // "Do Decipher"
        } else
            d.later_press(dlg, "ID_BUTTON3"); // "Close/Exit"
    }
    // "ellip_Verify": the restored document dropped (its ".ecsg" beside it),
    // the signer's stored public key, "Prove ECCS Signature".
    void verify_dialog(wxDialog* dlg, walk::driver& d)
    {
        switch (verify_stage++) {
        case 0:
            d.say("verify dialog");
            walk::driver::drop_on(dlg, "ID_TEXTCTRL1", env("QV_RESTORED"));
            d.say("signature file: " + d.text_of(dlg, "ID_TEXTCTRL9"));
            d.later_press(dlg, "ID_BUTTON2"); // "Get Stored Pubkey"
            break;
        case 1: d.later_press(dlg, "ID_BUTTON6"); break; // "Prove ECCS Signature"
        case 2:
            d.say("verdict: " + d.text_of(dlg, "ID_TEXTCTRL8"));
            d.later_press(dlg, "ID_BUTTON5"); // "Cancel/Exit"
            break;
        default: break;
        }
    }
};

TEST(sign_encipher_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    sign_encipher_user user;
    walk::run_child_start(walk::answers_of(user), nullptr);
}

// ---- the parent ----

class SignEncipherScenario : public walk::scenario {};

TEST_F(SignEncipherScenario, SignAndEncipherAfterTheFirstRunAndReadItBack)
{
    const std::string docs = new_folder("docs"), inbox = new_folder("inbox");
    const std::string doc = docs + "/minutes of the meeting.txt";
    write_bytes(doc, "The board met and agreed.\nsplit_here: end_sig: X: stay in the text.\n");
    const std::string output = inbox + "/for_alpha.bin";
    const std::string restored = inbox + "/minutes_of_the_meeting.txt";

    // Starts 1 and 2: the first run with the key pair, then "Logout and Quit".
    first_run("sign_encipher_child.run", {{"QV_STEPS", "menu:Logout and Quit"}});
    // Start 3: the login, then the walk; no domain list of their own, the
    // first key pair's domain is built in.
    const start_result two =
        login("sign_encipher_child.run",
              {{"QV_DOC", doc},
               {"QV_DOCS", docs},
               {"QV_OUTPUT", output},
               {"QV_RESTORED", restored},
               {"QV_LIMIT", "90"},
               {"QV_STEPS", "menu:sign+encrypt,menu:ellip_decrypt,menu:ellip_Verify,menu:Logout and Quit"}});
    EXPECT_TRUE(two.has("menu: sign+encrypt")) << two.all();
    EXPECT_TRUE(two.has("sign dialog")) << two.all();
    EXPECT_TRUE(two.has("output proposed beside")) << two.all();
    EXPECT_TRUE(two.has("private picker: 1 keys")) << two.all();
    EXPECT_TRUE(two.has("public picker: 1 keys")) << two.all();
    EXPECT_TRUE(two.has(" Signature created !")) << two.all();
    EXPECT_TRUE(two.has("concatenated signature and file successfully enciphered!")) << two.all();
    // "ellip_decrypt" gives back the document and its signature file.
    EXPECT_TRUE(two.has("decipher dialog")) << two.all();
    EXPECT_TRUE(two.has("splitting successful!\n you may now check validity of the signature manually\nnot done "
                        "automatically for security reasons:\nmust select public signer key with due awareness!!") ||
                two.has("news: splitting successful!\n you may now check validity of the signature manually\nnot "
                        "done automatically for security reasons:\nmust select public signer key with due awareness!!"))
        << two.all();
    EXPECT_EQ(read_bytes(restored), read_bytes(doc));
    EXPECT_TRUE(file_exists(restored + ".ecsg"));
    EXPECT_FALSE(file_exists(restored + ".sf"));
    // "ellip_Verify" accepts it under the signer's stored key.
    EXPECT_TRUE(two.has("verify dialog")) << two.all();
    EXPECT_TRUE(two.has("signature file: " + restored + ".ecsg")) << two.all();
    EXPECT_TRUE(two.has("verdict: Signature Verified")) << two.all();
    // Beside the document nothing was left; the cipher file is where it was asked for.
    EXPECT_TRUE(file_exists(output)) << read_bytes(dir.file("child.log"));
    EXPECT_EQ(run_command("ls -A '" + docs + "'"), "minutes of the meeting.txt\n");
}

} // namespace
