// "Create Privkey" tried as a new user would: a new installation, then a
// key made, named, stored with its public part, its public part and its
// secret exported, the dialog closed; at the next start the stored key
// loaded again (the same A) and the ".ciph" imported back. Each start is a
// process of its own (this executable started again); the real dialogs are
// answered by name, menu commands posted as menu events; only the file
// selectors are answered through the key dialogs' seam.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/main_menu.h"
#include "app/startup_steps.h"
#include "bignum/dialogs/pool_priming.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "session/dialogs/session_dialogs.h"
#include "session/session_state.h"
#include "tests/app/gui/scenario_harness.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

const char* const P1 = "first pass phrase alpha";
const char* const export_words = "export pass words";

harbinwellFrame* ready_frame = nullptr;

wxTextCtrl* text_of(wxWindow* d, const char* name)
{
    return wxDynamicCast(find_named(d, name), wxTextCtrl);
}

class keymaker_driver : public wxTimer {
public:
    explicit keymaker_driver(std::vector<std::string>& said)
        : said_(said), asks_(split(env("QV_ASKS"))), passes_(split(env("QV_PASSES"))),
          steps_(split(env("QV_STEPS"))), maker_(split(env("QV_MAKER")))
    {
        Start(20);
    }
    void Notify() override
    {
        wxDialog* dlg = topmost();
        if (!dlg)
            return;
        if (dlg != last_seen_) {
            last_seen_ = dlg;
            std::fprintf(stderr, "dialog: %s \"%s\"\n", dlg->GetName().utf8_str().data(),
                         dlg->GetTitle().utf8_str().data());
            if (++dialogs_ > 300) {
                std::fprintf(stderr, "too many dialogs: giving up\n");
                _exit(3);
            }
            return; // answered at the next tick, once it is up
        }
        if (std::find(pressing_.begin(), pressing_.end(), dlg) != pressing_.end())
            return; // its press is still being handled (dialogs it opens are answered)
        const wxString name = dlg->GetName();
        if (name == "thrower") {
            said_.push_back(find_named(dlg, "text")->GetLabel().utf8_string());
            press(dlg, "ok");
        } else if (auto* news = dynamic_cast<wxGenericMessageDialog*>(dlg)) {
            said_.push_back("news: " + news->GetMessage().utf8_string());
            news->EndModal(wxID_OK);
        } else if (name == "AskDialog") {
            const bool yes = !asks_.empty() && asks_.front() == "yes";
            if (!asks_.empty())
                asks_.erase(asks_.begin());
            said_.push_back(std::string("ask: ") + (yes ? "yes" : "no"));
            later(dlg, yes ? "ok" : "no");
        } else if (name == "pool_file_dialog") {
            if (auto* picker = wxDynamicCast(find_named(dlg, "file"), wxFilePickerCtrl))
                picker->SetPath(wxString::FromUTF8(env("QV_PRIMING_FILE")));
            later(dlg, "ok");
        } else if (name == "AskInput") {
            const wxString prompt = find_named(dlg, "prompt")->GetLabel();
            if (prompt.Contains("key_export password")) {
                said_.push_back("export password");
                text_of(dlg, "answer")->SetValue(export_words);
            } else if (prompt.Contains("name")) {
                text_of(dlg, "answer")->SetValue("alpha beta");
            } else {
                text_of(dlg, "answer")->SetValue("qwpoeiruty alskdjfhg");
            }
            later(dlg, "ok");
        } else if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dlg)) {
            said_.push_back("import password: " + entry->GetTitle().utf8_string());
            entry->SetValue(export_words);
            entry->EndModal(wxID_OK);
        } else if (name == "ellip_ky_sav") {
            maker_step(dlg);
        } else if (find_named(dlg, "ID_LISTBOX1") && find_named(dlg, "ID_BUTTON2")) {
            // The stored-key picker: the key made at the first start.
            auto* list = wxDynamicCast(find_named(dlg, "ID_LISTBOX1"), wxListBox);
            for (unsigned i = 0; i < list->GetCount(); ++i)
                if (list->GetString(i).StartsWith("alice"))
                    list->SetSelection(int(i));
            said_.push_back("picked: " + list->GetStringSelection().utf8_string());
            later(dlg, "ID_BUTTON2");
        } else if (find_named(dlg, "ID_BUTTON1") && find_named(dlg, "ID_TEXTCTRL2")) {
            text_of(dlg, "ID_TEXTCTRL1")->SetValue(P1);
            text_of(dlg, "ID_TEXTCTRL2")->SetValue(P1);
            later(dlg, "ID_BUTTON1");
        } else if (find_named(dlg, "login") && !passes_.empty()) {
            said_.push_back("login");
            text_of(dlg, "passphrase")->SetValue(wxString::FromUTF8(passes_.front()));
            passes_.erase(passes_.begin());
            later(dlg, "login");
        } else if (dlg != closed_) {
            closed_ = dlg;
            said_.push_back("other dialog: " + name.utf8_string());
            close_box(dlg);
        }
    }
    void idle_step()
    {
        if (!ready_frame || !pressing_.empty() || steps_.empty() || topmost())
            return;
        const std::string s = steps_.front();
        steps_.erase(steps_.begin());
        const int k = std::stoi(s);
        said_.push_back("menu: " + std::string(menu_table(k).caption));
        wxCommandEvent pick(wxEVT_MENU, menu_item_id(static_cast<menu_item>(k)));
        pick.SetEventObject(ready_frame);
        wxPostEvent(ready_frame, pick);
    }

