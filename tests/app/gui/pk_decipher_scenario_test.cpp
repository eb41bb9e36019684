// "ellip_decrypt" tried as a new user would: a new installation over two
// starts, then a start with the login in which the user enciphers a file for
// the own stored key ("ellip_encrypt"), opens "ellip_decrypt", drops the
// cipher file (the key loads itself) and presses "Do Decipher"; again with
// an "intrinsic" NADA cap and with a password cap. Each start is this
// executable started again in a child process (scenario_harness.h); the
// child answers the dialogs by name and records every message it confirms.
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
#include <wx/checkbox.h>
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
const char* const cap_word = "shared cap word";

harbinwellFrame* ready_frame = nullptr;

void type(wxWindow* dialog, const char* name, const std::string& text)
{
    if (auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl))
        field->SetValue(wxString::FromUTF8(text));
}

// Plays the user through the start-up dialogs, then the encipher dialog.
class pk_dec_driver : public wxTimer {
public:
    explicit pk_dec_driver(std::vector<std::string>& said)
        : said_(said), asks_(split(env("QV_ASKS"))), passes_(split(env("QV_PASSES"))), steps_(split(env("QV_STEPS"))),
          caps_(split(env("QV_CAPS")))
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
        if (std::chrono::steady_clock::now() - seen_at_ < std::chrono::milliseconds(100) || pressing(dlg))
            return;
        const wxString name = dlg->GetName();
        // What the child meets, for its log when a scenario fails.
        std::fprintf(stderr, "dialog %s \"%s\"\n", name.utf8_str().data(), dlg->GetTitle().utf8_str().data());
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
        } else if (find_named(dlg, "ID_STATICTEXT6") && find_named(dlg, "ID_BUTTON4") &&
                   find_named(dlg, "ID_CHECKBOX1")) {
            decipher_dialog(dlg);
        } else if (find_named(dlg, "ID_BUTTON2") && find_named(dlg, "ID_CHECKBOX1") && find_named(dlg, "ID_TEXTCTRL1") &&
                   !find_named(dlg, "ID_TEXTCTRL2")) {
            cap_question(dlg);
        } else if (find_named(dlg, "accept_changes")) {
            said_.push_back("domain alarm");
            later(dlg, "accept_changes");
        } else if (find_named(dlg, "key_list") && find_named(dlg, "Load")) {
            auto* list = wxDynamicCast(find_named(dlg, "key_list"), wxListBox);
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
        if (!ready_frame || !pressing_.empty() || steps_.empty() || topmost())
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
    const std::string& cap() const
    {
        static const std::string none;
        return round_ < caps_.size() ? caps_[round_] : none;
    }
    // Drop the file, tick the cap box on a cap round, pick the stored key,
    // "Do Encipher", "Exit/Cancel".
    void encipher_dialog(wxDialog* dlg)
    {
        if (dlg != phase_of_) {
            phase_of_ = dlg;
            phase_ = 0;
        }
        switch (phase_++) {
        case 0: {
            said_.push_back("encipher dialog");
            wxWindow* field = find_named(dlg, "ID_TEXTCTRL1");
            auto* files = new wxString[1]{wxString::FromUTF8(env("QV_PLAIN"))}; // the event owns it
            wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
            drop.SetEventObject(field);
            field->GetEventHandler()->ProcessEvent(drop);
            if (auto* box = wxDynamicCast(find_named(dlg, "ID_NADABOX"), wxCheckBox))
                box->SetValue(cap() != "none");
            later(dlg, "ID_BUTTON2");
            break;
        }
        case 1:
            later(dlg, "ID_BUTTON5");
            break;
        default:
            later(dlg, "ID_BUTTON4");
            break;
        }
    }
    // Drop the newest cipher file, "Do Decipher", "Close/Exit".
    void decipher_dialog(wxDialog* dlg)
    {
        if (dlg != phase_of_) {
            phase_of_ = dlg;
            phase_ = 0;
        }
        switch (phase_++) {
        case 0: {
            said_.push_back("decipher dialog");
            std::string newest;
            const std::string docs = env("QV_DOCS");
            DIR* d = opendir(docs.c_str());
            while (dirent* e = d ? readdir(d) : nullptr) {
                const std::string n = e->d_name;
                if (std::regex_match(n, std::regex("[0-9a-f]{2,12}")) && !dropped_.count(n))
                    newest = n;
            }
            if (d)
                closedir(d);
            dropped_.insert(newest);
            // The drop may show messages of its own: it runs after this tick.
            pressing_.push_back(dlg);
            const wxString path = wxString::FromUTF8(docs + "/" + newest);
            wxTheApp->CallAfter([this, dlg, path] {
                wxWindow* field = find_named(dlg, "ID_TEXTCTRL1");
                auto* files = new wxString[1]{path}; // the event owns it
                wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
                drop.SetEventObject(field);
                field->GetEventHandler()->ProcessEvent(drop);
                if (auto* id = wxDynamicCast(find_named(dlg, "ID_TEXTCTRL2"), wxTextCtrl))
                    said_.push_back("decipher key: " + id->GetValue().utf8_string());
                press(dlg, "ID_BUTTON4");
                done_pressing(dlg);
            });
            break;
        }
        default:
            ++round_;
            later(dlg, "ID_BUTTON3");
            break;
        }
    }
    // The cap question: "intrinsic" as it stands, or the password; more than
    // one question per encipherment and decipherment is given up.
    void cap_question(wxDialog* dlg)
    {
        said_.push_back("cap question");
        if (cap_round_ != round_) {
            cap_round_ = round_;
            caps_in_round_ = 0;
        }
        if (++caps_in_round_ > 2 || cap() == "none") {
            later(dlg, "ID_BUTTON1");
            return;
        }
        if (cap() == "password")
            type(dlg, "ID_TEXTCTRL1", cap_word);
        later(dlg, "ID_BUTTON2");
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
    // Every dialog whose press is still running (a press may open a dialog
    // that is pressed in turn) is left alone until its own press returns.
    void later(wxDialog* dlg, const char* button)
    {
        pressing_.push_back(dlg);
        const wxString name(button);
        wxTheApp->CallAfter([this, dlg, name] {
            press(dlg, name);
            done_pressing(dlg);
        });
    }
    bool pressing(const wxDialog* dlg) const
    {
        return std::find(pressing_.begin(), pressing_.end(), dlg) != pressing_.end();
    }
    void done_pressing(const wxDialog* dlg)
    {
        const auto at = std::find(pressing_.begin(), pressing_.end(), dlg);
        if (at != pressing_.end())
            pressing_.erase(at);
    }

    std::vector<std::string>& said_;
    std::vector<std::string> asks_, passes_, steps_;
    std::vector<const wxDialog*> pressing_;
    const wxDialog* last_seen_ = nullptr;
    const wxDialog* closed_ = nullptr;
    std::vector<std::string> caps_;
    int dialogs_ = 0;
    int phase_ = 0;
    // Cleared when that dialog goes: a later one may sit at the same address.
    wxWeakRef<wxDialog> phase_of_;
    size_t cap_round_ = size_t(-1);
    int caps_in_round_ = 0;
    size_t round_ = 0;
    std::set<std::string> dropped_;
    std::chrono::steady_clock::time_point seen_at_;
};

TEST(pk_decipher_child, run)
{
    if (env("QV_PK_DEC_SCENARIO").empty())
        GTEST_SKIP() << "started by the scenario below";
    std::vector<std::string> said;
    pk_dec_driver driver(said);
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
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(150);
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

TEST(PkDecipherScenario, ANewUserDeciphersWhatWasEncipheredForTheOwnKey)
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
    const std::string text = "Meet at the old mill at noon.\n";
    write_bytes(plain, text);

    auto start = [&](std::map<std::string, std::string> settings) {
        settings["QV_PK_DEC_SCENARIO"] = "1";
        settings["QV_PRIMING_FILE"] = priming;
        settings["QV_PLAIN"] = plain;
        settings["QV_DOCS"] = docs;
        return run_child(dir, work, &home, settings, "pk_decipher_child", "--gtest_filter=pk_decipher_child.run");
    };
    const std::string enc = std::to_string(int(menu_item::ellip_encrypt));
    const std::string dec = std::to_string(int(menu_item::ellip_decrypt));
    start({{"QV_ASKS", "yes,yes"}});
    const start_result two = start({{"QV_ASKS", "yes"}, {"QV_STEPS", "menu:0"}});
    ASSERT_TRUE(two.has("started")) << two.all();
    {
        domainlist list;
        ellipdomain velmor;
        velmor.set_velmor_768_1();
        ASSERT_EQ(list.add(&velmor, false), 1);
        ASSERT_EQ(write_list(list, wxString::FromUTF8(home + "/.config/quorvant/x_secrets/ellipse_list.els")), 1);
    }
    const start_result three =
        start({{"QV_PASSES", passphrase},
               {"QV_CAPS", "none,intrinsic,password"},
               {"QV_STEPS", "menu:" + enc + ",menu:" + dec + ",menu:" + enc + ",menu:" + dec + ",menu:" + enc +
                                ",menu:" + dec + ",menu:0"}});
    EXPECT_TRUE(three.has("login")) << three.all();
    EXPECT_EQ(three.count("encipher dialog"), 3u) << three.all();
    EXPECT_EQ(three.count("decipher dialog"), 3u) << three.all();
    // The key the plain header names loaded itself; the capped files then
    // came off with the same key.
    EXPECT_EQ(three.count("sucessfully selected appropriate private key."), 1u) << three.all();
    const auto key = std::find_if(three.said.begin(), three.said.end(),
                                  [](const std::string& s) { return s.rfind("decipher key: ", 0) == 0; });
    ASSERT_NE(key, three.said.end());
    EXPECT_NE(*key, "decipher key: ") << three.all();
    EXPECT_EQ(three.count("successfully deciphered!\nPlaintext was put into the\ncipherfile's folder."), 3u)
        << three.all();
    EXPECT_EQ(three.count("Appears to have intrinsic NADA-Cap :-)"), 1u) << three.all();
    EXPECT_EQ(three.count("successful decapping!"), 1u) << three.all();
    // Cap questions: two when enciphering, one when deciphering the password cap.
    EXPECT_EQ(three.count("cap question"), 3u) << three.all();

    // The file is back each time beside the cipher files, an earlier one kept
    // under a free "_old" name; nothing else is new.
    std::set<std::string> names = names_in(docs);
    std::set<std::string> ciphers;
    for (const std::string& n : names)
        if (std::regex_match(n, std::regex("[0-9a-f]{2,12}")))
            ciphers.insert(n);
    EXPECT_EQ(ciphers.size(), 3u) << three.all();
    for (const std::string& c : ciphers)
        names.erase(c);
    EXPECT_EQ(names, (std::set<std::string>{"holiday plans.txt", "holiday_plans.txt", "holiday_plans.txt_old",
                                             "holiday_plans.txt_old1"}))
        << three.all();
    for (const char* n : {"holiday plans.txt", "holiday_plans.txt", "holiday_plans.txt_old", "holiday_plans.txt_old1"})
        EXPECT_EQ(read_bytes(docs + "/" + n), text) << n;
}

} // namespace
