// The one way to ask the user, without a display, and the tests' scripted
// answerer that stands in for the user.
#include "core/ask_user.h"
#include "core/globals.h"
#include "core/question.h"
#include "tests/support/scripted_asker.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// Questions put through the ask functions go to one shared installed asker, and the tests swap
// that asker to decide what comes back. With none installed and no display, each question gets a
// refusing or empty answer. A scripted_asker installs itself when constructed, hands out queued
// answers in order, records what was asked and uninstalls itself when it goes out of scope. It
// reports a mismatched or leftover answer as a test failure, which two tests catch on purpose. The
// last test stacks a layer on top of it.
TEST(ask_user, headless_every_question_gets_its_safe_answer)
{
    // Asserted rather than expected: with a display, or an asker left over from another test, the
    // questions below would not take the headless path.
    ASSERT_EQ(gui_mode, 0);
    ASSERT_EQ(installed_user_asker(), nullptr);
    file_question q;
    q.message = "Open";
    EXPECT_TRUE(ask_file(nullptr, q).empty());
    q.multiple = true;
    EXPECT_TRUE(ask_files(nullptr, q).empty());
    EXPECT_TRUE(ask_folder(nullptr, "Where?", "/tmp").empty());
    EXPECT_FALSE(ask_yes_no("go on?"));
    EXPECT_FALSE(ask_yes_no(nullptr, "go on?", true));
    // The plain yes/no call folds closed into false; this form keeps it apart from no.
    EXPECT_EQ(ask_yes_no_or_closed(nullptr, "go on?"), yes_no_answer::closed);
    // Filled beforehand so the check shows that a refused question clears the caller's string
    // instead of leaving it alone.
    wxString answer = "left over";
    EXPECT_FALSE(ask_text(nullptr, "name?", answer));
    EXPECT_TRUE(answer.empty());
    answer = "secret";
    EXPECT_FALSE(ask_passphrase(nullptr, "passphrase?", answer));
    EXPECT_TRUE(answer.empty());
    EXPECT_EQ(ask_pick_key(nullptr, key_side::private_key), 0);
}

TEST(ask_user, the_scripted_answers_come_in_order_and_the_asker_goes_with_it)
{
    {
        scripted_asker user;
        EXPECT_EQ(installed_user_asker(), &user);
        // Eight calls queue nine answers, as the last counts twice. Its empty text matches
        // whatever is asked, so it serves both "one" and "two".
        user.yes("go on?")
            .file("/tmp/a", "Open")
            .files({"/tmp/b", "/tmp/c"})
            .folder("/tmp/d", "Where?")
            .text("Alice", "name?")
            .passphrase("", "passphrase?", true)
            .key(key_side::public_key, [](wxWindow*, ell_pubkey* target) { return target ? 7 : 8; })
            .no({}, 2);
        EXPECT_TRUE(ask_yes_no("go on?", true));
        file_question q;
        q.message = "Open";
        EXPECT_EQ(ask_file(nullptr, q), "/tmp/a");
        q.multiple = true;
        EXPECT_EQ(ask_files(nullptr, q), (std::vector<wxString>{"/tmp/b", "/tmp/c"}));
        EXPECT_EQ(ask_folder(nullptr, "Where?", "/start"), "/tmp/d");
        wxString answer;
        EXPECT_TRUE(ask_text(nullptr, "name?", answer));
        EXPECT_EQ(answer, "Alice");
        // This scripted passphrase makes the call return false, and the text already in the string
        // must not survive that.
        answer = "typed";
        EXPECT_FALSE(ask_passphrase(nullptr, "passphrase?", answer));
        EXPECT_TRUE(answer.empty());
        // The key answer is a callback. No target is passed here, so it sees null and returns 8
        // rather than 7.
        EXPECT_EQ(ask_pick_key(nullptr, key_side::public_key), 8);
        EXPECT_FALSE(ask_yes_no("one"));
        EXPECT_FALSE(ask_yes_no("two"));
        EXPECT_EQ(user.unused(), 0u);
        ASSERT_EQ(user.asked().size(), 9u);
        // The record is in asking order from 0: yes/no, file, files, folder, so the folder
        // question is entry 3 and "two" is entry 8.
        EXPECT_EQ(user.asked()[3].kind, ask_kind::folder);
        EXPECT_EQ(user.asked()[3].start, "/start");
        EXPECT_EQ(user.asked()[8].text, "two");
    }
    EXPECT_EQ(installed_user_asker(), nullptr);
}

TEST(ask_user, the_three_answers_of_a_yes_no_question)
{
    scripted_asker user;
    // The last answer is computed from the question's text and serves twice: "d" gets no, "e" gets
    // yes.
    user.yes("a").no("b").closed("c").yes_no_by([](const wxString& q) {
        return q == "d" ? yes_no_answer::no : yes_no_answer::yes;
    }, 2);
    EXPECT_EQ(ask_yes_no_or_closed(nullptr, "a"), yes_no_answer::yes);
    EXPECT_EQ(ask_yes_no_or_closed(nullptr, "b"), yes_no_answer::no);
    EXPECT_EQ(ask_yes_no_or_closed(nullptr, "c"), yes_no_answer::closed);
    EXPECT_EQ(ask_yes_no_or_closed(nullptr, "d", true), yes_no_answer::no);
    EXPECT_TRUE(ask_yes_no("e"));
    ASSERT_EQ(user.asked().size(), 5u);
    EXPECT_TRUE(user.asked()[3].default_no);
}

