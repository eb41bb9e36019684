// "sign+encrypt" tried as a new user would: a new installation over two
// starts (the first run makes the key pair), then from the main menu
// "sign+encrypt", a dropped document, the signer and the recipient chosen in
// the two key pickers, "Do Sign && Enciph"; the cipher file is then opened
// with the recipient's key and the document and its signature checked.
// Each start is this executable started again (scenario_harness.h); the
// dialogs are answered by name.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/main_menu.h"
#include "app/startup_steps.h"
#include "bignum/dialogs/pool_priming.h"
#include "ecc/current.h"
#include "ecc/ell_verify.h"
#include "ecc/signature_file.h"
#include "filecipher/appended.h"
#include "filecipher/splice.h"
#include "pkcipher/cipher_formats.h"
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

// The recipient's side with the plain functions: the cipher file opened with
// the current private key, the compound split, the signature checked under
// the signer's point. What it found goes to said.
void check_cipher_file(const std::string& cipher, const std::string& original, std::vector<std::string>& said)
{
    int offset = 0;
    if (!seekterm(wxString::FromUTF8(cipher.c_str()), "X:", offset, 1000)) {
        said.push_back("check: no header");
        return;
    }
    ell_header_tokens h;
    if (scan_ell_header(read_bytes(cipher).substr(0, size_t(offset)), h) != 5) {
        said.push_back("check: header does not scan");
        return;
    }
    said.push_back("check: for " + h.key_id + " with " + h.cipher_name);
    ellipdomain dom;
    if (domain_list.get_by_name(dom, wxString(h.domain_name)) < 0)
        dom.assign(cur_domain);
    ellpoint v;
    v.x.from_hex(wxString(h.bx));
    v.y.from_hex(wxString(h.by));
    v.neutral = 0;
    ellpoint r;
    secure_bytes key;
    const ell_cipher_row* row = ell_cipher_row_of(wxString(h.cipher_name));
    wxString restored;
    if (!row || !ell_body_point(v, cur_privkey.d, dom, r) || !ell_body_key(r.x, key) ||
        !decipher_appended(uint32_t(offset), wxString::FromUTF8(cipher.c_str()), restored, key.data(),
                           int(key.size()), row->p, row->r, row->h, 1, wxString(h.cipher_name), false)) {
        said.push_back("check: body does not decipher");
        return;
    }
    const std::string compound(restored.utf8_str());
    const std::string doc = compound.substr(0, compound.size() - 3);
    said.push_back("check: restored " + compound.substr(compound.rfind('/') + 1));
    if (split_compound_two(restored, wxString::FromUTF8((doc + ".ecsg").c_str()), wxString::FromUTF8(doc.c_str())) !=
        compound_split::done) {
        said.push_back("check: no split");
        return;
    }
    said.push_back(read_bytes(doc) == read_bytes(original) ? "check: document as sent" : "check: document differs");
    signature_fields f;
    longnumber sr(8), ss(8);
    const bool read = read_signature_fields(wxString::FromUTF8((doc + ".ecsg").c_str()), verify_signature_widths, f) ==
                          signature_read::ok &&
                      sr.from_hex(wxString(f.r)) && ss.from_hex(wxString(f.s));
    said.push_back(read && ell_verify(wxString::FromUTF8(doc.c_str()), dom, cur_privkey.a, sr, ss, wxString(f.hash),
                                      false)
                       ? "check: signature verified (" + f.hash + ")"
                       : "check: signature rejected");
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
        } else if (find_named(dlg, "ID_NADACHECKBOX")) {
            sign_dialog(dlg);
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
            wxWindow* field = find_named(dlg, "ID_TEXTCTRL1");
            auto* files = new wxString[1]{wxString::FromUTF8(env("QV_DOC"))}; // the event owns it
            wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
            drop.SetEventObject(field);
            field->GetEventHandler()->ProcessEvent(drop);
            const wxString proposed = wxDynamicCast(find_named(dlg, "ID_TEXTCTRL4"), wxTextCtrl)->GetValue();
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
            said_.push_back("signer: " + wxDynamicCast(find_named(dlg, "ID_TEXTCTRL3"), wxTextCtrl)->GetValue().utf8_string());
            said_.push_back("recipient: " +
                            wxDynamicCast(find_named(dlg, "ID_TEXTCTRL2"), wxTextCtrl)->GetValue().utf8_string());
            later(dlg, "ID_BUTTON5"); // "Do Sign && Enciph"
            break;
        default:
            later(dlg, "ID_BUTTON1"); // "Exit/Cancel"
        }
    }
    void step()
    {
        const std::string s = steps_.front();
        steps_.erase(steps_.begin());
        if (s == "domains") {
            // A fresh installation has no domain list; the first key pair
            // lives on "velmor_768_1", which the user imports first.
            ellipdomain velmor;
            velmor.set_velmor_768_1();
            said_.push_back(domain_list.add(&velmor, false) == 1 ? "domain added" : "domain not added");
        } else if (s == "check") {
            check_cipher_file(env("QV_OUTPUT"), env("QV_DOC"), said_);
        } else if (s.rfind("menu:", 0) == 0) {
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

    std::map<std::string, std::string> settings = {{"QV_SIGN_SCENARIO", "1"},
                                                   {"QV_PRIMING_FILE", priming},
                                                   {"QV_HOLDER", "alpha beta"},
                                                   {"QV_DOC", doc},
                                                   {"QV_DOCS", docs},
                                                   {"QV_OUTPUT", output}};
    // Start 1: the secrets folder made, the pool primed, the lists blanked; it ends.
    settings["QV_ASKS"] = "yes,yes";
    const start_result one = run_child(dir, work, &home, settings, "sign_encipher_child",
                                       "--gtest_filter=sign_encipher_child.run");
    ASSERT_TRUE(one.has("first run")) << one.all();

    // Start 2: the first run with the key pair, then the walk.
    settings["QV_ASKS"] = "yes";
    settings["QV_STEPS"] = "domains,menu:" + std::to_string(int(menu_item::sign_encrypt)) + ",check,menu:0";
    const start_result two = run_child(dir, work, &home, settings, "sign_encipher_child",
                                       "--gtest_filter=sign_encipher_child.run");
    ASSERT_TRUE(two.has("started")) << two.all();
    EXPECT_TRUE(two.has("menu: sign+encrypt")) << two.all();
    EXPECT_TRUE(two.has("sign dialog")) << two.all();
    EXPECT_TRUE(two.has("output proposed beside")) << two.all();
    EXPECT_TRUE(two.has("private picker: 1 keys")) << two.all();
    EXPECT_TRUE(two.has("public picker: 1 keys")) << two.all();
    EXPECT_TRUE(two.has(" Signature created !")) << two.all();
    EXPECT_TRUE(two.has("concatenated signature and file successfully enciphered!")) << two.all();
    EXPECT_TRUE(two.has("check: restored minutes_of_the_meeting.txt.sf")) << two.all();
    EXPECT_TRUE(two.has("check: document as sent")) << two.all();
    EXPECT_TRUE(two.has("check: signature verified (sha4)")) << two.all();
    EXPECT_FALSE(two.has("check: signature rejected")) << two.all();
    // Beside the document nothing was left; the cipher file is where it was asked for.
    EXPECT_TRUE(file_exists(output)) << read_bytes(dir.file("child.log"));
    EXPECT_EQ(run_command("ls -A '" + docs + "'"), "minutes of the meeting.txt\n");
}

} // namespace
