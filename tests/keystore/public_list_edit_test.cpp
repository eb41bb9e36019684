// The public-key list manager's changes: moves, delete, export, import.
#include "ecc/globals.h"
#include "keystore/lists/key_lists.h"
#include "keystore/lists/list_records.h"
#include "keystore/public_list_edit.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>

namespace {

// Each ID's key is the same point of cur_domain; the holder's name tells
// records of the same ID apart.
std::string records_of(const std::string& ids, const char* tag = "")
{
    // One record per letter, in the order given: aba makes three records, two of them under the ID
    // a. The tag is added to the name only, so tag 2 turns holder a into a2.
    std::string out;
    for (char c : ids)
        out += pub_record(std::string(1, c), std::string(1, c) + tag, cur_domain);
    return out;
}
std::string names_of(const std::string& ids, const char* tag = "")
{
    // The same letters and tag as in records_of give a name list that matches the key list;
    // different ones put the two out of step on purpose.
    std::string out;
    for (char c : ids)
        out += name_line_canonical(std::string(1, c), std::string(1, c) + tag);
    return out;
}

// The IDs in stored order, as the key list holds them.
std::string stored_ids()
{
    // With one-letter IDs the whole order fits in a short string, such as acbd. It is taken from
    // the key list, so a name list that differs has to be checked separately.
    std::vector<stored_public_key> keys;
    EXPECT_TRUE(setkylist(keys));
    std::string out;
    for (const auto& k : keys)
        out += k.id.utf8_string();
    return out;
}

// A ".pell" file's text for a usable point of cur_domain (off its curve on request).
std::string pell_text(const std::string& id, const std::string& domain, bool off = false)
{
    const ellpoint p = key_point(cur_domain);
    longnumber y(p.y);
    if (off)
        y.increment();
    // Only the domain name is free to choose; the point is from cur_domain in every case. A file
    // that claims nowhere therefore fails on the domain and not on its coordinates.
    return pell_bytes(id, domain, hex(p.x), hex(y));
}

// Deleting a key can replace the global cur_pubkey, which other tests share. The destructor puts
// the saved key back even when an ASSERT leaves the test early.
struct pubkey_keeper {
    ell_pubkey saved;
    pubkey_keeper() { saved.assign(&cur_pubkey); }
    ~pubkey_keeper() { cur_pubkey.assign(&saved); }
};

} // namespace

TEST(setkylist, round_trip_and_failures)
{
    key_store s("  ", "  ", names_of("abc"), records_of("abc"));
    std::vector<stored_public_key> keys;
    ASSERT_TRUE(setkylist(keys));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].name, "b");
    EXPECT_EQ(keys[1].ax, wxString(hex(key_point(cur_domain).x)));
    // One vector supplies both lists, so writing back what was read must give the same bytes for
    // keys and names.
    ASSERT_TRUE(store_kylist(keys));
    EXPECT_EQ(s.plain(key_list::public_keys), records_of("abc"));
    EXPECT_EQ(s.plain(key_list::public_names), names_of("abc"));
    // An empty list is stored as a blank one, both lists still present.
    ASSERT_TRUE(store_kylist({}));
    EXPECT_EQ(s.names(), s.four_at_rest());
    // The vector still holds three keys at this point, so the read has to clear it.
    ASSERT_TRUE(setkylist(keys));
    EXPECT_TRUE(keys.empty());

    // Text without any record reads as an empty list, but a record once begun must be complete:
    // the failing rows lose the name, the domain or Ay, or carry a coordinate without hex digits.
    const struct {
        const char* list;
        bool ok;
        const char* message;
    } cases[] = {
        {"  ", true, ""},
        {"stray text\n", true, ""},
        {"id: a \n", false, "Name read Error!"},
        {"id: a  Name: n\n", false, "Domain read Error!"},
        {"id: a  Name: n DomName: p256r1\nAx: zz \n Ay: 02 \n", false, "error reading Ax"},
        {"id: a  Name: n DomName: p256r1\nAx: 01 \n Ay: -- \n", false, "error reading Ay"},
        {"id: a  Name: n DomName: p256r1\nAx: 01 \n", false, "Pubkey Ay read Error!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        key_store t("  ", "  ", "  ", c.list);
        stdout_capture out;
        EXPECT_EQ(setkylist(keys), c.ok);
        // A failed read hands out no partial list, which a caller could otherwise store over the
        // full one.
        EXPECT_TRUE(keys.empty());
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
    }
}

