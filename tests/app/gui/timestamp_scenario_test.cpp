// Timestamps tried as a new user would: a new installation over two starts
// (the second run makes the first key pair), then "Make&Timestamp" on a
// document with that key picked in the real key picker, "Check&Timestamp"
// against its stored public half, and the check again after one byte of the
// document changed. Each start is this executable started again (the
// scenario harness); dialogs are answered by name, menu commands posted as
// menu events, self-closing messages confirmed and their texts recorded.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/main_menu.h"
#include "app/startup_steps.h"
#include "bignum/dialogs/pool_priming.h"
#include "ecc/domainlist.h"
#include "ecc/ellipdomain.h"
#include "session/dialogs/session_dialogs.h"
#include "tests/app/gui/scenario_harness.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filepicker.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

const char* const P1 = "first pass phrase alpha";

harbinwellFrame* stamp_frame = nullptr;

// What the child was told, recorded and logged at once (the log shows how
// far a start got).
class said_log {
public:
    explicit said_log(std::vector<std::string>& said) : said_(said) {}
    void push_back(const std::string& s)
    {
        std::fprintf(stderr, "said: %s\n", s.c_str());
        said_.push_back(s);
    }

private:
    std::vector<std::string>& said_;
};

class stamp_driver : public wxTimer {
public:
    explicit stamp_driver(std::vector<std::string>& said)
        : said_(said), asks_(split(env("QV_ASKS"))), steps_(split(env("QV_STEPS")))
    {
        Start(20);
    }
    void Notify() override
    {
        wxDialog* dlg = topmost();
        if (!dlg || dlg == pressing_.get())
            return;
        // A dialog is answered once it has been up for a moment: an answer
        // that comes before its modal loop runs is lost.
        if (dlg != last_seen_.get()) {
            last_seen_ = dlg;
            seen_at_ = std::chrono::steady_clock::now();
            return;
        }
        if (std::chrono::steady_clock::now() - seen_at_ < std::chrono::milliseconds(100))
            return;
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
            later(dlg, yes ? "ok" : "no");
        } else if (name == "pool_file_dialog") {
            if (auto* picker = wxDynamicCast(find_named(dlg, "file"), wxFilePickerCtrl))
                picker->SetPath(wxString::FromUTF8(env("QV_PRIMING_FILE")));
            later(dlg, "ok");
        } else if (name == "AskInput") {
            wxWindow* prompt = find_named(dlg, "prompt");
            type(dlg, "answer", prompt && prompt->GetLabel().Contains("name") ? env("QV_HOLDER")
                                                                               : "qwpoeiruty alskdjfhg");
            later(dlg, "ok");
        } else if (find_named(dlg, "ID_CLI_NAM")) {
            make_stamp(dlg);
        } else if (find_named(dlg, "ID_EVALCTRL")) {
            check_stamp(dlg);
        } else if (find_named(dlg, "ID_LISTBOX1") && find_named(dlg, "ID_BUTTON2")) {
            pick_first(dlg, "ID_LISTBOX1", "ID_BUTTON2"); // the private-key picker
        } else if (find_named(dlg, "key_list") && find_named(dlg, "Load")) {
            pick_first(dlg, "key_list", "Load"); // the public-key picker
        } else if (find_named(dlg, "accept_changes")) {
            said_.push_back("domain list accepted");
            later(dlg, "accept_changes"); // the domain list the user put there
        } else if (find_named(dlg, "login") && find_named(dlg, "passphrase")) {
            if (dlg != closed_.get()) {
                closed_ = dlg;
                said_.push_back("login");
                type(dlg, "passphrase", P1);
                later(dlg, "login");
            }
        } else if (find_named(dlg, "ID_BUTTON1") && find_named(dlg, "ID_TEXTCTRL2")) {
            said_.push_back("first run");
            type(dlg, "ID_TEXTCTRL1", P1);
            type(dlg, "ID_TEXTCTRL2", P1);
            later(dlg, "ID_BUTTON1");
        } else if (dlg != closed_.get()) {
            closed_ = dlg;
            std::string names;
            for (wxWindow* c : dlg->GetChildren())
                names += " " + c->GetName().utf8_string();
            said_.push_back("other dialog: " + name.utf8_string() + names);
            close_box(dlg);
        }
    }
    void idle_step()
    {
        if (!stamp_frame || pressing_ || steps_.empty() || topmost() || wxTheApp->HasPendingEvents())
            return;
        const std::string s = steps_.front();
        steps_.erase(steps_.begin());
        const int k = std::stoi(s.substr(5));
        said_.push_back("menu: " + std::string(menu_table(k).caption));
        wxCommandEvent pick(wxEVT_MENU, menu_item_id(static_cast<menu_item>(k)));
        pick.SetEventObject(stamp_frame);
        wxPostEvent(stamp_frame, pick);
    }

