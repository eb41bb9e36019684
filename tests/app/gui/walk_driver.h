#pragma once
// The walk-through scenarios' two ends. The child: one start of the whole
// program with its own dialogs, a timer playing the user (messages confirmed
// at once and recorded, questions answered from QV_ASKS, the first run and
// the login typed), menu commands posted as menu events from QV_STEPS, and
// every other dialog handed to the scenario. The parent: a fresh HOME and
// working folder, the first run over two starts, and the starts after it.
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/main_menu_frame.h"
#include "app/dialogs/session_link.h"
#include "app/main_menu.h"
#include "app/startup_steps.h"
#include "bignum/dialogs/pool_priming.h"
#include "core/dialogs/core_dialogs.h"
#include "gnupg/dialogs/gnupg_dialogs.h"
#include "keystore/dialogs/key_asker.h"
#include "session/dialogs/session_dialogs.h"
#include "tests/app/gui/scenario_harness.h"
#include "tests/app/gui/screenshot.h"
#include "tests/support/gui_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <wx/app.h>
#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/filepicker.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace walk {

const char* const first_pass = "first pass phrase alpha";

class driver;
// A dialog the common answers do not cover: true when the scenario acted on it.
using dialog_hook = std::function<bool(wxDialog* dlg, driver& d)>;
// A step of QV_STEPS that is not "menu:<caption>": the scenario's own.
using step_hook = std::function<void(const std::string& step, driver& d)>;

class driver : public wxTimer {
public:
    driver(std::vector<std::string>& said, dialog_hook on_dialog, step_hook on_step)
        : said(said), on_dialog_(std::move(on_dialog)), on_step_(std::move(on_step)),
          asks_(split(env("QV_ASKS"))), passes_(split(env("QV_PASSES"))), steps_(split(env("QV_STEPS")))
    {
        Start(20);
    }

    std::vector<std::string>& said;
    harbinwellFrame* frame = nullptr;

