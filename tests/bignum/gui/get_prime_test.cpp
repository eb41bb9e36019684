// "Make Prime" under Xvfb: fill the bit length, press the button, read the result.
#include "bignum/dialogs/get_prime.h"
#include "tests/support/gui_util.h"
#include "tests/support/test_util.h"

#include <gmpxx.h>
#include <gtest/gtest.h>
#include <wx/textctrl.h>

// The handler is set up before ShowModal because that call does not return until the dialog is
// closed. The result is read right after the press, so the prime must be in the field by then.
TEST(get_prime, shows_a_prime_of_the_asked_size)
{
    get_prime dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Make Prime");
    wxString shown;
    when_modal([&](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        auto* bits = dynamic_cast<wxTextCtrl*>(find_named(d, "bits"));
        ASSERT_NE(bits, nullptr);
        bits->SetValue("128");
        press(d, "make");
        shown = dynamic_cast<wxTextCtrl*>(find_named(d, "result"))->GetValue();
        press(d, "close");
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    ASSERT_EQ(shown.length(), 32u);
    mpz_class p(shown.ToStdString(), 16);
    // 32 hex digits alone would allow a smaller top digit; this check requires the highest of the
    // 128 bits to be set.
    EXPECT_EQ(mpz_sizeinbase(p.get_mpz_t(), 2), 128u);
    // GMP returns 0 only for a number that is certainly composite.
    EXPECT_NE(mpz_probab_prime_p(p.get_mpz_t(), 30), 0);
}

TEST(get_prime, a_bad_bit_length_is_refused)
{
    get_prime dialog(nullptr);
    // The "unset" start value shows that the empty result was really read from the field.
    wxString shown = "unset", news;
    when_modal([&](wxDialog* d) {
        dynamic_cast<wxTextCtrl*>(find_named(d, "bits"))->SetValue("12x");
        // The refusal comes as a news box over the dialog.
        when_modal(
            [&](wxDialog* box) {
                ASSERT_NE(box, nullptr);
                news = box->GetTitle();
                box->EndModal(wxID_OK);
            },
            5000, d);
        press(d, "make");
        shown = dynamic_cast<wxTextCtrl*>(find_named(d, "result"))->GetValue();
        close_box(d);
    });
    dialog.ShowModal();
    EXPECT_EQ(news, "News:");
    EXPECT_EQ(shown, "");
}
