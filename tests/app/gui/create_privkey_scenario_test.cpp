// "Create Privkey" tried as a new user would: a new installation, then a
// key made, named, stored with its public part, its public part and its
// secret exported, the dialog closed; at the next start the stored key
// loaded again (the same A) and the ".ciph" imported back. Each start is a
// process of its own (this executable started again, walk_driver.h); the
// real dialogs are answered by name, menu commands posted as menu events;
// only the file selectors are answered through the key dialogs' seam.
#include "keystore/dialogs/key_dialog_seams.h"
#include "tests/app/gui/walk_driver.h"

#include <wx/textdlg.h>

namespace {

const char* const export_words = "export pass words";

// ---- the child ----

struct keymaker_user {
    std::vector<std::string> maker = split(env("QV_MAKER"));

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (dlg->GetName() == "AskInput" && find_named(dlg, "prompt") &&
            find_named(dlg, "prompt")->GetLabel().Contains("key_export password")) {
            d.say("export password");
            d.type(dlg, "answer", export_words);
            d.later_press(dlg, "ok");
        } else if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dlg)) {
            d.say("import password: " + entry->GetTitle().utf8_string());
            entry->SetValue(export_words);
            entry->EndModal(wxID_OK);
        } else if (dlg->GetName() == "ellip_ky_sav") {
            maker_step(dlg, d);
        } else if (wxListBox* list = d.list_of(dlg, "ID_LISTBOX1")) {
            if (!find_named(dlg, "ID_BUTTON2"))
                return false;
            // The stored-key picker: the key made at the first start.
            for (unsigned i = 0; i < list->GetCount(); ++i)
                if (list->GetString(i).StartsWith("alice"))
                    list->SetSelection(int(i));
            d.say("picked: " + list->GetStringSelection().utf8_string());
            d.later_press(dlg, "ID_BUTTON2");
        } else {
            return false;
        }
        return true;
    }
    // One step of the key-making dialog per visit, from QV_MAKER.
    void maker_step(wxDialog* dlg, walk::driver& d)
    {
        if (maker.empty()) {
            d.later_press(dlg, "ID_BUTTON1"); // "Cancel/Exit"
            return;
        }
        const std::string s = maker.front();
        maker.erase(maker.begin());
        if (s == "name") {
            // The proposed ID "ID?-xxxx" becomes "alice-xxxx".
            const std::string id = d.text_of(dlg, "ID_TEXTCTRL1");
            d.say("proposed: " + id.substr(0, 4) + " " + d.text_of(dlg, "ID_TEXTCTRL2"));
            d.type(dlg, "ID_TEXTCTRL1", "alice" + id.substr(3));
            d.type(dlg, "ID_TEXTCTRL2", "Alice Example");
        } else if (s == "record") {
            d.say("key: " + d.text_of(dlg, "ID_TEXTCTRL1") + " " + d.text_of(dlg, "ID_TEXTCTRL2") + " " +
                  d.text_of(dlg, "ID_TEXTCTRL3"));
            d.say("A: " + d.text_of(dlg, "ID_TEXTCTRL5") + " " + d.text_of(dlg, "ID_TEXTCTRL6"));
        } else {
            d.later_press(dlg, wxString::FromUTF8(s));
        }
    }
};

TEST(create_privkey_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    keymaker_user user;
    std::unique_ptr<scripted_asker> files;
    walk::run_child_start(walk::answers_of(user), nullptr,
                          [&files](walk::driver& d) {
                              // The file selectors: the exports into the tray, the import from it.
                              const std::string tray = env("QV_TRAY");
                              files = walk::scripted_user({ask_kind::file});
                              files->file_by(
                                  [tray, &d](const file_question& q) {
                                      const wxString path = q.save || q.default_ext == ".pell"
                                                                ? wxString::FromUTF8(tray + "/") + q.default_name
                                                                : wxString::FromUTF8(tray + "/" + env("QV_IMPORT"));
                                      d.say("file: " + path.utf8_string().substr(tray.size() + 1));
                                      return path;
                                  },
                                  scripted_asker::maybe);
                          });
}

// ---- the parent ----

class CreatePrivkeyScenario : public walk::scenario {
protected:
    static std::string after(const start_result& r, const std::string& prefix, size_t nth = 0)
    {
        for (const std::string& s : r.said)
            if (s.rfind(prefix, 0) == 0 && nth-- == 0)
                return s.substr(prefix.size());
        return "<none>";
    }
};

TEST_F(CreatePrivkeyScenario, MakeStoreExportThenLoadAndImportAtTheNextStart)
{
    const std::string steps = "menu:Create Privkey,menu:Logout and Quit";
    // A new installation: the first start ends after the first run, the
    // second makes the key pair and opens the main window.
    start_result two = first_run("create_privkey_child.run",
                                 {{"QV_TRAY", tray},
                                  {"QV_LIMIT", "90"},
                                  {"QV_STEPS", steps},
                                  {"QV_MAKER", "ID_BUTTON5,name,ID_BUTTON2,ID_BUTTON3,ID_BUTTON7,record"}});
    ASSERT_TRUE(two.has("started")) << two.all();
    EXPECT_TRUE(two.has("menu: Create Privkey")) << two.all();
    EXPECT_TRUE(two.has("proposed: ID?- NAME?")) << two.all();
    EXPECT_TRUE(two.has("Private key securely stored\n in internal storage")) << two.all();
    EXPECT_TRUE(two.has("public key also file saved to \nprotected internal storage!")) << two.all();
    EXPECT_TRUE(two.has("export password")) << two.all();
    EXPECT_TRUE(two.has("private key cipher created \nin selected directory!")) << two.all();
    const std::string key = after(two, "key: ");
    const std::string a = after(two, "A: ");
    ASSERT_EQ(key.rfind("alice-", 0), 0u) << two.all();
    const std::string id = key.substr(0, key.find(' '));
    EXPECT_EQ(key, id + " Alice Example p256r1");
    ASSERT_TRUE(file_exists(tray + "/" + id + ".pell")) << two.all();
    ASSERT_TRUE(file_exists(tray + "/" + id + ".ciph")) << two.all();
    EXPECT_NE(read_bytes(tray + "/" + id + ".pell").find("Name_of_Keyholder: Alice_Example \n"), std::string::npos);
    const std::string ciph = read_bytes(tray + "/" + id + ".ciph");

    // The next start: log in, load the stored key, import the export back.
    start_result three = login("create_privkey_child.run", {{"QV_TRAY", tray},
                                                            {"QV_LIMIT", "90"},
                                                            {"QV_STEPS", steps},
                                                            {"QV_IMPORT", id + ".ciph"},
                                                            {"QV_MAKER", "ID_BUTTON6,record,ID_BUTTON8,record"}});
    ASSERT_TRUE(three.has("started")) << three.all();
    EXPECT_EQ(after(three, "picked: "), id + "  Alice_Example") << three.all();
    // The stored key reads back with its blanks; the export keeps the "_".
    EXPECT_EQ(after(three, "key: "), id + " Alice Example p256r1") << three.all();
    EXPECT_EQ(after(three, "A: "), a) << three.all();
    EXPECT_TRUE(three.has("import password: Passphrase Dialog")) << three.all();
    EXPECT_TRUE(three.has("Done, now don't forget to save locally!")) << three.all();
    EXPECT_EQ(after(three, "key: ", 1), id + " Alice_Example p256r1") << three.all();
    EXPECT_EQ(after(three, "A: ", 1), a) << three.all();
    EXPECT_EQ(read_bytes(tray + "/" + id + ".ciph"), ciph);
}

} // namespace
