// The GnuPG menu tried as a new user would, with the system's GnuPG 2.2 in a
// throwaway home that holds one key made with GnuPG directly (as the key
// manager asks for when there is none): "Select Version" -> "gpg";
// "Manage Privkeys" > "Make new"; "GPG Sign" a file with the new key; "GPG
// Verify" turns green; the file changed: red; "GPG Encrypt" for the new key
// and "GPG Decrypt" back; a wrong passphrase at "GPG Sign" disables the six.
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/dialogs/gpg_verify.h"
#include "gnupg/globals.h"
#include "tests/app/gui/walk_driver.h"

#include <cstdlib>
#include <wx/choice.h>

namespace {

const char* const new_key_pass = "new key pass phrase";
const char* const old_key_pass = "old key pass phrase";
const char* const document_text = "Terms agreed on, to be signed with GnuPG.\n";
const char* const six[] = {"Manage PubKeys", "Manage Privkeys", "GPG Sign", "GPG Verify", "GPG Encrypt", "GPG Decrypt"};

// ---- the child ----

struct gnupg_user {
    std::string doc;
    std::vector<wxString> chosen; // file selector answers in turn
    const char* pass = new_key_pass;
    int privs = 0, signs = 0, verifies = 0, encs = 0, decs = 0, pubs = 0;

    static int row_with(wxListBox* list, const char* text)
    {
        for (unsigned i = 0; list && i < list->GetCount(); ++i)
            if (list->GetString(i).Contains(text))
                return int(i);
        return -1;
    }

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        const wxString name = dlg->GetName();
        if (name == "gnupg_select") {
            d.choose_gnupg_version(dlg, 2); // GnuPG 2, the `gpg` the keys were made with
        } else if (name == "pw_request") {
            d.say("passphrase asked");
            d.type(dlg, "passphrase", pass);
            d.later_press(dlg, "submit");
        } else if (name == "gpg_manag_priv") {
            wxListBox* list = d.list_of(dlg, "ID_LISTBOX1");
            const int stage = privs++;
            d.say("private keys " + std::to_string(stage) + ":\n" + d.rows_of(dlg, "ID_LISTBOX1"));
            if (stage == 0) {
                d.later_press(dlg, "ID_BUTTON2"); // "Make new"
            } else {
                const int row = row_with(list, "Newcomer");
                if (row >= 0)
                    list->SetSelection(row);
                d.later_press(dlg, "ID_BUTTON4"); // "Select for\nsigning"
            }
        } else if (name == "gpg_new_keyDialog") {
            d.type(dlg, "name", "Newcomer Walk");
            d.type(dlg, "comment", "first key");
            d.type(dlg, "email", "newcomer@example.org");
            if (auto* length = wxDynamicCast(find_named(dlg, "keylength"), wxChoice))
                length->SetSelection(0); // 1024: quick to make
            d.type(dlg, "passphrase", new_key_pass);
            d.type(dlg, "passphrase_again", new_key_pass);
            d.later_press(dlg, "make");
        } else if (name == "gnupg_sign") {
            const int stage = signs++;
            if (stage == 0 || stage == 3) {
                d.say("signing with: " + d.text_of(dlg, "keyinfo"));
                chosen.push_back(wxString::FromUTF8(doc));
                d.later_press(dlg, "select_file");
            } else if (stage == 1 || stage == 4) {
                d.say("signature proposed: " + d.text_of(dlg, "signature"));
                pass = stage == 1 ? new_key_pass : "not the passphrase";
                d.later_press(dlg, "sign");
            } else {
                d.later_press(dlg, "exit");
            }
        } else if (name == "gpg_verify") {
            auto* status = wxDynamicCast(find_named(dlg, "status"), wxTextCtrl);
            auto* view = dynamic_cast<gpg_verify*>(dlg);
            auto colour = [&] {
                if (!status || !view)
                    return std::string("?");
                const wxColour c = status->GetBackgroundColour();
                return std::string(c == view->good_colour ? "green" : c == view->bad_colour ? "red" : "grey");
            };
            const int stage = verifies++;
            if (stage == 0) {
                chosen.push_back(wxString::FromUTF8(doc));
                d.later_press(dlg, "select_document");
            } else if (stage == 1) {
                d.say("verify: " + d.text_of(dlg, "document") + " with " + d.text_of(dlg, "signature"));
                d.later_press(dlg, "select_signer"); // the signer: the new key
            } else if (stage == 2) {
                d.say("signer: " + d.text_of(dlg, "keyline"));
                d.later_press(dlg, "verify");
            } else if (stage == 3) {
                d.say("verified: " + colour());
                d.say("status: " + d.text_of(dlg, "status"));
                std::string bytes = read_bytes(doc);
                bytes[3] ^= 0x20;
                write_bytes(doc, bytes);
                d.later_press(dlg, "verify");
            } else if (stage == 4) {
                d.say("after the change: " + colour());
                std::string bytes = read_bytes(doc);
                bytes[3] ^= 0x20; // as it was
                write_bytes(doc, bytes);
                d.later_press(dlg, "exit");
            } else {
                d.later_press(dlg, "exit");
            }
        } else if (name == "gpg_enc_dialog") {
            const int stage = encs++;
            if (stage == 0) {
                chosen.push_back(wxString::FromUTF8(doc));
                d.later_press(dlg, "ID_BUTTON5"); // "Select Plainfile"
            } else if (stage == 1) {
                d.later_press(dlg, "ID_BUTTON6"); // "Select\nrecipient key"
            } else if (stage == 2) {
                d.say("encipher: " + d.text_of(dlg, "ID_TEXTCTRL2") + " to " + d.text_of(dlg, "ID_TEXTCTRL1") +
                      " for " + d.text_of(dlg, "ID_TEXTCTRL5"));
                d.later_press(dlg, "ID_BUTTON3"); // "Make GnuPG Cipher"
            } else {
                d.later_press(dlg, "ID_BUTTON1"); // "Exit"
            }
        } else if (name == "gpg_add_pub") {
            wxListBox* list = d.list_of(dlg, "ID_LISTBOX1");
            ++pubs;
            const int row = row_with(list, "Newcomer");
            if (row >= 0)
                list->SetSelection(row);
            d.later_press(dlg, "ID_BUTTON1"); // "Exit\nUse sel. key"
        } else if (find_named(dlg, "ID_BUTTON4") && find_named(dlg, "ID_TEXTCTRL6")) {
            const int stage = decs++;
            if (stage == 0) {
                chosen.push_back(wxString::FromUTF8(doc + ".gpg"));
                d.later_press(dlg, "ID_BUTTON2"); // "Select Cipher"
            } else if (stage == 1) {
                d.say("plaintext proposed: " + d.text_of(dlg, "ID_TEXTCTRL6"));
                d.type(dlg, "ID_TEXTCTRL6", doc + ".back");
                pass = new_key_pass;
                d.later_press(dlg, "ID_BUTTON4"); // "Do Decipher"
            } else {
                d.later_press(dlg, "ID_BUTTON3"); // "Exit/Cancel"
            }
        } else {
            return false;
        }
        return true;
    }
    void on_step(const std::string& s, walk::driver& d)
    {
        if (s == "six") {
            std::string on;
            for (const char* item : six)
                on += d.menu_enabled(item) ? "y" : "n";
            d.say("six: " + on + " select: " + (d.menu_enabled("Select Version") ? "y" : "n"));
        }
    }
};