private:
    // One step of the key-making dialog per tick, from QV_MAKER.
    void maker_step(wxDialog* d)
    {
        if (maker_.empty()) {
            later(d, "ID_BUTTON1"); // "Cancel/Exit"
            return;
        }
        const std::string s = maker_.front();
        maker_.erase(maker_.begin());
        if (s == "name") {
            // The proposed ID "ID?-xxxx" becomes "alice-xxxx".
            const wxString id = text_of(d, "ID_TEXTCTRL1")->GetValue();
            said_.push_back("proposed: " + id.Left(4).utf8_string() + " " + text_of(d, "ID_TEXTCTRL2")->GetValue().utf8_string());
            text_of(d, "ID_TEXTCTRL1")->SetValue("alice" + id.Mid(3));
            text_of(d, "ID_TEXTCTRL2")->SetValue("Alice Example");
        } else if (s == "record") {
            said_.push_back("key: " + text_of(d, "ID_TEXTCTRL1")->GetValue().utf8_string() + " " +
                            text_of(d, "ID_TEXTCTRL2")->GetValue().utf8_string() + " " +
                            text_of(d, "ID_TEXTCTRL3")->GetValue().utf8_string());
            said_.push_back("A: " + text_of(d, "ID_TEXTCTRL5")->GetValue().utf8_string() + " " +
                            text_of(d, "ID_TEXTCTRL6")->GetValue().utf8_string());
        } else {
            later(d, s.c_str());
        }
    }
    static wxDialog* topmost()
    {
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            auto* dlg = dynamic_cast<wxDialog*>(*it);
            if (dlg && dlg->IsModal())
                return dlg;
        }
        return nullptr;
    }
    // The press may open dialogs of its own: it runs after this tick, and
    // the dialog is left alone until it has returned.
    void later(wxDialog* dlg, const char* button)
    {
        pressing_.push_back(dlg);
        const wxString name(button);
        wxTheApp->CallAfter([this, dlg, name] {
            press(dlg, name);
            pressing_.erase(std::find(pressing_.begin(), pressing_.end(), dlg));
        });
    }

    std::vector<std::string>& said_;
    std::vector<std::string> asks_, passes_, steps_, maker_;
    std::vector<const wxDialog*> pressing_;
    const wxDialog* last_seen_ = nullptr;
    const wxDialog* closed_ = nullptr;
    int dialogs_ = 0;
};

TEST(create_privkey_child, run)
{
    if (env("QV_KEYMAKER_SCENARIO").empty())
        GTEST_SKIP() << "started by the scenario below";
    wxInitAllImageHandlers();
    std::vector<std::string> said;
    keymaker_driver driver(said);
    install_pool_dialogs();
    install_session_dialogs();
    install_startup_dialogs();
    install_priming_hash();
    install_main_menu();
    install_menu_openers();
    // The file selectors: the exports into the tray, the import from it.
    const std::string tray = env("QV_TRAY");
    set_key_file_chooser([&](const file_question& q) {
        wxString path;
        if (q.default_ext == ".pell")
            path = wxString::FromUTF8(tray + "/") + q.default_name;
        else if (q.save)
            path = wxString::FromUTF8(tray + "/") + q.default_name;
        else
            path = wxString::FromUTF8(tray + "/" + env("QV_IMPORT"));
        said.push_back("file: " + path.utf8_string().substr(tray.size() + 1));
        return path;
    });

    auto* frame = new harbinwellFrame(nullptr, -1);
    frame->Show(true);
    said.push_back(frame->started() ? "started" : "closed");
    wxWeakRef<wxFrame> alive(frame);
    if (frame->started())
        ready_frame = frame;
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(90);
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

class CreatePrivkeyScenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = dir_.file("home");
        work = dir_.file("work");
        mkdir(home.c_str(), 0700);
        mkdir(work.c_str(), 0700);
        for (const char* picture : {"quorvant_icon.png", "elliptic_m5_p4_360e_a.png"})
            write_bytes(work + "/" + picture, read_bytes(std::string(QUORVANT_IMAGES) + "/" + picture));
        tray = home + "/.config/quorvant/key_tray";
        run_command("mkdir -p '" + tray + "'");
        priming_file = dir_.file("priming.bin");
        std::string bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += char((i * 7919) ^ (i >> 3));
        write_bytes(priming_file, bytes);
    }
    start_result start(std::map<std::string, std::string> settings)
    {
        settings["QV_KEYMAKER_SCENARIO"] = "1";
        settings["QV_PRIMING_FILE"] = priming_file;
        settings["QV_TRAY"] = tray;
        return run_child(dir_, work, &home, settings, "create_privkey_child",
                         "--gtest_filter=create_privkey_child.run");
    }
    static std::string after(const start_result& r, const std::string& prefix, size_t nth = 0)
    {
        for (const std::string& s : r.said)
            if (s.rfind(prefix, 0) == 0 && nth-- == 0)
                return s.substr(prefix.size());
        return "<none>";
    }

    temp_dir dir_;
    std::string home, work, tray, priming_file;
};

TEST_F(CreatePrivkeyScenario, MakeStoreExportThenLoadAndImportAtTheNextStart)
{
    const std::string create = std::to_string(int(menu_item::create_privkey));
    const std::string quit = std::to_string(int(menu_item::quit));
    // A new installation: the first start ends after the first run, the
    // second makes the key pair and opens the main window.
    start_result one = start({{"QV_ASKS", "yes,yes"}});
    EXPECT_TRUE(one.has("closed")) << one.all();
    start_result two = start({{"QV_ASKS", "yes"},
                              {"QV_STEPS", create + "," + quit},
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
    start_result three = start({{"QV_PASSES", P1},
                                {"QV_STEPS", create + "," + quit},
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