private:
    // "Make&Timestamp": the document typed in, the first stored key picked,
    // "Do Stamping", then "Cancel/Exit".
    void make_stamp(wxDialog* dlg)
    {
        switch (stamp_phase_++) {
        case 0:
            type(dlg, "ID_STAMPEE_CTRL", env("QV_DOC"));
            type(dlg, "ID_TIM_SIG_FIL_CTRL", env("QV_DOC") + ".ects");
            later(dlg, "ID_BUTTON5"); // "Select Private Key"
            break;
        case 1:
            said_.push_back("stamper: " + text(dlg, "ID_KYID_CTRL"));
            later(dlg, "ID_BUTTON2"); // "Do Stamping"
            break;
        default:
            later(dlg, "ID_BUTTON1"); // "Cancel/Exit"
        }
    }
    // "Check&Timestamp": the document typed in, the stored public key picked,
    // "Verify Stamping"; one byte changed, "Verify Stamping" again.
    void check_stamp(wxDialog* dlg)
    {
        switch (check_phase_++) {
        case 0:
            type(dlg, "ID_STAMPEE_CTRL", env("QV_DOC"));
            type(dlg, "ID_TIM_SIG_FIL_CTRL", env("QV_DOC") + ".ects");
            later(dlg, "ID_BUTTON5"); // "Select Public\n Signer Key"
            break;
        case 1:
            said_.push_back("checked against: " + text(dlg, "ID_KYID_CTRL"));
            later(dlg, "ID_BUTTON2"); // "Verify Stamping"
            break;
        case 2: {
            said_.push_back("result: " + text(dlg, "ID_EVALCTRL"));
            said_.push_back("report: " + text(dlg, "ID_TIM_INF_CTRL"));
            std::string doc = read_bytes(env("QV_DOC"));
            doc[0] ^= 1;
            write_bytes(env("QV_DOC"), doc);
            later(dlg, "ID_BUTTON2");
            break;
        }
        case 3:
            said_.push_back("result: " + text(dlg, "ID_EVALCTRL"));
            said_.push_back("report: " + text(dlg, "ID_TIM_INF_CTRL"));
            later(dlg, "ID_BUTTON1"); // "Cancel/Exit"
            break;
        default:
            break;
        }
    }
    void pick_first(wxDialog* dlg, const char* list, const char* button)
    {
        if (dlg == picked_.get()) {
            said_.push_back("picker refused the key");
            close_box(dlg);
            return;
        }
        picked_ = dlg;
        if (auto* l = wxDynamicCast(find_named(dlg, list), wxListBox)) {
            if (l->GetCount() > 0)
                l->SetSelection(0);
        }
        later(dlg, button);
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
    static std::string text(wxWindow* dialog, const char* name)
    {
        auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl);
        return field ? field->GetValue().utf8_string() : "<no field>";
    }
    void type(wxWindow* dialog, const char* name, const std::string& value)
    {
        if (auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl))
            field->SetValue(wxString::FromUTF8(value));
    }
    // The press may open dialogs of its own: it runs after this tick.
    void later(wxDialog* dlg, const char* button)
    {
        pressing_ = dlg;
        const wxString name(button);
        wxWeakRef<wxDialog> target(dlg);
        wxTheApp->CallAfter([this, target, name] {
            if (target)
                press(target.get(), name);
            pressing_ = nullptr;
        });
    }

    said_log said_;
    std::vector<std::string> asks_, steps_;
    // Weak: a dialog built on the stack where a closed one was has the same
    // address, and must not be taken for it.
    wxWeakRef<wxDialog> pressing_;
    wxWeakRef<wxDialog> closed_;
    wxWeakRef<wxDialog> picked_;
    wxWeakRef<wxDialog> last_seen_;
    std::chrono::steady_clock::time_point seen_at_;
    int stamp_phase_ = 0;
    int check_phase_ = 0;
};

