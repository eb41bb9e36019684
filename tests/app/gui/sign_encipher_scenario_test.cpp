// "sign+encrypt" tried as a new user would: a new installation over two
// starts (the first run makes the key pair), the domain list of that key
// brought in and accepted at the login of a third start, then from the main menu
// "sign+encrypt", a dropped document, the signer and the recipient chosen in
// the two key pickers, "Do Sign && Enciph"; then "ellip_decrypt" gives back
// the document and its signature file, and "ellip_Verify" accepts it.
// Each start is this executable started again (scenario_harness.h); the
// dialogs are answered by name.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/main_menu.h"
#include "app/startup_steps.h"
#include "ecc/current.h"
#include "ecc/domain_list_file.h"
#include "bignum/dialogs/pool_priming.h"
#include "session/dialogs/session_dialogs.h"
#include "session/session_state.h"
#include "tests/app/gui/scenario_harness.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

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
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

const char* const P1 = "first pass phrase alpha";

harbinwellFrame* ready = nullptr;

void drop_on(wxWindow* dlg, const char* field_name, const std::string& path)
{
    wxWindow* field = find_named(dlg, field_name);
    auto* files = new wxString[1]{wxString::FromUTF8(path.c_str())}; // the event owns it
    wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
    drop.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(drop);
}

wxString text_of(wxWindow* dlg, const char* name)
{
    auto* field = wxDynamicCast(find_named(dlg, name), wxTextCtrl);
    return field ? field->GetValue() : wxString("<none>");
}

