// Reseeding the random pool from typed text.
#include "session/globals.h"
#include "session/reseed.h"
#include "tests/session/session_fixture.h"

#include <gtest/gtest.h>

// A warning is due only for texts of 2 to 24 characters: 24 times "q" warns and 25 times does not,
// while an empty text and a single character pass without one.
TEST(reseed, messages_by_length)
{
    const char* const weak = "Random Longnumber too short";
    const char* const done = "PRNG has been successfully remixed \nwith input string";
    const struct {
        std::string text;
        bool warned;
    } cases[] = {
        {"", false},
        {"x", false},
        {"xy", true},
        {std::string(24, 'q'), true},
        {std::string(25, 'q'), false},
        {"Type something irregular into this field", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        stdout_capture out;
        reseed_from_text(wxString::FromUTF8(c.text.c_str()));
        const std::string text = out.text();
        const size_t w = text.find(weak), d = text.find(done);
        // The success message is due in every row, warned or not. A fatal check, because the order
        // test below compares its position.
        ASSERT_NE(d, std::string::npos) << text;
        EXPECT_EQ(w != std::string::npos, c.warned) << text;
        if (c.warned) {
            EXPECT_LT(w, d); // the warning first
        }
        if (c.text.size() >= 2) {
            // The sentence was developed, not kept as typed.
            longnumber raw(8);
            raw.from_text(wxString::FromUTF8(c.text.c_str()));
            EXPECT_NE(scratch_longnumber.compare(raw), 0);
        }
    }
    // Checked once after the loop, so it speaks for the state the last row left behind.
    EXPECT_TRUE(scratch_longnumber.secret);
}