    void say(const std::string& s)
    {
        said.push_back(s);
        std::fprintf(stderr, "said: %s\n", s.c_str());
    }
    void type(wxWindow* dialog, const char* name, const std::string& text)
    {
        if (auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl))
            field->SetValue(wxString::FromUTF8(text));
        else
            say(std::string("no field ") + name);
    }
    std::string text_of(wxWindow* dialog, const char* name)
    {
        auto* field = wxDynamicCast(find_named(dialog, name), wxTextCtrl);
        return field ? field->GetValue().utf8_string() : std::string("<no field>");
    }
    static wxListBox* list_of(wxWindow* dialog, const char* name)
    {
        return wxDynamicCast(find_named(dialog, name), wxListBox);
    }
    // The rows of a named list, one a line.
    static std::string rows_of(wxWindow* dialog, const char* name)
    {
        std::string out;
        if (wxListBox* list = list_of(dialog, name))
            for (const wxString& row : list->GetStrings())
                out += row.utf8_string() + "\n";
        return out;
    }
    // Runs the action after this tick, the dialog counted as busy meanwhile:
    // the dialogs the action opens are answered by the ticks in their loops.
    // Presses nest (a question asked inside a press is answered inside it):
    // every dialog whose press is still running is left alone until its own
    // press returns, whatever order the inner ones end in.
    void later(wxDialog* dlg, std::function<void()> action)
    {
        const int token = ++presses_;
        pressing_.emplace_back(token, dlg);
        wxTheApp->CallAfter([this, action, token] {
            action();
            for (auto at = pressing_.begin(); at != pressing_.end(); ++at)
                if (at->first == token) {
                    pressing_.erase(at);
                    break;
                }
        });
    }
    void later_press(wxDialog* dlg, const wxString& button)
    {
        wxWeakRef<wxDialog> target(dlg);
        later(dlg, [this, target, button] {
            if (!target)
                say("gone before its press: " + button.utf8_string());
            else if (!press(target.get(), button))
                say("no button " + button.utf8_string());
        });
    }
    // In a key picker: reports how many keys it lists, selects the first and loads it.
    void load_first_key(wxDialog* dlg)
    {
        wxListBox* list = list_of(dlg, "key_list");
        say("picker rows: " + std::to_string(list ? list->GetCount() : 0));
        if (list && list->GetCount() > 0)
            list->SetSelection(0);
        later_press(dlg, "Load");
    }
    void later_close(wxDialog* dlg)
    {
        wxWeakRef<wxDialog> target(dlg);
        later(dlg, [target] {
            if (target)
                close_box(target.get());
        });
    }
    // In "Select Version": the item (1 GnuPG 1, 2 GnuPG 2) picked as a user
    // picks it, then "ok". Says the item's text ("versions: ...").
    void choose_gnupg_version(wxDialog* dlg, int item)
    {
        auto* choice = wxDynamicCast(find_named(dlg, "choice"), wxChoice);
        say("versions: " + (choice ? choice->GetString(item).utf8_string() : std::string()));
        if (choice) {
            choice->SetSelection(item);
            wxCommandEvent pick(wxEVT_CHOICE, choice->GetId());
            pick.SetEventObject(choice);
            pick.SetInt(item);
            choice->ProcessWindowEvent(pick);
        }
        later_press(dlg, "ok");
    }
    // Drops the file onto the named field, as a drag from a file manager does.
    static void drop_on(wxWindow* dialog, const char* field_name, const std::string& path)
    {
        wxWindow* field = find_named(dialog, field_name);
        auto* files = new wxString[1]{wxString::FromUTF8(path)}; // the event owns it
        wxDropFilesEvent drop(wxEVT_DROP_FILES, 1, files);
        drop.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(drop);
    }

    void Notify() override
    {
        wxDialog* dlg = topmost();
        if (!dlg || busy(dlg))
            return; // its press is still being handled (dialogs it opens are answered)
        if (dlg != last_seen_.get()) {
            last_seen_ = dlg;
            seen_at_ = std::chrono::steady_clock::now();
            std::fprintf(stderr, "dialog: %s \"%s\"\n", dlg->GetName().utf8_str().data(),
                         dlg->GetTitle().utf8_str().data());
            if (++dialogs_ > 400) {
                std::fprintf(stderr, "too many dialogs: giving up\n");
                _exit(3);
            }
        }
        // An answer that comes before the dialog's modal loop runs is lost:
        // it is answered once its loop is seen running, else once it has
        // been up for a moment.
        if (!loop_running(dlg) && std::chrono::steady_clock::now() - seen_at_ < settle)
            return;
        loops_.emplace_back(dlg, wxEventLoopBase::GetActive());
        const wxString name = dlg->GetName();
        picture_once(dlg);
        if (name == "thrower") {
            say(find_named(dlg, "text")->GetLabel().utf8_string());
            press(dlg, "ok");
        } else if (auto* news = dynamic_cast<wxGenericMessageDialog*>(dlg)) {
            say("news: " + news->GetMessage().utf8_string());
            news->EndModal(wxID_OK);
        } else if (name == "AskDialog") {
            auto* question = wxDynamicCast(find_named(dlg, "question"), wxTextCtrl);
            say("ask: " + (question ? question->GetValue().utf8_string() : std::string()));
            const bool yes = !asks_.empty() && asks_.front() == "yes";
            if (!asks_.empty())
                asks_.erase(asks_.begin());
            later_press(dlg, yes ? "ok" : "no");
        } else if (frame && on_dialog_ && on_dialog_(dlg, *this)) {
            return;
        } else if (name == "pool_file_dialog") {
            say("priming: file");
            if (auto* picker = wxDynamicCast(find_named(dlg, "file"), wxFilePickerCtrl))
                picker->SetPath(wxString::FromUTF8(env("QV_PRIMING_FILE")));
            later_press(dlg, "ok");
        } else if (name == "AskInput" && find_named(dlg, "prompt") &&
                   find_named(dlg, "prompt")->GetLabel().Contains("name")) {
            say("holder");
            type(dlg, "answer", env("QV_HOLDER"));
            later_press(dlg, "ok");
        } else if (name == "AskInput") {
            say("input");
            type(dlg, "answer", "qwpoeiruty alskdjfhg");
            later_press(dlg, "ok");
        } else if (!frame && find_named(dlg, "ID_BUTTON1") && find_named(dlg, "ID_TEXTCTRL2") &&
                   !find_named(dlg, "ID_LISTBOX1")) {
            say("first run");
            type(dlg, "ID_TEXTCTRL1", first_pass);
            type(dlg, "ID_TEXTCTRL2", first_pass);
            later_press(dlg, "ID_BUTTON1");
        } else if (find_named(dlg, "login")) {
            if (!passes_.empty()) {
                say("login");
                type(dlg, "passphrase", passes_.front());
                passes_.erase(passes_.begin());
                later_press(dlg, "login");
            } else if (dlg != closed_.get()) {
                closed_ = dlg;
                say("login closed");
                close_box(dlg);
            }
        } else if (dlg != closed_.get()) {
            closed_ = dlg;
            say("other dialog: " + name.utf8_string() + " \"" + dlg->GetTitle().utf8_string() + "\"");
            close_box(dlg);
        }
    }

    // The next step, when no dialog is up. The main loop calls it: the timer
    // ticks only inside the dialogs' own event loops.
    void idle_step()
    {
        if (frame && pressing_.empty() && !steps_.empty() && !topmost() && !wxTheApp->HasPendingEvents()) {
            const std::string s = steps_.front();
            steps_.erase(steps_.begin());
            if (s.rfind("menu:", 0) == 0)
                post_menu(s.substr(5));
            else if (on_step_)
                on_step_(s, *this);
        }
    }
    bool steps_done() const { return steps_.empty(); }

    // Picks the item of that caption, as a click on it does.
    void post_menu(const std::string& caption)
    {
        for (int k = 0; k < menu_item_count; ++k)
            if (caption == caption_of(k)) {
                say("menu: " + caption);
                wxMenuItem* item = find_menu_item(*frame, static_cast<menu_item>(k));
                if (item && !item->IsEnabled()) {
                    say("menu off: " + caption);
                    return;
                }
                wxCommandEvent pick(wxEVT_MENU, menu_item_id(static_cast<menu_item>(k)));
                pick.SetEventObject(frame);
                wxPostEvent(frame, pick);
                return;
            }
        say("no menu item " + caption);
    }
    // Whether the item of that caption can be picked now.
    bool menu_enabled(const std::string& caption)
    {
        for (int k = 0; k < menu_item_count; ++k)
            if (caption == caption_of(k)) {
                wxMenuItem* item = find_menu_item(*frame, static_cast<menu_item>(k));
                return item && item->IsEnabled();
            }
        return false;
    }

    // An item's caption without its accelerator.
    static std::string caption_of(int k)
    {
        const std::string c = menu_table(k).caption;
        return c.substr(0, c.find('\t'));
    }
    static wxDialog* topmost()
    {
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            auto* dlg = dynamic_cast<wxDialog*>(*it); // also safe on the frame under construction
            if (dlg && dlg->IsModal())
                return dlg;
        }
        return nullptr;
    }

    // How long a dialog is up before it is answered.
    static constexpr std::chrono::milliseconds settle{100};

    // The loop the first dialog runs over.
    void set_base_loop(const wxEventLoopBase* loop) { base_loop_ = loop; }