class walk_driver : public wxTimer {
public:
    explicit walk_driver(std::vector<std::string>& said)
        : said_(said), asks_(split(env("QV_ASKS"))), steps_(split(env("QV_STEPS")))
    {
        Start(20);
    }
    void Notify() override
    {
        wxDialog* dlg = topmost();
        if (!dlg || dlg == pressing_)
            return;
        if (dlg != last_seen_) { // answered once it has been up for a moment
            last_seen_ = dlg;
            seen_at_ = std::chrono::steady_clock::now();
            if (++dialogs_ > 300)
                _exit(3);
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
            said_.push_back(yes ? "ask: yes" : "ask: no");
            later(dlg, yes ? "ok" : "no");
        } else if (name == "pool_file_dialog") {
            if (auto* picker = wxDynamicCast(find_named(dlg, "file"), wxFilePickerCtrl))
                picker->SetPath(wxString::FromUTF8(env("QV_PRIMING_FILE")));
            later(dlg, "ok");
        } else if (name == "AskInput") {
            wxWindow* prompt = find_named(dlg, "prompt");
            type(dlg, "answer", prompt && prompt->GetLabel().Contains("name") ? env("QV_HOLDER") : "qwpoeiruty alskdjfhg");
            later(dlg, "ok");
        } else if (find_named(dlg, "accept_changes")) {
            said_.push_back("domain alarm");
            later(dlg, "accept_changes");
        } else if (find_named(dlg, "ID_NADACHECKBOX")) {
            sign_dialog(dlg);
        } else if (find_named(dlg, "ID_CHECKBOX1") && find_named(dlg, "ID_BUTTON4")) {
            decipher_dialog(dlg);
        } else if (find_named(dlg, "ID_TEXTCTRL8") && find_named(dlg, "ID_BUTTON6")) {
            verify_dialog(dlg);
        } else if (auto* list = wxDynamicCast(find_named(dlg, "ID_LISTBOX1"), wxListBox)) {
            said_.push_back("private picker: " + std::to_string(list->GetCount()) + " keys");
            if (list->GetCount() > 0)
                list->SetSelection(0);
            later(dlg, "ID_BUTTON2"); // "Load Selected\n Private Key"
        } else if (auto* keys = wxDynamicCast(find_named(dlg, "key_list"), wxListBox)) {
            said_.push_back("public picker: " + std::to_string(keys->GetCount()) + " keys");
            if (keys->GetCount() > 0)
                keys->SetSelection(0);
            later(dlg, "Load");
        } else if (find_named(dlg, "ID_BUTTON1") && find_named(dlg, "ID_TEXTCTRL2")) {
            said_.push_back("first run");
            type(dlg, "ID_TEXTCTRL1", P1);
            type(dlg, "ID_TEXTCTRL2", P1);
            later(dlg, "ID_BUTTON1");
        } else if (find_named(dlg, "login")) {
            said_.push_back("login");
            type(dlg, "passphrase", P1);
            later(dlg, "login");
        } else if (dlg != closed_) {
            closed_ = dlg;
            said_.push_back("other dialog: " + name.utf8_string());
            close_box(dlg);
        }
    }
    void idle_step()
    {
        if (ready && !pressing_ && !steps_.empty() && !topmost())
            step();
    }

private:
    static wxDialog* topmost()
    {
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            auto* dlg = dynamic_cast<wxDialog*>(*it);
            if (dlg && dlg->IsModal())
                return dlg;
        }
        return nullptr;
    }
    void type(wxWindow* dialog, const char* name, const std::string& text)
    {
        if (auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl))
            field->SetValue(wxString::FromUTF8(text));
    }
    void later(wxDialog* dlg, const char* button)
    {
        pressing_ = dlg;
        const wxString name(button);
        wxTheApp->CallAfter([this, dlg, name] {
            press(dlg, name);
            pressing_ = nullptr;
        });
    }
    // The user's road through the dialog, one action per visit.
    void sign_dialog(wxDialog* dlg)
    {
        switch (sign_stage_++) {
        case 0: {
            said_.push_back("sign dialog");
            drop_on(dlg, "ID_TEXTCTRL1", env("QV_DOC"));
            const wxString proposed = text_of(dlg, "ID_TEXTCTRL4");
            said_.push_back(proposed.StartsWith(wxString::FromUTF8(env("QV_DOCS")) + "/") ? "output proposed beside"
                                                                                          : "output proposed elsewhere");
            type(dlg, "ID_TEXTCTRL4", env("QV_OUTPUT"));
            // No settings yet: nothing is preset; the user picks "AES" and leaves the hash.
            if (auto* ciphers = wxDynamicCast(find_named(dlg, "ID_CHOICE1"), wxChoice))
                ciphers->SetSelection(ciphers->FindString("AES         (16 byte, CBC)"));
            later(dlg, "ID_BUTTON4"); // "sel. signing key"
            break;
        }
        case 1:
            later(dlg, "ID_BUTTON3"); // "sel. key of recipient"
            break;
        case 2:
            said_.push_back("signer: " + text_of(dlg, "ID_TEXTCTRL3").utf8_string());
            said_.push_back("recipient: " + text_of(dlg, "ID_TEXTCTRL2").utf8_string());
            later(dlg, "ID_BUTTON5"); // "Do Sign && Enciph"
            break;
        default:
            later(dlg, "ID_BUTTON1"); // "Exit/Cancel"
        }
    }
    // "ellip_decrypt": the cipher file dropped (its key loads by the
    // header's ID), "Do Decipher", "Close/Exit".
    void decipher_dialog(wxDialog* dlg)
    {
        switch (decipher_stage_++) {
        case 0:
            said_.push_back("decipher dialog");
            drop_on(dlg, "ID_TEXTCTRL1", env("QV_OUTPUT"));
            said_.push_back("decipher key: " + text_of(dlg, "ID_TEXTCTRL2").utf8_string());
            later(dlg, "ID_BUTTON4"); // "Do Decipher"
            break;
        default:
            later(dlg, "ID_BUTTON3"); // "Close/Exit"
        }
    }
    // "ellip_Verify": the restored document dropped (its ".ecsg" beside it),
    // the signer's stored public key, "Prove ECCS Signature".
    void verify_dialog(wxDialog* dlg)
    {
        switch (verify_stage_++) {
        case 0:
            said_.push_back("verify dialog");
            drop_on(dlg, "ID_TEXTCTRL1", env("QV_RESTORED"));
            said_.push_back("signature file: " + text_of(dlg, "ID_TEXTCTRL9").utf8_string());
            later(dlg, "ID_BUTTON2"); // "Get Stored Pubkey"
            break;
        case 1:
            later(dlg, "ID_BUTTON6"); // "Prove ECCS Signature"
            break;
        case 2:
            said_.push_back("verdict: " + text_of(dlg, "ID_TEXTCTRL8").utf8_string());
            later(dlg, "ID_BUTTON5"); // "Cancel/Exit"
            break;
        default:
            break;
        }
    }
    void step()
    {
        const std::string s = steps_.front();
        steps_.erase(steps_.begin());
        if (s.rfind("menu:", 0) == 0) {
            const int k = std::stoi(s.substr(5));
            said_.push_back("menu: " + std::string(menu_table(k).caption));
            wxCommandEvent pick(wxEVT_MENU, menu_item_id(static_cast<menu_item>(k)));
            pick.SetEventObject(ready);
            wxPostEvent(ready, pick);
        }
    }

    std::vector<std::string>& said_;
    std::vector<std::string> asks_, steps_;
    const wxDialog* pressing_ = nullptr;
    const wxDialog* last_seen_ = nullptr;
    const wxDialog* closed_ = nullptr;
    int dialogs_ = 0;
    int sign_stage_ = 0;
    int decipher_stage_ = 0;
    int verify_stage_ = 0;
    std::chrono::steady_clock::time_point seen_at_;
};

