// The yes/no question for computing code, without a display.
#include "core/globals.h"
#include "core/question.h"

#include <gtest/gtest.h>

namespace {
bool always_yes(const wxString&, bool) { return true; }
bool seen_default_no = false;
bool record_no(const wxString&, bool default_no)
{
    seen_default_no = default_no;
    return false;
}
} // namespace

TEST(ask_yes_no, headless_the_answer_is_no_unless_a_test_answers)
{
    ASSERT_EQ(gui_mode, 0);
    EXPECT_FALSE(ask_yes_no("go on?"));
    // An asker alone does not answer while gui_mode is clear.
    set_question_sink(always_yes);
    EXPECT_FALSE(ask_yes_no("go on?"));
    set_question_sink(nullptr);
    set_question_answerer(always_yes);
    EXPECT_TRUE(ask_yes_no("go on?"));
    set_question_answerer(record_no);
    EXPECT_FALSE(ask_yes_no("go on?", true));
    EXPECT_TRUE(seen_default_no);
    set_question_answerer(nullptr);
    EXPECT_FALSE(ask_yes_no("go on?"));
}