private:
    // Whether the topmost dialog's own loop runs: the active loop is no
    // longer the one of the modal dialog under it (or the base loop).
    bool loop_running(const wxDialog* dlg)
    {
        loops_.erase(std::remove_if(loops_.begin(), loops_.end(), [](const auto& l) { return !l.first; }),
                     loops_.end());
        const wxEventLoopBase* under = base_loop_;
        bool above = true;
        for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
            auto* other = dynamic_cast<wxDialog*>(*it);
            if (!other || !other->IsModal())
                continue;
            if (above) {
                above = other != dlg;
                continue;
            }
            under = nullptr;
            for (const auto& l : loops_)
                if (l.first.get() == other)
                    under = l.second;
            break;
        }
        const wxEventLoopBase* active = wxEventLoopBase::GetActive();
        return under && active && active != under;
    }
    bool busy(const wxDialog* dlg) const
    {
        for (const auto& p : pressing_)
            if (p.second.get() == dlg)
                return true;
        return false;
    }

    // A picture of each kind of dialog met, as a test artefact to look at.
    void picture_once(wxDialog* dlg)
    {
        const std::string prefix = env("QV_SHOTS");
        std::string name = (dlg->GetName() + "_" + dlg->GetTitle()).utf8_string().substr(0, 60);
        if (prefix.empty() || !pictured_.insert(name).second)
            return;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        dlg->Update();
        save_screenshot(dlg, prefix + "_" + name, true);
    }
    std::set<std::string> pictured_;
    dialog_hook on_dialog_;
    step_hook on_step_;
    std::vector<std::string> asks_, passes_, steps_;
    // The presses still running, each with its own token.
    std::vector<std::pair<int, wxWeakRef<wxDialog>>> pressing_;
    int presses_ = 0;
    // Weak: a dialog built where a closed one was has the same address, and
    // must not be taken for it.
    wxWeakRef<wxDialog> last_seen_;
    wxWeakRef<wxDialog> closed_;
    std::chrono::steady_clock::time_point seen_at_;
    // The loop each answered dialog ran, the base loop under them all.
    std::vector<std::pair<wxWeakRef<wxDialog>, const wxEventLoopBase*>> loops_;
    const wxEventLoopBase* base_loop_ = nullptr;
    int dialogs_ = 0;
};