TEST(sign_encipher_child, run)
{
    if (env("QV_SIGN_SCENARIO").empty())
        GTEST_SKIP() << "started by the scenario below";
    wxInitAllImageHandlers();
    std::vector<std::string> said;
    walk_driver driver(said);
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
        ready = frame;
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
    ready = nullptr;
    EXPECT_FALSE(alive) << "the main window was not closed";
    write_said(said);
}

TEST(SignEncipherScenario, SignAndEncipherAfterTheFirstRunAndReadItBack)
{
    temp_dir dir;
    const std::string home = dir.file("home"), work = dir.file("work"), docs = dir.file("docs"),
                      inbox = dir.file("inbox");
    for (const std::string& d : {home, work, docs, inbox})
        mkdir(d.c_str(), 0700);
    for (const char* picture : {"quorvant_icon.png", "elliptic_m5_p4_360e_a.png"})
        write_bytes(work + "/" + picture, read_bytes(std::string(QUORVANT_IMAGES) + "/" + picture));
    run_command("mkdir -p '" + home + "/.config/quorvant/key_tray'");
    const std::string priming = dir.file("priming.bin");
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += char((i * 7919) ^ (i >> 3));
    write_bytes(priming, bytes);
    const std::string doc = docs + "/minutes of the meeting.txt";
    write_bytes(doc, "The board met and agreed.\nsplit_here: end_sig: X: stay in the text.\n");
    const std::string output = inbox + "/for_alpha.bin";
    const std::string restored = inbox + "/minutes_of_the_meeting.txt";

    std::map<std::string, std::string> settings = {{"QV_SIGN_SCENARIO", "1"},
                                                   {"QV_PRIMING_FILE", priming},
                                                   {"QV_HOLDER", "alpha beta"},
                                                   {"QV_DOC", doc},
                                                   {"QV_DOCS", docs},
                                                   {"QV_OUTPUT", output},
                                                   {"QV_RESTORED", restored}};
    // Start 1: the secrets folder made, the pool primed, the lists blanked; it ends.
    settings["QV_ASKS"] = "yes,yes";
    const start_result one = run_child(dir, work, &home, settings, "sign_encipher_child",
                                       "--gtest_filter=sign_encipher_child.run");
    ASSERT_TRUE(one.has("first run")) << one.all();

    // Start 2: the first run with the key pair, then "Logout and Quit".
    settings["QV_ASKS"] = "yes";
    settings["QV_STEPS"] = "menu:0";
    const start_result first = run_child(dir, work, &home, settings, "sign_encipher_child",
                                         "--gtest_filter=sign_encipher_child.run");
    ASSERT_TRUE(first.has("started")) << first.all();
    // The key pair of the first run lies on "velmor_768_1": the user brings a
    // domain list that holds it, and accepts it at the next start.
    {
        domainlist list;
        ellipdomain velmor;
        velmor.set_velmor_768_1();
        ASSERT_EQ(list.add(&velmor, false), 1);
        ASSERT_EQ(write_list(list, wxString::FromUTF8(home + "/.config/quorvant/x_secrets/ellipse_list.els")), 1);
    }
    // Start 3: the login, then the walk.
    settings["QV_ASKS"] = "";
    settings["QV_STEPS"] = "menu:" + std::to_string(int(menu_item::sign_encrypt)) +
                           ",menu:" + std::to_string(int(menu_item::ellip_decrypt)) +
                           ",menu:" + std::to_string(int(menu_item::ellip_verify)) + ",menu:0";
    const start_result two = run_child(dir, work, &home, settings, "sign_encipher_child",
                                       "--gtest_filter=sign_encipher_child.run");
    EXPECT_TRUE(two.has("login")) << two.all();
    EXPECT_TRUE(two.has("domain alarm")) << two.all();
    ASSERT_TRUE(two.has("started")) << two.all();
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
