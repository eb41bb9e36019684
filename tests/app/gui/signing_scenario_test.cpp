// Signing tried as a new user would, through the main menu: after the first
// run, "ellip_Sign" a document with the first key, "ellip_Verify" it with the
// public half from "Get Stored Pubkey": "Signature Verified"; one byte of the
// document changed: "Signature rejected".
#include "tests/app/gui/walk_driver.h"

namespace {

const char* const document_text = "A letter from alpha beta, signed before it is sent.\n";

// ---- the child ----

struct signing_user {
    std::string doc;
    int signs = 0, verifies = 0, pickers = 0, private_picks = 0;

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (find_named(dlg, "Create Signature") && find_named(dlg, "Multiple Signatures")) {
            switch (signs++) {
            case 0:
                d.say("key at first: " + d.text_of(dlg, "key id"));
                d.later_press(dlg, "Select other Key");
                break;
            case 1:
                d.say("signing key: " + d.text_of(dlg, "key id"));
                d.later_press(dlg, "Select File");
                break;
            case 2:
                d.say("file to sign: " + d.text_of(dlg, "file"));
                d.later_press(dlg, "Create Signature");
                break;
            default: d.later_press(dlg, "Cancel/Exit");
            }
            return true;
        }
        // The private-key picker ("Select other Key").
        if (find_named(dlg, "ID_BUTTON2") && find_named(dlg, "ID_LISTBOX1") && !find_named(dlg, "ID_BUTTON12")) {
            wxListBox* list = d.list_of(dlg, "ID_LISTBOX1");
            d.say("private picker:\n" + d.rows_of(dlg, "ID_LISTBOX1"));
            for (unsigned i = 0; list && i < list->GetCount(); ++i)
                if (list->GetString(i).Contains("alpha"))
                    list->SetSelection(int(i));
            d.later_press(dlg, ++private_picks > 2 ? "ID_BUTTON1" : "ID_BUTTON2");
            return true;
        }
        if (find_named(dlg, "Load") && find_named(dlg, "key_list")) {
            wxListBox* list = d.list_of(dlg, "key_list");
            d.say("public picker " + std::to_string(++pickers) + ":\n" + d.rows_of(dlg, "key_list"));
            for (unsigned i = 0; list && i < list->GetCount(); ++i)
                if (list->GetString(i).Contains("alpha"))
                    list->SetSelection(int(i));
            d.later_press(dlg, pickers > 2 ? "Cancel/Exit" : "Load");
            return true;
        }
        if (find_named(dlg, "ID_BUTTON6") && find_named(dlg, "ID_TEXTCTRL8")) {
            switch (verifies++) {
            case 0: d.later_press(dlg, "ID_BUTTON2"); break; // "Get Stored Pubkey"
            case 1:
                d.say("verifying key: " + d.text_of(dlg, "ID_TEXTCTRL2") + " " + d.text_of(dlg, "ID_TEXTCTRL4"));
                d.later_press(dlg, "ID_BUTTON1"); // "Select File to Prove"
                break;
            case 2:
                d.say("to prove: " + d.text_of(dlg, "ID_TEXTCTRL1") + " with " + d.text_of(dlg, "ID_TEXTCTRL9"));
                d.later_press(dlg, "ID_BUTTON6"); // "Prove ECCS Signature"
                break;
            case 3: {
                d.say("result: " + d.text_of(dlg, "ID_TEXTCTRL8"));
                // One byte of the document changed, then proved again.
                std::string bytes = read_bytes(doc);
                bytes[5] ^= 0x01;
                write_bytes(doc, bytes);
                d.later_press(dlg, "ID_BUTTON6");
                break;
            }
            case 4:
                d.say("result after the change: " + d.text_of(dlg, "ID_TEXTCTRL8"));
                d.later_press(dlg, "ID_BUTTON5"); // "Cancel/Exit"
                break;
            default: d.later_press(dlg, "ID_BUTTON5");
            }
            return true;
        }
        return false;
    }
};

// A new user's first signature: "Select File", then "Create Signature" with
// whatever the dialog offers (key, hash), picking the first key when asked.
struct defaults_user {
    int signs = 0, picks = 0;
    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (find_named(dlg, "Create Signature") && find_named(dlg, "Multiple Signatures")) {
            const std::string key = d.text_of(dlg, "key id");
            if (signs == 0)
                d.say("key offered: " + key);
            // Without a key of the user's offered, the user picks one first.
            if (signs == 0 && key.find("albe-") == std::string::npos) {
                d.later_press(dlg, "Select other Key");
                ++picks;
                if (picks > 2)
                    signs = 3;
                return true;
            }
            switch (signs++) {
            case 0: d.later_press(dlg, "Select File"); break;
            case 1:
                d.say("signing with: " + key);
                d.later_press(dlg, "Create Signature");
                break;
            default: d.later_press(dlg, "Cancel/Exit");
            }
            return true;
        }
        if (find_named(dlg, "ID_BUTTON2") && find_named(dlg, "ID_LISTBOX1") && !find_named(dlg, "ID_BUTTON12")) {
            d.say("private picker");
            if (wxListBox* list = d.list_of(dlg, "ID_LISTBOX1"); list && list->GetCount() > 0)
                list->SetSelection(0);
            d.later_press(dlg, "ID_BUTTON2");
            return true;
        }
        return false;
    }
};