// A scenario's scripted answers, made once the program's asker is in: only
// the kinds the scenario scripts; every other question goes on to the
// program's windows, which the walk drives.
inline std::unique_ptr<scripted_asker> scripted_user(std::initializer_list<ask_kind> scripted)
{
    auto user = std::make_unique<scripted_asker>();
    for (ask_kind k : {ask_kind::file, ask_kind::folder, ask_kind::yes_no, ask_kind::text, ask_kind::passphrase,
                       ask_kind::pick_key})
        if (std::find(scripted.begin(), scripted.end(), k) == scripted.end())
            user->pass_on(k);
    // The pool's priming at start is the program's windows' to answer.
    user->pass_on_if(ask_kind::file, [](const wxString& t) { return t.StartsWith("Choose a file with irregular content"); });
    user->pass_on_if(ask_kind::passphrase,
                     [](const wxString& t) { return t.StartsWith("Type some random characters"); });
    return user;
}

// A file answer from the scenario user's list, in turn; none left: Cancel.
inline std::function<wxString(const file_question&)> in_turn(std::vector<wxString>& chosen)
{
    return [&chosen](const file_question&) {
        if (chosen.empty())
            return wxString();
        const wxString path = chosen.front();
        chosen.erase(chosen.begin());
        return path;
    };
}

// The child's whole start: the program's dialogs and menu as
// harbinwellApp::OnInit installs them, the main window, its loop until the
// window is gone (QV_LIMIT seconds at most); what was said goes to QV_SAID.
// before runs once the program's own dialogs are installed, with the
// driver (a seam of the scenario's may record what it was asked).
inline void run_child_start(dialog_hook on_dialog, step_hook on_step, const std::function<void(driver&)>& before)
{
    wxInitAllImageHandlers();
    std::vector<std::string> said;
    driver d(said, std::move(on_dialog), std::move(on_step));
    install_core_dialogs();
    install_program_asker();
    install_pool_dialogs();
    install_session_dialogs();
    install_gnupg_dialogs();
    install_startup_dialogs();
    install_priming_hash();
    install_main_menu();
    install_menu_openers();
    if (before)
        before(d);

    // The main loop a running program has.
    wxGUIEventLoop main_loop;
    wxEventLoopActivator active(&main_loop);
    d.set_base_loop(&main_loop);
    auto* frame = new harbinwellFrame(nullptr, -1);
    frame->Show(true);
    d.say(frame->started() ? "started" : "closed");
    wxWeakRef<wxFrame> alive(frame);
    if (frame->started())
        d.frame = frame;
    const int limit_s = env("QV_LIMIT").empty() ? 60 : std::stoi(env("QV_LIMIT"));
    for (auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limit_s);
         alive && std::chrono::steady_clock::now() < limit;) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
        if (alive)
            d.idle_step();
        wxMilliSleep(10);
    }
    d.frame = nullptr;
    EXPECT_FALSE(alive) << "the main window was not closed";
    EXPECT_TRUE(d.steps_done()) << "steps left over";
    write_said(said);
}
inline void run_child_start(dialog_hook on_dialog, step_hook on_step, const std::function<void()>& before = nullptr)
{
    run_child_start(std::move(on_dialog), std::move(on_step), [&before](driver&) {
        if (before)
            before();
    });
}