TEST(ask_user, any_number_answers_every_question_until_the_next_scripted_answer)
{
    scripted_asker user;
    // The standing yes gives way only when a question fits the answer queued after it, then
    // resumes: three yes, one folder and one more yes make five questions.
    user.yes({}, scripted_asker::any_number).folder("/f");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ask_yes_no("again?"));
    EXPECT_EQ(ask_folder(nullptr, "Where?", ""), "/f");
    EXPECT_TRUE(ask_yes_no("and now?")); // a standing answer stays
    EXPECT_EQ(user.asked().size(), 5u);
}

// The answerer fails the test on every question it was not told about.
TEST(ask_user, a_wrong_question_fails_the_test_and_gets_the_safe_answer)
{
    struct row {
        const char* what;
        void (*script)(scripted_asker&);
        const char* failure;
    };
    // Each failure is a fragment that must occur in the reported message, not the whole message.
    const row rows[] = {
        {"nothing scripted", [](scripted_asker&) {}, "an unexpected yes/no question: \"delete it?\""},
        {"another kind next", [](scripted_asker& u) { u.text("x"); }, "where a text answer was next"},
        {"another text", [](scripted_asker& u) { u.yes("keep it?"); }, "not \"keep it?\""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Starts as true, so a false afterwards can only come from the question's safe answer.
        bool said = true;
        // The macro wants exactly one failure from the block, which includes the asker's
        // destruction, so a mismatched answer must not be reported again as unused.
        EXPECT_NONFATAL_FAILURE(
            {
                scripted_asker user;
                r.script(user);
                said = ask_yes_no("delete it?");
            },
            r.failure);
        EXPECT_FALSE(said);
    }
}

TEST(ask_user, an_answer_left_unused_fails_the_test)
{
    EXPECT_NONFATAL_FAILURE(
        {
            scripted_asker user;
            user.yes("go on?");
        },
        "an unused yes/no answer for \"go on?\"");
    // A standing answer has to be used at least once, or it counts as left over too.
    EXPECT_NONFATAL_FAILURE(
        {
            scripted_asker user;
            user.no({}, scripted_asker::any_number);
        },
        "an unused yes/no answer");
}

namespace {
// Answers one passphrase question itself; the rest go down.
class own_passphrase_layer : public asker_layer {
public:
    // The caption decides, not the prompt. Calling the base version passes the question to the
    // asker below, or yields the headless answer when there is none.
    bool passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                    wxString& answer) override
    {
        if (caption != "Mine")
            return asker_layer::passphrase(parent, prompt, caption, answer);
        answer = "from the layer";
        return true;
    }
};
} // namespace

TEST(asker_layer, answers_its_own_question_and_passes_the_rest_down)
{
    own_passphrase_layer layer;
    {
        // Nothing below: the headless answers.
        install_user_asker(&layer);
        wxString answer = "left over";
        EXPECT_FALSE(ask_passphrase(nullptr, "other?", answer, "Other"));
        EXPECT_TRUE(answer.empty());
        EXPECT_TRUE(ask_passphrase(nullptr, "mine?", answer, "Mine"));
        EXPECT_EQ(answer, "from the layer");
        EXPECT_FALSE(ask_yes_no("go on?"));
        EXPECT_EQ(ask_yes_no_or_closed(nullptr, "go on?"), yes_no_answer::closed);
        // The layer outlives this block, so it has to be taken out by hand before the scripted
        // asker goes in.
        install_user_asker(nullptr);
    }
    {
        scripted_asker user;
        user.yes("go on?").passphrase("typed below", "Other").file("/tmp/a", "Open");
        // The scripted asker must already be installed, since the layer passes questions to
        // whatever it was put on top of.
        layer.install_on_top();
        layer.install_on_top(); // already there: it does not end up below itself
        EXPECT_EQ(installed_user_asker(), &layer);
        EXPECT_TRUE(ask_yes_no("go on?"));
        wxString answer;
        EXPECT_TRUE(ask_passphrase(nullptr, "other?", answer, "Other"));
        EXPECT_EQ(answer, "typed below");
        EXPECT_TRUE(ask_passphrase(nullptr, "mine?", answer, "Mine"));
        EXPECT_EQ(answer, "from the layer");
        EXPECT_EQ(ask_file(nullptr, open_question("Open", "/tmp", "*")), "/tmp/a");
        // Four questions were asked, but "mine?" stopped at the layer and never reached the user.
        EXPECT_EQ(user.asked().size(), 3u);
        // Puts the scripted asker back in front before its scope ends, so that its own removal
        // leaves nothing installed.
        install_user_asker(&user);
    }
    EXPECT_EQ(installed_user_asker(), nullptr);
}
