// The priming windows: the notice, the file chooser, the characters prompt,
// the closing messages; driven one modal window after the other.
#include "bignum/dialogs/pool_priming.h"
#include "bignum/randpool.h"
#include "core/ask_user.h"
#include "core/dialogs/ask_input.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

#include <functional>
#include <gtest/gtest.h>
#include <vector>
#include <wx/filepicker.h>
#include <wx/textctrl.h>

namespace {

using step = std::function<void(wxDialog*)>;

// Runs the steps on the modal windows as they come up, each on a new one. A
// window already handled (it may still be closing) is marked by its name;
// a new window may reuse the old one's address, so the mark is on the window.
void run_steps(std::vector<step> steps, size_t at = 0)
{
    if (at >= steps.size())
        return;
    when_modal([steps, at](wxDialog* d) {
        ASSERT_NE(d, nullptr) << "no window for step " << at;
        if (d->GetName() == "handled") {
            run_steps(steps, at);
            return;
        }
        d->SetName("handled");
        run_steps(steps, at + 1);
        steps[at](d);
    });
}

// The notice and the other messages: pressed away, their text kept.
step acknowledge(std::vector<wxString>* seen)
{
    return [seen](wxDialog* d) {
        wxString text;
        for (wxWindow* child : d->GetChildren()) {
            if (auto* t = dynamic_cast<wxTextCtrl*>(child))
                text += t->GetValue();
            else
                text += child->GetLabel();
        }
        seen->push_back(text);
        if (!press(d, "ok"))
            d->EndModal(wxID_OK);
    };
}

step choose(const wxString& path)
{
    return [path](wxDialog* d) {
        ASSERT_NE(dynamic_cast<pool_file_dialog*>(d), nullptr);
        if (path.empty()) {
            ASSERT_TRUE(press(d, "cancel"));
            return;
        }
        auto* picker = dynamic_cast<wxFilePickerCtrl*>(find_named(d, "file"));
        ASSERT_NE(picker, nullptr);
        picker->SetPath(path);
        ASSERT_TRUE(press(d, "ok"));
    };
}

step type(const wxString& text)
{
    return [text](wxDialog* d) {
        auto* field = dynamic_cast<wxTextCtrl*>(find_named(d, "answer"));
        ASSERT_NE(field, nullptr);
        field->SetValue(text);
        ASSERT_TRUE(press(d, "ok"));
    };
}

bool contains(const std::vector<wxString>& seen, const wxString& part)
{
    for (const wxString& s : seen)
        if (s.Contains(part))
            return true;
    return false;
}

struct dialogs_installed {
    user_asker* before = installed_user_asker();
    dialogs_installed() { install_pool_dialogs(); }
    ~dialogs_installed()
    {
        set_priming_asks(false);
        install_user_asker(before);
    }
};

} // namespace

TEST(pool_priming_dialogs, file_and_characters_prime_the_pool)
{
    dialogs_installed on;
    temp_dir dir;
    write_bytes(dir.file("seed.bin"), std::string(3000, 'w'));
    std::vector<wxString> seen;
    run_steps({acknowledge(&seen), choose(dir.file("seed.bin")), type("jfdk83;a"), acknowledge(&seen)});
    randpool pool;
    EXPECT_EQ(pool.prime(wxString(), nullptr), 1);
    EXPECT_FALSE(pool.needs_priming());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].Contains("Random Pool needs secure initialisation for proper hatching!"));
    EXPECT_TRUE(seen[1].Contains("Random Pool initialised."));
}

TEST(pool_priming_dialogs, four_cancelled_attempts_close_down)
{
    dialogs_installed on;
    temp_dir dir;
    write_bytes(dir.file("seed.bin"), "abc");
    std::vector<wxString> seen;
    std::vector<step> steps = {acknowledge(&seen)};
    for (int i = 0; i < 3; ++i) {
        steps.push_back(choose(""));
        steps.push_back(acknowledge(&seen));
    }
    // The last attempt picks a file but cancels the characters prompt.
    steps.push_back(choose(dir.file("seed.bin")));
    steps.push_back([](wxDialog* d) { ASSERT_TRUE(press(d, "cancel")); });
    steps.push_back(acknowledge(&seen));
    steps.push_back(acknowledge(&seen));
    run_steps(steps);
    randpool pool;
    EXPECT_EQ(pool.prime(wxString(), nullptr), 0);
    EXPECT_TRUE(pool.needs_priming());
    EXPECT_TRUE(contains(seen, "Attempt 3 of 4."));
    EXPECT_TRUE(contains(seen, "No characters typed."));
    EXPECT_TRUE(contains(seen, "closing down"));
}