// A scenario's user object as the child's dialog hook: its on_dialog(dlg, d).
template <class user_type> dialog_hook answers_of(user_type& user)
{
    return [&user](wxDialog* dlg, driver& d) { return user.on_dialog(dlg, d); };
}

// The names in a folder (files and folders), sorted.
inline std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.push_back(e->d_name);
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The parent: a fresh HOME with its key tray, a working folder with the
// main window's pictures, a priming file.
class scenario : public ::testing::Test {
protected:
    void SetUp() override
    {
        make_home_and_work(dir, home, work);
        run_command("mkdir -p '" + home + "/.config/quorvant/key_tray'");
        tray = home + "/.config/quorvant/key_tray";
        secrets = home + "/.config/quorvant/x_secrets";
        priming_file = dir.file("priming.bin");
        std::string bytes;
        for (int i = 0; i < 5000; ++i)
            bytes += char((i * 7919) ^ (i >> 3));
        write_bytes(priming_file, bytes);
    }

    // One start of the child test child_name ("suite.test").
    start_result start(const char* child_name, std::map<std::string, std::string> settings)
    {
        settings["QV_WALK"] = "1";
        if (!settings.count("QV_SHOTS"))
            settings["QV_SHOTS"] = std::string("walk_") +
                                   ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        settings["QV_PRIMING_FILE"] = priming_file;
        settings["QV_HOLDER"] = "alpha beta";
        const std::string filter = std::string("--gtest_filter=") + child_name;
        start_result r = run_child(dir, work, &home, settings, child_name, filter.c_str());
        if (!env("QV_WALK_SHOW").empty()) // what the user met, for a look by hand
            std::fprintf(stderr, "%s\n", r.all().c_str());
        return r;
    }

    // The first run over two starts (the second opens the main window and
    // goes on with steps), as a new user meets it.
    // first_asks answers the first start's questions (the secrets folder,
    // then the blanking; a fresh installation without a key tray is asked
    // about that in between).
    start_result first_run(const char* child_name, std::map<std::string, std::string> second,
                           const char* first_asks = "yes,yes")
    {
        start_result one = start(child_name, {{"QV_ASKS", first_asks}, {"QV_FIRST_RUN", "1"}});
        EXPECT_TRUE(one.has("first run")) << one.all();
        EXPECT_TRUE(one.has("closed")) << one.all();
        second["QV_FIRST_RUN"] = "1";
        if (!second.count("QV_ASKS"))
            second["QV_ASKS"] = "yes";
        start_result two = start(child_name, second);
        EXPECT_TRUE(two.has("holder")) << two.all();
        EXPECT_TRUE(two.has("started")) << two.all();
        return two;
    }
    // A later start: the login with the first run's passphrase.
    start_result login(const char* child_name, std::map<std::string, std::string> settings)
    {
        settings["QV_PASSES"] = first_pass;
        start_result r = start(child_name, settings);
        EXPECT_TRUE(r.has("login")) << r.all();
        EXPECT_TRUE(r.has("started")) << r.all();
        return r;
    }

    static std::vector<std::string> names_in(const std::string& folder) { return walk::names_in(folder); }
    // A new folder of that name beside home and work.
    std::string new_folder(const char* name)
    {
        const std::string path = dir.file(name);
        mkdir(path.c_str(), 0700);
        return path;
    }

    temp_dir dir;
    std::string home, work, tray, secrets, priming_file;
};

// The said text that starts with prefix ("" when none).
inline std::string said_starting(const start_result& r, const std::string& prefix)
{
    for (const std::string& s : r.said)
        if (s.rfind(prefix, 0) == 0)
            return s;
    return "";
}

} // namespace walk
