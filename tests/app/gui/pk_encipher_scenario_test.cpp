// "ellip_encrypt" tried as a new user would: a new installation over two
// starts, a third start with the login, then the menu item, a file dropped
// onto the dialog, the user's own stored key picked from the store and "Do
// Encipher". Each start is this executable started again in a child process
// (scenario_harness.h); the child answers the dialogs by name and records
// every message it confirms.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/main_menu.h"
#include "app/startup_steps.h"
#include "bignum/dialogs/pool_priming.h"
#include "ecc/domain_list_file.h"
#include "ecc/ellipdomain.h"
#include "pkcipher/cipher_formats.h"
#include "session/dialogs/session_dialogs.h"
#include "session/session_state.h"
#include "tests/app/gui/scenario_harness.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

const char* const passphrase = "first pass phrase alpha";

harbinwellFrame* ready_frame = nullptr;

void type(wxWindow* dialog, const char* name, const std::string& text)
{
    if (auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl))
        field->SetValue(wxString::FromUTF8(text));
}

// Plays the user through the start-up dialogs, then the encipher dialog.
class pk_driver : public wxTimer {
public:
    explicit pk_driver(std::vector<std::string>& said)
        : said_(said), asks_(split(env("QV_ASKS"))), passes_(split(env("QV_PASSES"))), steps_(split(env("QV_STEPS")))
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
            seen_at_ = std::chrono::steady_clock::now();
            if (++dialogs_ > 200)
                _exit(3);
            return;
        }
        if (std::chrono::steady_clock::now() - seen_at_ < std::chrono::milliseconds(100) || dlg == pressing_)
            return;
        const wxString name = dlg->GetName();
        if (name == "thrower") {
            said_.push_back(find_named(dlg, "text")->GetLabel().utf8_string());
            press(dlg, "ok");
        } else if (auto* news = dynamic_cast<wxGenericMessageDialog*>(dlg)) {
            said_.push_back("news: " + news->GetMessage().utf8_string());
            news->EndModal(wxID_OK);
        } else if (name == "AskDialog") {
            said_.push_back("ask");
            const bool yes = !asks_.empty() && asks_.front() == "yes";
            if (!asks_.empty())
                asks_.erase(asks_.begin());
            later(dlg, yes ? "ok" : "no");
        } else if (name == "pool_file_dialog") {
            if (auto* picker = wxDynamicCast(find_named(dlg, "file"), wxFilePickerCtrl))
                picker->SetPath(wxString::FromUTF8(env("QV_PRIMING_FILE")));
            later(dlg, "ok");
        } else if (name == "AskInput") {
            wxWindow* prompt = find_named(dlg, "prompt");
            type(dlg, "answer", prompt && prompt->GetLabel().Contains("name") ? "alpha beta" : "qwpoeiruty alskdjfhg");
            later(dlg, "ok");
        } else if (find_named(dlg, "ID_NADABOX")) {
            encipher_dialog(dlg);
        } else if (find_named(dlg, "accept_changes")) {
            said_.push_back("domain alarm");
            later(dlg, "accept_changes");
        } else if (find_named(dlg, "key_list") && find_named(dlg, "Load")) {
            auto* list = wxDynamicCast(find_named(dlg, "key_list"), wxListBox);
            if (picked_++) {
                later(dlg, "Cancel/Exit"); // one try only
                return;
            }
            said_.push_back("picker rows: " + std::to_string(list ? list->GetCount() : 0));
            if (list && list->GetCount() > 0)
                list->SetSelection(0);
            later(dlg, "Load");
        } else if (find_named(dlg, "ID_BUTTON1") && find_named(dlg, "ID_TEXTCTRL2")) {
            type(dlg, "ID_TEXTCTRL1", passphrase); // the first run
            type(dlg, "ID_TEXTCTRL2", passphrase);
            later(dlg, "ID_BUTTON1");
        } else if (find_named(dlg, "login")) {
            if (!passes_.empty()) {
                said_.push_back("login");
                type(dlg, "passphrase", passes_.front());
                passes_.erase(passes_.begin());
                later(dlg, "login");
            } else if (dlg != closed_) {
                closed_ = dlg;
                close_box(dlg);
            }
        } else if (dlg != closed_) {
            closed_ = dlg;
            said_.push_back("other dialog: " + name.utf8_string());
            close_box(dlg);
        }
    }

    void idle_step()
    {
        if (!ready_frame || pressing_ || steps_.empty() || topmost())
            return;
        const std::string s = steps_.front();
        steps_.erase(steps_.begin());
        if (s.rfind("menu:", 0) == 0) {
            const int k = std::stoi(s.substr(5));
            said_.push_back("menu: " + std::string(menu_table(k).caption));
            wxCommandEvent pick(wxEVT_MENU, menu_item_id(static_cast<menu_item>(k)));
            pick.SetEventObject(ready_frame);
            wxPostEvent(ready_frame, pick);
        }
    }

