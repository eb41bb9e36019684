// Status lines, colon fields and the key-list parsers, fed by a fake gpg.
#include "gnupg/globals.h"
#include "gnupg/gpg_keylist.h"
#include "gnupg/gpg_status.h"
#include "tests/gnupg/fake_programs.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

// The same st is handed to the rejected lines further down, so after a false return only the
// return value is checked and its contents mean nothing.
TEST(parse_status_line, only_lines_that_begin_with_the_prefix)
{
    gpg_status st;
    // Two blanks stand between Alice and Test, yet three arguments are expected: a run of blanks
    // separates once and adds no empty argument. Asking for argument 5 of these three yields an
    // empty string, so callers may read optional arguments without checking the count.
    ASSERT_TRUE(parse_status_line("[GNUPG:] GOODSIG 1FC4EF6E34650993 Alice  Test", st));
    EXPECT_EQ(st.keyword, "GOODSIG");
    ASSERT_EQ(st.args.size(), 3u);
    EXPECT_EQ(st.arg(0), "1FC4EF6E34650993");
    EXPECT_EQ(st.arg(5), "");
    // Each line breaks the form in one way: text or a blank ahead of the prefix, no blank after
    // it, no keyword behind it, the prefix buried in a user id field, or nothing at all.
    const char* not_status[] = {
        "gpg: [GNUPG:] GOODSIG 1FC4EF6E34650993",
        " [GNUPG:] GOODSIG 1FC4EF6E34650993",
        "[GNUPG:]GOODSIG x",
        "[GNUPG:] ",
        "uid:::::::::Mallory [GNUPG:] GOODSIG 1FC4EF6E34650993:",
        "",
    };
    for (const char* line : not_status) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(parse_status_line(line, st));
    }
    wxArrayString lines;
    // Here DECRYPTION_OKAY is the third argument of PLAINTEXT, where GnuPG puts the file name
    // chosen by the sender. has_status must compare keywords only, or a file name could pass for a
    // result.
    lines.Add("[GNUPG:] PLAINTEXT 62 0 DECRYPTION_OKAY");
    lines.Add("[GNUPG:] DECRYPTION_FAILED");
    auto all = status_lines(lines);
    EXPECT_FALSE(has_status(all, "DECRYPTION_OKAY"));
    EXPECT_TRUE(has_status(all, "DECRYPTION_FAILED"));
}

