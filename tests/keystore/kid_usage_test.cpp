// Key-ID checks against the two name lists, read without being rewritten.
#include "filecipher/globals.h"
#include "filecipher/lock/lock_file.h"
#include "keystore/globals.h"
#include "keystore/lists/key_lists.h"
#include "keystore/kid_usage.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Locks two name lists in a temporary directory and asks kid_usage, kid_free_priv and kid_free_pub
// about IDs in them. The constructor sets secrets_dir, session_key and logged_in before it calls
// lock(), which takes its key from session_key; the destructor resets the directory and the login.
// In the answers of kid_usage 1 means private, 2 public, 3 both, 0 neither and -1 a list that
// could not be read, while the two free checks return 1 or 0.
struct store {
    temp_dir dir;
    store(const std::string& private_names, const std::string& public_names)
    {
        secrets_dir = wxString::FromUTF8(dir.path().c_str());
        session_key.from_hex("5a5b5c5d5e5f60616263646566676869");
        logged_in = 1;
        lock(private_name_list, private_names);
        lock(public_name_list, public_names);
    }
    ~store()
    {
        secrets_dir = "x_secrets";
        logged_in = 0;
    }
    void lock(const char* name, const std::string& text)
    {
        write_bytes(dir.file(name), text);
        // lock_file gets a copy, so whatever it does to its key argument leaves session_key as it
        // was for the next list.
        longnumber k(session_key);
        ASSERT_TRUE(lock_file(wxString::FromUTF8(dir.file(name).c_str()), k, "Csqdjv_3_7", 0));
    }
    std::string locked(const char* name) const { return read_bytes(dir.file(std::string(name) + "_c3")); }
};

} // namespace

TEST(kid_usage, where_an_id_is_in_use)
{
    // The layouts differ on purpose: a leading line break, a last entry without one, and bare-5
    // without a name. IDs match whole and by case, so neither Me-1 nor me finds me-1, although me
    // also stands there as a name.
    store s("\n id: me-1  Name: me  \n id: shared-3  Name: both  \n id: last-9  Name: end",
            "id: you-2  Name: you  \nid: shared-3  Name: both  \nid: bare-5");
    const std::string priv = s.locked(private_name_list), pub = s.locked(public_name_list);
    const struct {
        const char* id;
        int usage, free_priv, free_pub;
    } cases[] = {
        {"me-1", 1, 0, 1},   {"you-2", 2, 1, 0},  {"shared-3", 3, 0, 0}, {"nobody", 0, 1, 1},
        {"Me-1", 0, 1, 1},   {"last-9", 1, 0, 1}, {"bare-5", 2, 1, 0},   {"me", 0, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        wxString id = c.id;
        EXPECT_EQ(kid_usage(id, 0), c.usage);
        EXPECT_EQ(kid_free_priv(id, 0), c.free_priv);
        EXPECT_EQ(kid_free_pub(id, 0), c.free_pub);
    }
    // Read only: the locked lists are as they were, no plaintext is left.
    EXPECT_EQ(s.locked(private_name_list), priv);
    EXPECT_EQ(s.locked(public_name_list), pub);
    EXPECT_FALSE(file_exists(s.dir.file(private_name_list)));
    EXPECT_FALSE(file_exists(s.dir.file(public_name_list)));
}

TEST(kid_usage, reports_only_when_asked)
{
    store s("\n id: me-1  Name: me  ", "id: me-1  Name: me  ");
    wxString id = "me-1";
    {
        stdout_capture out;
        EXPECT_EQ(kid_usage(id, 0), 3);
        EXPECT_EQ(out.text(), "");
    }
    stdout_capture out;
    EXPECT_EQ(kid_usage(id, 1), 3);
    const std::string text = out.text();
    EXPECT_NE(text.find("me-1\nname already in use for private key id!"), std::string::npos);
    EXPECT_NE(text.find("me-1\nname already in use for public key id!"), std::string::npos);
}

TEST(kid_usage, blank_lists_hold_nothing)
{
    // A blank list counts as read and holding no ID, hence 0 and free, unlike the unreadable list
    // in the next test.
    store s("  ", "  ");
    wxString id = "anything";
    EXPECT_EQ(kid_usage(id, 1), 0);
    EXPECT_EQ(kid_free_priv(id, 1), 1);
    EXPECT_EQ(kid_free_pub(id, 1), 1);
}

TEST(kid_usage, an_unreadable_list_is_never_free)
{
    store s("  ", "  ");
    ::unlink(s.dir.file(std::string(public_name_list) + "_c3").c_str());
    wxString id = "x";
    stdout_capture out;
    // The private list reads well and lacks x, yet the answer is -1 rather than 0. kid_free_priv
    // still says free, as it depends on the private list alone.
    EXPECT_EQ(kid_usage(id, 0), -1);
    EXPECT_EQ(kid_free_pub(id, 0), 0);
    EXPECT_EQ(kid_free_priv(id, 0), 1);
    EXPECT_NE(out.text().find("Could not find public key name file\naborting!"), std::string::npos);
    // Under a wrong key the private list does not read either.
    session_key.from_hex("0102030405");
    EXPECT_EQ(kid_free_priv(id, 0), 0);
    EXPECT_FALSE(file_exists(s.dir.file(private_name_list)));
}

TEST(kid_usage, a_long_id_is_cut_to_400_characters)
{
    const std::string long_id(420, 'k');
    // The list holds the first 400 of the 420 characters, so the ID matches only after the cut,
    // which also changes the caller's string.
    store s("\n id: " + long_id.substr(0, 400) + "  Name: long  ", "  ");
    wxString id = wxString(long_id);
    stdout_capture out;
    EXPECT_EQ(kid_usage(id, 0), 1);
    EXPECT_EQ(id.length(), 400u);
    EXPECT_NE(out.text().find("Alert! suggested Key-ID excessively long\n truncating!"), std::string::npos);
}

TEST(kid_usage, ids_compare_as_utf8_bytes)
{
    store s("\n id: gr\xc3\xbcn-1  Name: x  ", "  ");
    wxString id = wxString::FromUTF8("gr\xc3\xbcn-1");
    EXPECT_EQ(kid_usage(id, 0), 1);
    // Here u is followed by the bytes cc 88, where the list has c3 bc; nothing is normalised, so
    // the two spellings are different IDs.
    wxString other = wxString::FromUTF8("gru\xcc\x88n-1"); // the same letter decomposed
    EXPECT_EQ(kid_usage(other, 0), 0);
}