TEST(signing_defaults_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    defaults_user user;
    const std::string doc = env("QV_DOC");
    std::unique_ptr<scripted_asker> files;
    walk::run_child_start(walk::answers_of(user), nullptr, [&] {
        files = walk::scripted_user({ask_kind::file});
        files->file(wxString::FromUTF8(doc), {}, scripted_asker::maybe);
    });
}

TEST(signing_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    signing_user user;
    user.doc = env("QV_DOC");
    std::unique_ptr<scripted_asker> files;
    walk::run_child_start([&](wxDialog* dlg, walk::driver& d) { return user.on_dialog(dlg, d); }, nullptr, [&] {
        files = walk::scripted_user({ask_kind::file});
        files->file_by([&](const file_question&) { return wxString::FromUTF8(user.doc); }, scripted_asker::maybe);
    });
}

// ---- the parent ----

class SigningWalk : public walk::scenario {};

TEST_F(SigningWalk, SignWithTheFirstKeyThenVerifyWithItsStoredPublicHalf)
{
    const std::string doc = work + "/letter.txt";
    write_bytes(doc, document_text);
    first_run("signing_child.run", {{"QV_STEPS", "menu:Logout and Quit"}});
    const start_result r =
        login("signing_child.run",
              {{"QV_DOC", doc}, {"QV_STEPS", "menu:ellip_Sign,menu:ellip_Verify,menu:Logout and Quit"}});

    const std::string key = walk::said_starting(r, "signing key: ");
    EXPECT_NE(key.find("albe-"), std::string::npos) << r.all();
    EXPECT_TRUE(r.has("file to sign: " + doc)) << r.all();
    EXPECT_TRUE(r.has("Signature was created (*.ecsg) \n in directory of signed document.")) << r.all();
    ASSERT_TRUE(file_exists(doc + ".ecsg")) << r.all();
    const std::string sig = read_bytes(doc + ".ecsg");
    EXPECT_EQ(sig.rfind("Domnam: velmor_768_1\n r: ", 0), 0u) << sig; // the first key pair's domain
    EXPECT_NE(sig.find(" \nHash: skein "), std::string::npos) << sig; // the settings' default hash

    EXPECT_NE(walk::said_starting(r, "public picker 1:").find("albe-"), std::string::npos) << r.all();
    const std::string verifying = walk::said_starting(r, "verifying key: ");
    EXPECT_EQ(verifying, "verifying key: " + key.substr(13) + " velmor_768_1") << r.all();
    EXPECT_TRUE(r.has("to prove: " + doc + " with " + doc + ".ecsg")) << r.all();
    EXPECT_TRUE(r.has("result: Signature Verified")) << r.all();
    EXPECT_TRUE(r.has("result after the change: Signature rejected")) << r.all();
    // Nothing but the document and its signature in the folder.
    EXPECT_EQ(names_in(work).size(), 5u) << r.all(); // three pictures, letter.txt, letter.txt.ecsg
}

} // namespace

namespace {

// A fresh installation as a new user meets it (no secrets folder, no key
// tray: both made on request; the first start ends saying so), then in the
// second start, with no settings file yet, a signature with the defaults.
TEST_F(SigningWalk, ANewInstallationSignsWithTheDefaults)
{
    run_command("rm -rf '" + tray + "'");
    const std::string doc = work + "/first letter.txt";
    write_bytes(doc, document_text);
    const start_result two = first_run("signing_defaults_child.run",
                                       {{"QV_DOC", doc}, {"QV_STEPS", "menu:ellip_Sign,menu:Logout and Quit"}},
                                       "yes,yes,yes");
    EXPECT_EQ(walk::names_in(tray.substr(0, tray.rfind('/'))),
              (std::vector<std::string>{"key_tray", "x_secrets"}));
    EXPECT_TRUE(two.has("menu: ellip_Sign")) << two.all();
    EXPECT_NE(walk::said_starting(two, "signing with: ").find("albe-"), std::string::npos) << two.all();
    EXPECT_TRUE(two.has("Signature was created (*.ecsg) \n in directory of signed document.")) << two.all();
    ASSERT_TRUE(file_exists(doc + ".ecsg")) << two.all();
    const std::string sig = read_bytes(doc + ".ecsg");
    EXPECT_EQ(sig.rfind("Domnam: velmor_768_1\n r: ", 0), 0u) << sig; // the first key pair's
    // Its default hash covers that domain.
    EXPECT_NE(sig.find(" \nHash: skein "), std::string::npos) << sig;
    // A new installation signs with its defaults without a word of error or warning.
    for (const std::string& said : two.said)
        for (const char* wrong : {"error", "Error", "not found", "failed", "rejected", "Questionable"})
            EXPECT_EQ(said.find(wrong), std::string::npos) << said;
}

} // namespace