// up and down exchange the record with its neighbour; top and bottom lift it out and let the
// others close up in their order. Moving c in abcd up gives acbd, and moving it to the top gives
// cabd.
TEST(move_public_key, table)
{
    const struct {
        const char* ids;
        char moved;
        list_move how;
        int result;
        const char* after;
        const char* message;
    } cases[] = {
        {"abcd", 'c', list_move::up, 1, "acbd", ""},
        {"abcd", 'b', list_move::down, 1, "acbd", ""},
        {"abcd", 'c', list_move::top, 1, "cabd", ""},
        {"abcd", 'b', list_move::bottom, 1, "acdb", ""},
        {"abcd", 'a', list_move::up, 0, "abcd", "Already on top\ndo nothing"},
        {"abcd", 'a', list_move::top, 0, "abcd", "Already on top\ndo nothing"},
        {"abcd", 'd', list_move::down, 0, "abcd", "Already on bottom\ndo nothing"},
        {"abcd", 'd', list_move::bottom, 0, "abcd", "Already on bottom\ndo nothing"},
        {"abcd", 'd', list_move::top, 1, "dabc", ""},
        {"abcd", 'a', list_move::bottom, 1, "bcda", ""},
        {"a", 'a', list_move::up, 0, "a", ""},
        {"a", 'a', list_move::bottom, 0, "a", ""},
        {"abcd", 'x', list_move::up, 0, "abcd", "Error, Name not found???"},
        // The first record of an ID that stands twice is the one moved.
        {"abca", 'a', list_move::bottom, 1, "bcaa", ""},
        {"bcab", 'b', list_move::down, 1, "cbab", ""},
        {"bcab", 'b', list_move::up, 0, "bcab", "Already on top\ndo nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ids) + " " + c.moved + " " + std::to_string(int(c.how)));
        key_store s("  ", "  ", names_of(c.ids), records_of(c.ids));
        stdout_capture out;
        EXPECT_EQ(move_public_key(wxString(c.moved), c.how), c.result);
        // An empty message is found at position 0 of whatever was printed, so those rows test only
        // the result and the order. This includes the moves within a list of one.
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        EXPECT_EQ(stored_ids(), c.after);
        // The name list follows the key list's order.
        EXPECT_EQ(s.plain(key_list::public_names), names_of(c.after));
        EXPECT_EQ(s.names(), s.four_at_rest());
    }
}

TEST(delete_public_key, by_id_and_the_current_key)
{
    pubkey_keeper keep;
    {
        // Name list out of step: the ID, not a position, picks the key.
        key_store s("  ", "  ", names_of("cab"), records_of("abc"));
        // The current key is the one being deleted, so the first key left in the list has to take
        // its place.
        cur_pubkey.id = "b";
        EXPECT_EQ(delete_public_key("b"), 1);
        EXPECT_EQ(stored_ids(), "ac");
        EXPECT_EQ(s.plain(key_list::public_names), names_of("ac"));
        EXPECT_EQ(cur_pubkey.id, "a");
        // The replacement is loaded as a whole key, with its point and not just its ID.
        EXPECT_EQ(cur_pubkey.a.on_curve(cur_domain), 1);
    }
    {
        // Only the first of two records of an ID goes; another current key stays.
        key_store s("  ", "  ", names_of("aba"), records_of("ab") + records_of("a", "2"));
        cur_pubkey.id = "b";
        EXPECT_EQ(delete_public_key("a"), 1);
        // Removing the second a instead would leave ab.
        EXPECT_EQ(stored_ids(), "ba");
        EXPECT_EQ(cur_pubkey.id, "b");
    }
    {
        // The only key: both lists stay present and empty.
        key_store s("  ", "  ", names_of("a"), records_of("a"));
        // No key is left to take over, so cur_pubkey keeps the deleted key's ID and a warning is
        // printed.
        cur_pubkey.id = "a";
        stdout_capture out;
        EXPECT_EQ(delete_public_key("a"), 1);
        EXPECT_NE(out.text().find("warning messed up default key :-/"), std::string::npos);
        EXPECT_EQ(cur_pubkey.id, "a");
        EXPECT_EQ(stored_ids(), "");
        EXPECT_EQ(s.names(), s.four_at_rest());
    }
    {
        // A row whose ID has no record: nothing written.
        key_store s("  ", "  ", names_of("ax"), records_of("a"));
        // x appears in the name list alone; comparing the stored bytes shows that this mismatch is
        // not repaired in passing.
        const std::string before = s.cipher(key_list::public_keys);
        const std::string names_before = s.cipher(key_list::public_names);
        stdout_capture out;
        EXPECT_EQ(delete_public_key("x"), 0);
        EXPECT_NE(out.text().find("Error, Name not found???"), std::string::npos);
        EXPECT_EQ(s.cipher(key_list::public_keys), before);
        EXPECT_EQ(s.cipher(key_list::public_names), names_before);
    }
}

TEST(export_public_key, reads_only_and_writes_the_pell)
{
    // The names run in the other order than the records, so choosing by position would export a
    // instead of b.
    key_store s("  ", "  ", names_of("ba"), records_of("ab"));
    const std::string keys_before = s.cipher(key_list::public_keys);
    const std::string names_before = s.cipher(key_list::public_names);
    temp_dir tray;
    const wxString path = tray.file("b.pell");
    {
        stdout_capture out;
        EXPECT_EQ(export_public_key("b", path), 1);
        EXPECT_NE(out.text().find("Public key exported to \n\n"), std::string::npos);
    }
    const std::string pell = read_bytes(tray.file("b.pell"));
    EXPECT_EQ(pell, "ID_of_key: b \nName_of_Keyholder: b \nEllipCurve_Domain_Name: p256r1 \nAx: " +
                        hex(key_point(cur_domain).x) + " \nAy: " + hex(key_point(cur_domain).y) + " \n");
    stdout_capture out;
    // Three refusals in turn: an ID without a record, the empty path of a cancelled chooser, and a
    // path one character over 800.
    EXPECT_EQ(export_public_key("x", tray.file("x.pell")), 0);
    EXPECT_EQ(export_public_key("a", ""), 0);
    EXPECT_EQ(export_public_key("a", wxString(801, 'p')), 0);
    const std::string said = out.text();
    EXPECT_NE(said.find("Error, Name not found???"), std::string::npos);
    EXPECT_EQ(said.find("cancelled"), std::string::npos); // a cancelled chooser says nothing
    EXPECT_NE(said.find("more than 800 byte Filename!"), std::string::npos);
    EXPECT_FALSE(file_exists(tray.file("x.pell")));
    // The lists are only read.
    EXPECT_EQ(s.cipher(key_list::public_keys), keys_before);
    EXPECT_EQ(s.cipher(key_list::public_names), names_before);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(import_public_pell, checks_then_one_append)
{
    // The store already has a as a public and mine as a private ID; the files with these IDs carry
    // good points, so only the clash can stop them.
    key_store s(name_line_canonical("mine", "M"), "  ", names_of("a"), records_of("a"));
    temp_dir tray;
    // Each call writes its file while the table is being built, so the files exist before the
    // first import.
    auto pell = [&](const std::string& file, const std::string& id, const std::string& domain, bool off) {
        write_bytes(tray.file(file), pell_text(id, domain, off));
        return tray.file(file);
    };
    write_bytes(tray.file("junk.pell"), "nothing");
    const struct {
        wxString path;
        int result;
        const char* message;
    } cases[] = {
        {"", 0, "importfile doesn't exist!\nDo nothing!"},
        {tray.file("junk.pell"), 0, "invalid importfile\nDo nothing!"},
        {pell("u.pell", "u", "nowhere", false), 0, "claimed key domain is not known"},
        {pell("o.pell", "o", "p256r1", true), 0, "key is incompatible with claimed domain"},
        {pell("a.pell", "a", "p256r1", false), 0, "already in use for a Public Key"},
        {pell("m.pell", "mine", "p256r1", false), 0, "already used for a Private Key"},
        {pell("n.pell", "n", "p256r1", false), 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.utf8_string());
        stdout_capture out;
        EXPECT_EQ(import_public_pell(c.path), c.result);
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
    }
    // The one accepted key stands behind the old one, and the six refusals left no record.
    EXPECT_EQ(stored_ids(), "an");
    EXPECT_EQ(s.names(), s.four_at_rest());
}

// The "_cph" MAC covers the body only: a header naming a sibling cipher must
// not read as a list, and the import then stops without rewriting anything.
TEST(import_public_pell, a_list_whose_header_names_another_cipher_is_never_rewritten)
{
    key_store s(name_line_canonical("mine", "M"), "  ", names_of("ab"), records_of("ab"));
    temp_dir tray;
    write_bytes(tray.file("n.pell"), pell_text("n", "p256r1"));
    const std::string cph = s.dir.file(s.at_rest(key_list::public_keys));
    const std::string good = read_bytes(cph);
    // Were the text missing, find would return npos and the replace below would throw.
    ASSERT_NE(good.find("algo: G_wrb_8y "), std::string::npos);
    for (const char* sibling : {"F_cnt_1c", "F_cnt_1d", "flight", "flightx", "Tolvas_lb"}) {
        SCOPED_TRACE(sibling);
        // Starting from the good bytes keeps one edit from building on the last.
        std::string edited = good;
        // 15 covers the searched text with its closing blank, 6 + 8 + 1 characters. The new text
        // may be shorter, as with flight, so the header can change length.
        edited.replace(edited.find("algo: G_wrb_8y "), 15, std::string("algo: ") + sibling + " ");
        write_bytes(cph, edited);
        const std::string names_before = s.cipher(key_list::public_names);
        stdout_capture out;
        EXPECT_EQ(import_public_pell(tray.file("n.pell")), 0);
        EXPECT_NE(out.text().find("cipher names another algorithm or MAC\nthan expected: refused."), std::string::npos)
            << out.text();
        EXPECT_NE(out.text().find("nothing was stored"), std::string::npos) << out.text();
        // An import that took the list for empty would write back just the new key and lose a and
        // b.
        EXPECT_EQ(read_bytes(cph), edited);
        EXPECT_EQ(s.cipher(key_list::public_names), names_before);
        EXPECT_EQ(s.names(), s.four_at_rest());
        // The manager's own edits stop the same way.
        EXPECT_EQ(delete_public_key("a"), 0);
        EXPECT_EQ(move_public_key("a", list_move::down), 0);
        EXPECT_EQ(read_bytes(cph), edited);
    }
    // The word put back: every stored key is still there.
    write_bytes(cph, good);
    EXPECT_EQ(stored_ids(), "ab");
    EXPECT_EQ(import_public_pell(tray.file("n.pell")), 1);
    // n is appended after a and b, so the earlier refusals had not put it in already.
    EXPECT_EQ(stored_ids(), "abn");
}

// The list import refuses every point no public key may be; the lists stay as they were.
TEST(import_public_pell, refuses_every_point_no_public_key_may_be)
{
    key_store s(name_line_canonical("mine", "M"), "  ", names_of("a"), records_of("a"));
    const std::string keys_before = s.cipher(key_list::public_keys);
    const std::string names_before = s.cipher(key_list::public_names);
    temp_dir tray;
    for (const bad_point& b : bad_public_points(cur_domain)) {
        SCOPED_TRACE(b.what);
        // ID and domain are in order, so only the point can be at fault.
        write_bytes(tray.file("k.pell"), pell_bytes("k", "p256r1", b.x, b.y));
        stdout_capture out;
        EXPECT_EQ(import_public_pell(tray.file("k.pell")), 0);
        EXPECT_NE(out.text().find("will not"), std::string::npos) << out.text();
        EXPECT_EQ(s.cipher(key_list::public_keys), keys_before);
        EXPECT_EQ(s.cipher(key_list::public_names), names_before);
    }
    EXPECT_EQ(stored_ids(), "a");
}