TEST(gnupg_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    gnupg_user user;
    user.doc = env("QV_DOC");
    std::unique_ptr<scripted_asker> files;
    walk::run_child_start([&](wxDialog* dlg, walk::driver& d) { return user.on_dialog(dlg, d); },
                          [&](const std::string& s, walk::driver& d) { user.on_step(s, d); },
                          [&] {
                              gpg_dialog_tick_ms = 100;
                              files = walk::scripted_user({ask_kind::file});
                              // The user's file answers come in turn as the walk goes.
                              files->file_by(walk::in_turn(user.chosen), scripted_asker::maybe);
                          });
}

// ---- the parent ----

class GnupgWalk : public walk::scenario {
protected:
    void SetUp() override
    {
        walk::scenario::SetUp();
        char tmpl[] = "/tmp/qgw.XXXXXX"; // short: the agent's socket lives in it
        gpg_home = mkdtemp(tmpl) ? tmpl : "";
        ASSERT_FALSE(gpg_home.empty());
        write_bytes(gpg_home + "/gpg-agent.conf", "default-cache-ttl 0\nmax-cache-ttl 0\nallow-loopback-pinentry\n");
        // The key a user of GnuPG already has, made with GnuPG itself.
        run_command("GNUPGHOME='" + gpg_home + "' gpg --batch --pinentry-mode loopback --passphrase '" +
                    old_key_pass + "' --quick-gen-key 'Earlier Key <earlier@example.org>' rsa1024 default 1y 2>&1");
    }
    void TearDown() override
    {
        run_command("GNUPGHOME='" + gpg_home + "' gpgconf --kill gpg-agent 2>&1; GNUPGHOME='" + gpg_home +
                    "' gpgconf --kill dirmngr 2>&1; rm -rf '" + gpg_home + "'");
    }
    std::string gpg(const std::string& args)
    {
        return run_command("GNUPGHOME='" + gpg_home + "' gpg " + args + " 2>&1");
    }
    std::string gpg_home;
};

