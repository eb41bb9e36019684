// The question seam without windows: headless answers, and a test's hooks.
#include "core/ask_user.h"
#include "ecc/keys/keyrecords.h"
#include "pkcipher/pk_questions.h"

#include <gtest/gtest.h>

TEST(PkSeams, HeadlessAnswersRefuse)
{
    reset_pk_seams();
    wxString key = "intrinsic", answer = "x";
    bool legacy = true;
    EXPECT_EQ(ask_cap_key(nullptr, "p", key, legacy), 0);
    // The old "intrinsic" must go as well as the 0 come back: a caller that looked only at the key
    // would otherwise cap with a value nobody chose.
    EXPECT_TRUE(key.empty());
    // Nobody to ask: nothing chosen, nothing accepted.
    EXPECT_FALSE(ask_text(nullptr, "p", answer));
    EXPECT_TRUE(answer.empty());
    EXPECT_FALSE(ask_yes_no(static_cast<wxWindow*>(nullptr), "q"));
    EXPECT_TRUE(ask_file(nullptr, file_question()).empty());
    ell_pubkey k;
    const wxString id = k.id;
    EXPECT_EQ(ask_pick_key(nullptr, key_side::public_key, &k), 0);
    // A refused pick leaves the caller's key record as it was.
    EXPECT_EQ(k.id, id);
    EXPECT_EQ(ask_pick_key(nullptr, key_side::private_key), 0);
}

TEST(PkSeams, HooksAnswer)
{
    reset_pk_seams();
    pk_seams().cap_question = [](wxWindow*, const wxString&, wxString& k, bool& l) {
        k = "pw";
        l = true;
        return 1;
    };
    wxString key = "intrinsic";
    bool legacy = false;
    EXPECT_EQ(ask_cap_key(nullptr, "p", key, legacy), 1);
    EXPECT_EQ(key, "pw");
    EXPECT_TRUE(legacy);
    // The hook lives in global state, so it has to be dropped here or it would answer the
    // questions of later tests.
    reset_pk_seams();
    EXPECT_FALSE(pk_seams().cap_question);
}