private:
    // Drop the file, pick a stored key, "Do Encipher", "Exit/Cancel".
    void encipher_dialog(wxDialog* dlg)
    {
        switch (phase_++) {
        case 0: {
            said_.push_back("encipher dialog");
            wxWindow* field = find_named(dlg, "ID_TEXTCTRL1");
            auto* files = new wxString[1]{wxString::FromUTF8(env("QV_PLAIN"))}; // the event owns it
            wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
            drop.SetEventObject(field);
            field->GetEventHandler()->ProcessEvent(drop);
            later(dlg, "ID_BUTTON2");
            break;
        }
        case 1:
            if (auto* id = wxDynamicCast(find_named(dlg, "ID_TEXTCTRL2"), wxTextCtrl))
                said_.push_back("recipient: " + id->GetValue().utf8_string());
            later(dlg, "ID_BUTTON5");
            break;
        default:
            later(dlg, "ID_BUTTON4");
            break;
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
    // The press may open dialogs of its own: it runs after this tick.
    void later(wxDialog* dlg, const char* button)
    {
        pressing_ = dlg;
        const wxString name(button);
        wxTheApp->CallAfter([this, dlg, name] {
            press(dlg, name);
            pressing_ = nullptr;
        });
    }

    std::vector<std::string>& said_;
    std::vector<std::string> asks_, passes_, steps_;
    const wxDialog* pressing_ = nullptr;
    const wxDialog* last_seen_ = nullptr;
    const wxDialog* closed_ = nullptr;
    int dialogs_ = 0;
    int phase_ = 0;
    int picked_ = 0;
    std::chrono::steady_clock::time_point seen_at_;
};

TEST(pk_encipher_child, run)
{
    if (env("QV_PK_ENC_SCENARIO").empty())
        GTEST_SKIP() << "started by the scenario below";
    std::vector<std::string> said;
    pk_driver driver(said);
    install_pool_dialogs();
    install_session_dialogs();
    install_startup_dialogs();
    install_priming_hash();
    install_main_menu();
    install_menu_openers();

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

std::set<std::string> names_in(const std::string& folder)
{
    std::set<std::string> out;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = d ? readdir(d) : nullptr)
        if (e->d_name[0] != '.')
            out.insert(e->d_name);
    if (d)
        closedir(d);
    return out;
}

TEST(PkEncipherScenario, ANewUserEnciphersAFileForAStoredKey)
{
    temp_dir dir;
    const std::string home = dir.file("home"), work = dir.file("work"), docs = dir.file("docs");
    mkdir(home.c_str(), 0700);
    mkdir(work.c_str(), 0700);
    mkdir(docs.c_str(), 0700);
    for (const char* picture : {"quorvant_icon.png", "elliptic_m5_p4_360e_a.png"})
        write_bytes(work + "/" + picture, read_bytes(std::string(QUORVANT_IMAGES) + "/" + picture));
    run_command("mkdir -p '" + home + "/.config/quorvant/key_tray'");
    const std::string priming = dir.file("priming.bin");
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char((i * 7919) ^ (i >> 3));
    write_bytes(priming, bytes);
    const std::string plain = docs + "/holiday plans.txt";
    write_bytes(plain, "Meet at the old mill at noon.\n");

    auto start = [&](std::map<std::string, std::string> settings) {
        settings["QV_PK_ENC_SCENARIO"] = "1";
        settings["QV_PRIMING_FILE"] = priming;
        settings["QV_PLAIN"] = plain;
        return run_child(dir, work, &home, settings, "pk_encipher_child", "--gtest_filter=pk_encipher_child.run");
    };
    const std::string enc = std::to_string(int(menu_item::ellip_encrypt));
    start({{"QV_ASKS", "yes,yes"}});                                  // the first run blanks the lists
    const start_result two = start({{"QV_ASKS", "yes"}, {"QV_STEPS", "menu:0"}}); // the key pair, then quit
    ASSERT_TRUE(two.has("started")) << two.all();
    // The key pair of the first run lies on "velmor_768_1": the user brings a
    // domain list that holds it, and accepts it at the next start.
    {
        domainlist list;
        ellipdomain velmor;
        velmor.set_velmor_768_1();
        ASSERT_EQ(list.add(&velmor, false), 1);
        ASSERT_EQ(write_list(list, wxString::FromUTF8(home + "/.config/quorvant/x_secrets/ellipse_list.els")), 1);
    }
    const start_result three = start({{"QV_PASSES", passphrase}, {"QV_STEPS", "menu:" + enc + ",menu:0"}});
    EXPECT_TRUE(three.has("login")) << three.all();
    EXPECT_TRUE(three.has("domain alarm")) << three.all();
    EXPECT_TRUE(three.has("encipher dialog")) << three.all();
    EXPECT_TRUE(three.has("picker rows: 1")) << three.all();
    EXPECT_TRUE(three.has("new public key accepted")) << three.all();
    EXPECT_TRUE(three.has("enciphered")) << three.all();

    // One new file beside the plain one, named by twelve hex digits (fewer
    // only when the leading random bytes are zero), and nothing else.
    const std::set<std::string> names = names_in(docs);
    ASSERT_EQ(names.size(), 2u) << three.all();
    std::string cipher;
    for (const std::string& n : names)
        if (n != "holiday plans.txt")
            cipher = n;
    EXPECT_TRUE(std::regex_match(cipher, std::regex("[0-9a-f]{2,12}"))) << cipher;
    EXPECT_GE(cipher.size(), 10u) << cipher;
    ell_header_tokens t;
    ASSERT_EQ(read_ell_header_file(docs + "/" + cipher, t), 5);
    const auto recipient = std::find_if(three.said.begin(), three.said.end(),
                                        [](const std::string& s) { return s.rfind("recipient: ", 0) == 0; });
    ASSERT_NE(recipient, three.said.end()) << three.all();
    EXPECT_EQ("recipient: " + t.key_id, *recipient);
    EXPECT_EQ(t.cipher_name, "F_cnt_1c"); // the settings' "F_cnt_lc" presets that entry
    EXPECT_EQ(read_bytes(plain), "Meet at the old mill at noon.\n");
}

} // namespace