TEST_F(GnupgWalk, SelectMakeSignVerifyEncryptDecryptThenAWrongPassphrase)
{
    const std::string doc = work + "/terms.txt";
    write_bytes(doc, document_text);
    const start_result r = first_run(
        "gnupg_child.run",
        {{"QV_DOC", doc},
         {"GNUPGHOME", gpg_home},
         {"QV_LIMIT", "150"},
         {"QV_STEPS", "six,menu:Select Version,six,menu:Manage Privkeys,menu:GPG Sign,menu:GPG Verify,"
                      "menu:GPG Encrypt,menu:GPG Decrypt,menu:GPG Sign,six,menu:GPG Sign,menu:Logout and Quit"}});

    EXPECT_NE(walk::said_starting(r, "versions: ").find("2.2"), std::string::npos) << r.all();
    // Before the choice the six are off; after it on.
    std::vector<std::string> sixes;
    for (const std::string& s : r.said)
        if (s.rfind("six: ", 0) == 0)
            sixes.push_back(s);
    ASSERT_EQ(sixes.size(), 3u) << r.all();
    EXPECT_EQ(sixes[0], "six: nnnnnn select: y");
    EXPECT_EQ(sixes[1], "six: yyyyyy select: y") << r.all();

    // "Make new": the refilled list holds the new key beside the earlier one.
    const std::string keys1 = walk::said_starting(r, "private keys 1:");
    EXPECT_NE(walk::said_starting(r, "private keys 0:").find("Earlier Key"), std::string::npos) << r.all();
    EXPECT_NE(keys1.find("Newcomer Walk"), std::string::npos) << r.all();
    EXPECT_NE(keys1.find("Earlier Key"), std::string::npos) << keys1;
    EXPECT_NE(gpg("--list-secret-keys").find("Newcomer Walk (first key) <newcomer@example.org>"),
              std::string::npos);

    // "GPG Sign" with the new key: a signature GnuPG accepts.
    EXPECT_NE(walk::said_starting(r, "signing with: ").find("Newcomer"), std::string::npos) << r.all();
    EXPECT_TRUE(r.has("signature proposed: " + doc + ".sig")) << r.all();
    EXPECT_TRUE(r.has("GnuPG detached signature created.")) << r.all();
    const std::string checked = gpg("--status-fd 1 --verify '" + doc + ".sig' '" + doc + "'");
    EXPECT_NE(checked.find("[GNUPG:] GOODSIG"), std::string::npos) << checked;

    // "GPG Verify": green, then red for the changed file.
    EXPECT_TRUE(r.has("verify: " + doc + " with " + doc + ".sig")) << r.all();
    EXPECT_TRUE(r.has("verified: green")) << r.all();
    EXPECT_TRUE(r.has("after the change: red")) << r.all();

    // "GPG Encrypt" for the new key, "GPG Decrypt" back to the same bytes.
    const std::string enc = walk::said_starting(r, "encipher: ");
    EXPECT_EQ(enc.rfind("encipher: " + doc + " to " + doc + ".gpg for ", 0), 0u) << r.all();
    EXPECT_NE(enc.find("Newcomer"), std::string::npos) << enc;
    ASSERT_TRUE(file_exists(doc + ".gpg")) << r.all();
    EXPECT_TRUE(r.has("plaintext proposed: " + doc)) << r.all();
    EXPECT_TRUE(r.has("GnuPG Cipher decoded.")) << r.all();
    ASSERT_TRUE(file_exists(doc + ".back")) << r.all();
    EXPECT_EQ(read_bytes(doc + ".back"), document_text);

    // The wrong passphrase at "GPG Sign": the six are off, "Select Version" not.
    EXPECT_EQ(sixes[2], "six: nnnnnn select: y") << r.all();
    EXPECT_TRUE(r.has("menu off: GPG Sign")) << r.all();
}

} // namespace