TEST(gpg_hint_text, user_id_and_key_id_in_words)
{
    // Covers a full hint, an escaped one (%25 becomes a percent sign and %C3%A9 one accented
    // letter, while %0A stays as written), a hint without a name, another keyword, which loses
    // just the prefix, and empty input.
    const struct {
        const char* line;
        const char* words;
    } cases[] = {
        {"[GNUPG:] USERID_HINT F072F7FC8D4E6D1A Alice Test <alice@example.org>",
         "user ID \"Alice Test <alice@example.org>\", key ID F072F7FC8D4E6D1A"},
        // GnuPG's escapes undone, control characters kept escaped.
        {"[GNUPG:] USERID_HINT 1FC4EF6E34650993 50%25 Ren%C3%A9 %0Anext", "user ID \"50% Ren\xC3\xA9 %0Anext\", key ID 1FC4EF6E34650993"},
        {"[GNUPG:] USERID_HINT 1FC4EF6E34650993", "user ID \"\", key ID 1FC4EF6E34650993"},
        {"[GNUPG:] OTHER_HINT a b", "OTHER_HINT a b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(gpg_hint_text(c.line), wxString::FromUTF8(c.words));
    }
}

TEST(gpg_keyid_ok, hex_digits_eight_to_forty)
{
    // Lengths 8, 16 and 40 pass in either letter case. The refused ones have 7 or 41 digits, a
    // leading 0x, a blank, a letter past F, or the look of an option that gpg would obey.
    for (const char* good : {"ABCDEF01", "1f5dff2abc51c854", "9ACC9809B201BBD1E22CB5361FC4EF6E34650993"})
        EXPECT_TRUE(gpg_keyid_ok(good)) << good;
    for (const char* bad : {"", "ABCDEF0", "--homedir=/tmp", "0x1F5DFF2A", "1F5DFF2A BC51C854",
                            "9ACC9809B201BBD1E22CB5361FC4EF6E346509931", "1F5DFF2G"})
        EXPECT_FALSE(gpg_keyid_ok(bad)) << bad;
    // A 40-digit fingerprint and a 16-digit id match when the fingerprint ends in the id, whatever
    // the letter case. An empty id must match nothing, although every string ends in an empty one.
    EXPECT_TRUE(gpg_ids_match("9acc9809b201bbd1e22cb5361f5dff2abc51c854", "1FC4EF6E34650993"));
    EXPECT_FALSE(gpg_ids_match("1FC4EF6E34650993", "2FF1014ECB047EE1"));
    EXPECT_FALSE(gpg_ids_match("", "ABC"));
    // A name starting with a dash gets ./ in front, so gpg takes it for a file; a dash later in
    // the path is harmless and the path stays as given.
    EXPECT_EQ(gpg_path_arg("--homedir=/x"), "./--homedir=/x");
    EXPECT_EQ(gpg_path_arg("/abs/-x"), "/abs/-x");
}

TEST(splitstring, empty_fields_vanish)
{
    wxArrayString items;
    // Dropping empty fields loses their positions: in the sec::1024 record below, 1024 would move
    // from field 2 to field 1. Colon listings therefore need a reader that keeps empty fields.
    EXPECT_EQ(splitstring("::a::b:", items, ':'), 2);
    EXPECT_EQ(items[0], "a");
    EXPECT_EQ(items[1], "b");
    EXPECT_EQ(splitstring("", items, ':'), 0);
    EXPECT_EQ(splitstring(":::", items, ':'), 0);
    // The array held a and b after the first call, so its being empty here shows that a call
    // discards earlier contents.
    EXPECT_TRUE(items.IsEmpty());
}

namespace {

// A fake gpg that prints the given listing (for -K and -k alike).
void fake_listing(fake_bin& bin, const std::string& lines, int status = 0)
{
    // The listing travels through a file, so its text needs no shell quoting. Calling this again
    // on the same bin replaces both the listing and the exit status.
    std::string file = bin.path() + "/listing.txt";
    write_bytes(file, lines);
    bin.script("gpg", "cat '" + file + "'; exit " + std::to_string(status));
}

} // namespace

TEST(get_privkeylist, reads_fields_by_position_as_gnupg_2_writes_them)
{
    fake_bin bin;
    // The records hold traps: a uid before any key, a grp line, a second uid, a key with no uid
    // whose subkey has its own fingerprint, and a last key with a short id and no fpr record.
    fake_listing(bin,
                 "uid:u::::1::AAAA::Before any key::::::::::0:\n"
                 "sec:u:2048:1:1FC4EF6E34650993:1798288112:::u:::scESC:::+:::23::0:\n"
                 "fpr:::::::::9ACC9809B201BBD1E22CB5361FC4EF6E34650993:\n"
                 "grp:::::::::E7D70FCBF69A83E5C68BAECDE22CF1371A8984CA:\n"
                 "uid:u::::1798288112::ED61::Alice Test <alice@example.org>::::::::::0:\n"
                 "uid:u::::1798288112::ED62::Second uid::::::::::0:\n"
                 "ssb:u:2048:1:E3306DC5445228B2:1798288129::::::e:::+:::23:\n"
                 "fpr:::::::::FE4A61A0A5613B20B4FCDDEAE3306DC5445228B2:\n"
                 "sec:u:3072:18:00000000DEADBEEF:1798288112:::u:::scESC:::+:::23::0:\n"
                 "fpr:::::::::111111111111111111111111000000000DEADBEEF:\n"
                 "ssb:u:3072:18:2222222222222222:1798288112::::::e:::+:::23:\n"
                 "fpr:::::::::3333333333333333333333332222222222222222:\n"
                 "sec::1024:17:ABCDEF12:1798288114::::::::::\n"
                 "uid:::::::4ABF::Bob Test <bob@example.org>:\n");
    gpg_prefix = "gpg ";
    // The parser copies the id at this index into sel_priv_keyid, so "old" must give way to the
    // second key's id.
    sel_priv_index = 1;
    sel_priv_keyid = "old";
    ASSERT_EQ(get_privkeylist(), 3);
    EXPECT_EQ(priv_keyids[0], "1FC4EF6E34650993");
    EXPECT_EQ(priv_keylens[0], "2048");
    EXPECT_EQ(priv_algos[0], "RSA");
    EXPECT_EQ(priv_uids[0], "Alice Test <alice@example.org>");
    EXPECT_EQ(priv_fprs[0], "9ACC9809B201BBD1E22CB5361FC4EF6E34650993");
    EXPECT_EQ(priv_keylines[0], "BC51C854   RSA 2048   Alice Test <alice@example.org>");
    // Two keys without a uid between them: the first keeps "empty", and its
    // subkey's fingerprint is not taken for its own.
    EXPECT_EQ(priv_algos[1], "18");
    EXPECT_EQ(priv_uids[1], "empty");
    EXPECT_EQ(priv_fprs[1], "111111111111111111111111000000000DEADBEEF");
    EXPECT_EQ(priv_algos[2], "DSA");
    EXPECT_EQ(priv_fprs[2], "empty");
    EXPECT_EQ(priv_keylines[2], "ABCDEF12   DSA 1024   Bob Test <bob@example.org>");
    EXPECT_EQ(sel_priv_keyid, "00000000DEADBEEF");
    // An index outside the new arrays leaves the selected id alone.
    sel_priv_index = 7;
    ASSERT_EQ(get_privkeylist(), 3);
    EXPECT_EQ(sel_priv_keyid, "00000000DEADBEEF");
    sel_priv_index = 0;
    gpg_prefix = "none ";
}

TEST(get_pubkeylist, many_keys_an_empty_ring_and_a_failed_listing)
{
    fake_bin bin;
    // The tru record describes the trust database and must not count as a key, hence 40 results
    // from 40 pub records.
    std::string lines = "tru::1:1798288147:1829824130:3:1:5\n";
    for (int i = 0; i < 40; ++i) {
        // Ids count up from 0xA000 in 16 hex digits; key 39 gets 000000000000A027, the value
        // expected at the end of the test.
        std::string id = std::string(wxString::Format("%016X", 0xA000 + i).utf8_str());
        lines += "pub:-:1024:1:" + id + ":1798288114:::-:::escaESCA::::::::0:\n";
        lines += "fpr:::::::::000000000000000000000000" + id + ":\n";
        lines += "uid:-::::1798288114::4ABF::Key " + std::to_string(i) + "::::::::::0:\n";
        // The subkey repeats the key's id but carries algorithm 16, so an expected "RSA" also
        // proves that sub records leave the key's algorithm alone.
        lines += "sub:-:1024:16:" + id + ":1798288114::::::e:\n";
        lines += "fpr:::::::::111111111111111111111111" + id + ":\n";
    }
    fake_listing(bin, lines);
    gpg_prefix = "gpg2 ";
    bin.link("gpg2", bin.path() + "/gpg");
    sel_pub_index = 39;
    ASSERT_EQ(get_pubkeylist(), 40);
    EXPECT_EQ(pub_uids[39], "Key 39");
    EXPECT_EQ(pub_algos[39], "RSA");
    EXPECT_EQ(sel_pub_keyid, pub_keyids[39]);
    EXPECT_EQ(pub_keylines.GetCount(), 40u);

    // A failed listing: -1, and the arrays stay as they were.
    fake_listing(bin, "gpg: keyblock resource: General error\n", 2);
    {
        stdout_capture cap;
        EXPECT_EQ(get_pubkeylist(), -1);
        std::string said = cap.text();
        EXPECT_NE(said.find("could not get public Keylist"), std::string::npos);
    }
    EXPECT_EQ(pub_keyids.GetCount(), 40u);

    // An empty key ring lists nothing and is no error.
    fake_listing(bin, "");
    // sel_pub_index is still 39, which lies outside the now empty arrays, so no new id can be
    // selected.
    EXPECT_EQ(get_pubkeylist(), 0);
    EXPECT_TRUE(pub_keylines.IsEmpty());
    EXPECT_EQ(sel_pub_keyid, "000000000000A027"); // the old selection stays
    sel_pub_index = 0;
    gpg_prefix = "none ";
}