TEST(timestamp_child, run)
{
    if (env("QV_STAMP_SCENARIO").empty())
        GTEST_SKIP() << "started by the scenario below";
    wxInitAllImageHandlers();
    std::vector<std::string> said;
    stamp_driver driver(said);
    install_pool_dialogs();
    install_session_dialogs();
    install_startup_dialogs();
    install_priming_hash();
    install_main_menu();
    install_menu_openers();

    // The main loop a running program has.
    wxGUIEventLoop main_loop;
    wxEventLoopActivator active(&main_loop);
    auto* frame = new harbinwellFrame(nullptr, -1);
    frame->Show(true);
    said.push_back(frame->started() ? "started" : "closed");
    wxWeakRef<wxFrame> alive(frame);
    if (frame->started())
        stamp_frame = frame;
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
    stamp_frame = nullptr;
    EXPECT_FALSE(alive) << "the main window was not closed";
    write_said(said);
}

TEST(TimestampScenario, StampADocumentThenCheckIt)
{
    parent_headless headless;
    temp_dir dir;
    const std::string home = dir.file("home"), work = dir.file("work"), docs = dir.file("docs");
    for (const std::string& d : {home, work, docs})
        mkdir(d.c_str(), 0700);
    for (const char* picture : {"quorvant_icon.png", "elliptic_m5_p4_360e_a.png"})
        write_bytes(work + "/" + picture, read_bytes(std::string(QUORVANT_IMAGES) + "/" + picture));
    run_command("mkdir -p '" + home + "/.config/quorvant/key_tray'");
    const std::string priming = dir.file("priming.bin");
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char((i * 7919) ^ (i >> 3));
    write_bytes(priming, bytes);
    const std::string doc = docs + "/contract.txt";
    write_bytes(doc, "We agree on everything, as of today.\n");

    std::map<std::string, std::string> settings{{"QV_STAMP_SCENARIO", "1"},
                                                {"QV_PRIMING_FILE", priming},
                                                {"QV_HOLDER", "alpha beta"},
                                                {"QV_DOC", doc}};
    settings["QV_ASKS"] = "yes,yes,yes";
    const start_result one = run_child(dir, work, &home, settings, "timestamp_child",
                                       "--gtest_filter=timestamp_child.run");
    ASSERT_TRUE(one.has("first run")) << one.all();

    // The user puts a domain list holding the first key's domain in place.
    domainlist list;
    ellipdomain velmor, brainpool;
    velmor.set_velmor_768_1();
    ASSERT_EQ(list.add(&brainpool, false), 1);
    ASSERT_EQ(list.add(&velmor, false), 2);
    ASSERT_EQ(list.write_list(wxString::FromUTF8((home + "/.config/quorvant/x_secrets/ellipse_list.els").c_str())), 1);

    settings["QV_ASKS"] = "yes";
    settings["QV_STEPS"] = "menu:" + std::to_string(int(menu_item::make_timestamp)) + ",menu:" +
                           std::to_string(int(menu_item::check_timestamp)) + ",menu:0";
    const start_result two = run_child(dir, work, &home, settings, "timestamp_child",
                                       "--gtest_filter=timestamp_child.run");
    ASSERT_TRUE(two.has("started")) << two.all();
    EXPECT_TRUE(two.has("menu: Make&Timestamp")) << two.all();
    EXPECT_TRUE(two.has("Timestamp generated!")) << two.all();
    ASSERT_TRUE(file_exists(doc + ".ects"));
    const std::string stamp = read_bytes(doc + ".ects");
    EXPECT_EQ(stamp.rfind("Domnam: ", 0), 0u);
    EXPECT_NE(stamp.find("\n\nstamp_data: \n* "), std::string::npos);
    EXPECT_NE(stamp.find("Timestamping contract.txt for anonymous\nat: "), std::string::npos);

    EXPECT_TRUE(two.has("menu: Check&Timestamp")) << two.all();
    const auto first = std::find(two.said.begin(), two.said.end(), "result: Valid Time Stamp");
    ASSERT_NE(first, two.said.end()) << two.all();
    ASSERT_NE(first + 1, two.said.end());
    EXPECT_EQ((first + 1)->rfind("report: Timestamped  contract.txt    for client anonymous\nat: ", 0),
              0u)
        << *(first + 1);
    EXPECT_NE((first + 1)->find("\nby stamper: alpha_beta   using_key_id: "), std::string::npos)
        << *(first + 1);
    EXPECT_TRUE(two.has("result: Timestamp rejected")) << two.all();
    EXPECT_TRUE(two.has("report: Invalid Time stamp!")) << two.all();

    // Nothing of the stamping or the checks was left beside the document.
    std::string listing = run_command("ls -A '" + docs + "'");
    EXPECT_EQ(listing, "contract.txt\ncontract.txt.ects\n");
}

} // namespace
