// Timestamps tried as a new user would: a new installation over two starts
// (the second run makes the first key pair), then "Make&Timestamp" on a
// document with that key picked in the real key picker, "Check&Timestamp"
// against its stored public half, and the check again after one byte of the
// document changed. Each start is this executable started again
// (walk_driver.h); dialogs are answered by name, menu commands posted as
// menu events, self-closing messages confirmed and their texts recorded.
#include "tests/app/gui/walk_driver.h"

namespace {

// ---- the child ----

struct stamp_user {
    int stamp_phase = 0, check_phase = 0;
    // Weak: a picker built where an earlier one was is not taken for it.
    wxWeakRef<wxDialog> picked;

    bool on_dialog(wxDialog* dlg, walk::driver& d)
    {
        if (find_named(dlg, "ID_CLI_NAM"))
            make_stamp(dlg, d);
        else if (find_named(dlg, "ID_EVALCTRL"))
            check_stamp(dlg, d);
        else if (find_named(dlg, "ID_LISTBOX1") && find_named(dlg, "ID_BUTTON2"))
            pick_first(dlg, d, "ID_LISTBOX1", "ID_BUTTON2"); // the private-key picker
        else if (find_named(dlg, "key_list") && find_named(dlg, "Load"))
            pick_first(dlg, d, "key_list", "Load"); // the public-key picker
        else
            return false;
        return true;
    }
    // Both dialogs begin alike: the document and its stamp file typed in,
    // the key picked ("Select Private Key", "Select Public\n Signer Key"),
    // then the key shown and the main button pressed ("Do Stamping",
    // "Verify Stamping"). False past those two visits.
    static bool opening_phase(int phase, wxDialog* dlg, walk::driver& d, const std::string& key_said)
    {
        if (phase == 0) {
            d.type(dlg, "ID_STAMPEE_CTRL", env("QV_DOC"));
            d.type(dlg, "ID_TIM_SIG_FIL_CTRL", env("QV_DOC") + ".ects");
            d.later_press(dlg, "ID_BUTTON5");
        } else if (phase == 1) {
            d.say(key_said + d.text_of(dlg, "ID_KYID_CTRL"));
            d.later_press(dlg, "ID_BUTTON2");
        } else {
            return false;
        }
        return true;
    }
    // "Make&Timestamp": then "Cancel/Exit".
    void make_stamp(wxDialog* dlg, walk::driver& d)
    {
        if (!opening_phase(stamp_phase++, dlg, d, "stamper: "))
            d.later_press(dlg, "ID_BUTTON1"); // "Cancel/Exit"
    }
    // "Check&Timestamp": the verdict; one byte changed, "Verify Stamping"
    // again; "Cancel/Exit".
    void check_stamp(wxDialog* dlg, walk::driver& d)
    {
        const int phase = check_phase++;
        if (opening_phase(phase, dlg, d, "checked against: ") || phase > 3)
            return;
        d.say("result: " + d.text_of(dlg, "ID_EVALCTRL"));
        d.say("report: " + d.text_of(dlg, "ID_TIM_INF_CTRL"));
        if (phase == 2) {
            std::string doc = read_bytes(env("QV_DOC"));
            doc[0] ^= 1;
            write_bytes(env("QV_DOC"), doc);
            d.later_press(dlg, "ID_BUTTON2");
        } else {
            d.later_press(dlg, "ID_BUTTON1"); // "Cancel/Exit"
        }
    }
    void pick_first(wxDialog* dlg, walk::driver& d, const char* list, const char* button)
    {
        if (dlg == picked.get()) {
            d.say("picker refused the key");
            close_box(dlg);
            return;
        }
        picked = dlg;
        if (wxListBox* l = d.list_of(dlg, list))
            if (l->GetCount() > 0)
                l->SetSelection(0);
        d.later_press(dlg, button);
    }
};

TEST(timestamp_child, run)
{
    if (env("QV_WALK").empty())
        GTEST_SKIP() << "started by the scenario below";
    stamp_user user;
    walk::run_child_start(walk::answers_of(user), nullptr);
}

// ---- the parent ----

class TimestampScenario : public walk::scenario {};

TEST_F(TimestampScenario, StampADocumentThenCheckIt)
{
    parent_headless headless;
    const std::string docs = new_folder("docs");
    const std::string doc = docs + "/contract.txt";
    write_bytes(doc, "We agree on everything, as of today.\n");

    // No domain list of their own: the first key pair's domain is built in.
    const start_result two =
        first_run("timestamp_child.run",
                  {{"QV_DOC", doc},
                   {"QV_LIMIT", "90"},
                   {"QV_STEPS", "menu:Make&Timestamp,menu:Check&Timestamp,menu:Logout and Quit"}});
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
    EXPECT_EQ((first + 1)->rfind("report: Timestamped  contract.txt    for client anonymous\nat: ", 0), 0u)
        << *(first + 1);
    EXPECT_NE((first + 1)->find("\nby stamper: alpha_beta   using_key_id: "), std::string::npos) << *(first + 1);
    EXPECT_TRUE(two.has("result: Timestamp rejected")) << two.all();
    EXPECT_TRUE(two.has("report: Invalid Time stamp!")) << two.all();

    // Nothing of the stamping or the checks was left beside the document.
    EXPECT_EQ(run_command("ls -A '" + docs + "'"), "contract.txt\ncontract.txt.ects\n");
}

} // namespace
