// The first run: salt files, hatching, the blanking of missing lists and
// the first key pair.
#include "core/translate.h"
#include "ecc/domains/ellipdomain.h"
#include "filecipher/lock/lock_file.h"
#include "filecipher/lock/plaintext_lock.h"
#include "filecipher/lock/unlock_file.h"
#include "keystore/globals.h"
#include "session/first_run.h"
#include "session/globals.h"
#include "session/passphrase_files.h"
#include "session/session_state.h"
#include "tests/session/session_fixture.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// The helpers below take an index into this table: 0 private names, 1 private keys, 2 public
// names, 3 public keys. The order matters because index 3 is treated as the exception in both
// locked_name and read_list.
const char* const lists[] = {"ell_knamfile.knf", "ell_Keyfile.kyf", "e_ell_knamfile.knf",
                             "e_ell_Keyfile.kyf"};

// Only the public key list ends in "_cph" when locked: locked_name(0) is "ell_knamfile.knf_c3",
// locked_name(3) is "e_ell_Keyfile.kyf_cph". The older "e_ell_Keyfile.kyf_c3" can't be reached
// through this helper, so tests that need it spell it out.
std::string locked_name(int i)
{
    return std::string(lists[i]) + (i == 3 ? "_cph" : "_c3");
}

// The plaintext of a list under key, from a scratch copy (the folder is not touched).
bool read_list(const session_fixture& f, int i, const longnumber& key, std::string& out)
{
    // Unlocking puts the plaintext under the list's plain name in the folder it works in. Doing
    // that in a scratch folder keeps the tests' own checks honest when they assert that no plain
    // list was left in the secrets folder.
    temp_dir scratch;
    const std::string locked = locked_name(i);
    // A missing list and one that does not unlock both give false, and out then keeps its former
    // content. A caller who must tell the two apart has to check for the file as well.
    if (!file_exists(f.path(locked)))
        return false;
    write_bytes(scratch.file(locked), read_bytes(f.path(locked)));
    const wxString plain = wxString::FromUTF8(scratch.file(lists[i]).c_str());
    // Several callers pass session_key itself by reference, so the unlock call gets a copy to work
    // on.
    longnumber k(key);
    // Index 3 needs the other unlock function and its own string; with the call used for the first
    // three lists it would not be read as this list's format.
    const bool ok = i == 3 ? unlock_plaintext(plain, k, "G_wrb_8y", 0, 1, 1)
                           : unlock_file(plain, k, "Csqdjv_3_7", 0, 1);
    if (ok)
        out = read_bytes(scratch.file(lists[i]));
    return ok;
}

// Splits at white space, so a list can be checked by position and by count. A blanked list ("  ")
// gives no tokens, and a holder's name counts as one token only because its blanks are stored as
// underscores.
std::vector<std::string> tokens(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string t; in >> t;)
        out.push_back(t);
    return out;
}

// Leaves out hatch's callback argument, which only the test of refused entries needs. The default
// salt_ok of true fits tests that have called make_first_run_salt successfully beforehand.
hatch_outcome hatch_as_typed(const wxString& a, const wxString& b, bool salt_ok = true)
{
    return hatch(a, b, salt_ok);
}

} // namespace

// Each word gives its first two characters, so "alpha beta gamma" becomes al + be + ga, and runs
// of blanks count as one gap. The short rows pin the edges: "al b" gives "alb", while a single
// letter in front, "a beta", gives "a " with the blank and nothing from the second word.
TEST(name_abbrev, cases)
{
    const struct {
        const char* text;
        const char* abbreviation;
    } cases[] = {
        {"alpha beta gamma", "albega"},
        {"   alpha   beta    gamma  ", "albega"},
        {"alpha beta", "albe"},
        {"x", "x"},
        {"", ""},
        {"a beta", "a "},
        {"alpha", "al"},
        {"unnamed holder", "unho"},
        {"al b", "alb"},
    };
    for (const auto& c : cases) {
        // Starting from "stale" shows that the result replaces the old content, also in the row
        // where the text is empty.
        wxString out = "stale";
        EXPECT_EQ(name_abbrev(c.text, out), 1);
        EXPECT_EQ(out, c.abbreviation) << '"' << c.text << '"';
    }
}

TEST(first_run, two_showings_append_two_salt_records)
{
    session_fixture f;
    wxString first, second;
    ASSERT_TRUE(make_first_run_salt(first));
    ASSERT_TRUE(make_first_run_salt(second));
    EXPECT_NE(first, second);
    // The two files behave differently: old_salts.txt grows by one record per call, in call order,
    // while salt.txt is replaced and holds just the latest salt. The salt in memory must be that
    // latest one too, or a key derived now could not be derived again from the file.
    EXPECT_EQ(read_bytes(f.path("old_salts.txt")),
              old_salt_record(first) + old_salt_record(second));
    EXPECT_EQ(read_bytes(f.path("salt.txt")), salt_file_text(second, 1));
    EXPECT_EQ(hex_of(login_salt), std::string(second.utf8_str()));
    EXPECT_EQ(file_mode(f.path("salt.txt")), 0600u);
    EXPECT_EQ(file_mode(f.path("old_salts.txt")), 0600u);
}

TEST(first_run, salt_files_that_cannot_be_written)
{
    session_fixture f;
    // A folder in the place of salt.txt makes the write fail whoever runs the test; permission
    // bits would not stop root.
    ASSERT_EQ(::mkdir(f.path("salt.txt").c_str(), 0700), 0);
    wxString hex;
    stdout_capture out;
    EXPECT_FALSE(make_first_run_salt(hex));
    EXPECT_NE(out.text().find("could not write"), std::string::npos);
    // The false passes on the failed salt from above. Equal, non-empty entries do not help then:
    // hatching ends before a check file is written or the session counts as logged in.
    EXPECT_EQ(hatch_as_typed("a good passphrase", "a good passphrase", false), hatch_outcome::ended_0);
    EXPECT_FALSE(file_exists(f.path("paphr_hash.tolva")));
    EXPECT_EQ(logged_in, 0);
}

TEST(first_run, entries_refused_before_anything_happens)
{
    session_fixture f;
    wxString hex;
    ASSERT_TRUE(make_first_run_salt(hex));
    // Taken before the loop and compared after every row, so a refused entry that had already
    // replaced the key would show up.
    const std::string placeholder = hex_of(session_key);
    // The column taken tells whether hatch ran its callback. It does not in the rows that stay
    // open, so a dialog can keep what was typed; two empty entries do match, so the callback runs
    // and the refusal comes afterwards, ending with 0.
    const struct {
        const char* what;
        wxString a, b;
        hatch_outcome outcome;
        bool taken;
        const char* message;
    } cases[] = {
        {"trailing blank", "open sesame", "open sesame ", hatch_outcome::stay_open, false,
         "two passphrase entries dont match"},
        {"case", "Open", "open", hatch_outcome::stay_open, false, "two passphrase entries dont match"},
        {"placeholder word", "unarmed", "unarmed", hatch_outcome::stay_open, false, "reserved"},
        {"both empty", "", "", hatch_outcome::ended_0, true, "empty passphrase"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool taken = false;
        stdout_capture out;
        EXPECT_EQ(hatch(c.a, c.b, true, [&taken] { taken = true; }), c.outcome);
        EXPECT_NE(out.text().find(c.message), std::string::npos);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(hex_of(session_key), placeholder);
        EXPECT_FALSE(file_exists(f.path("paphr_hash.tolva")));
        EXPECT_TRUE(f.user.asked().empty());
    }
}

// Two starts are played in one test. The first finds no lists, writes blank ones under the
// placeholder key and ends with 0 without a check file; the second recodes those lists to the
// passphrase's key, writes the check file and ends logged in.
TEST(first_run, new_installation_blanks_then_hatches_at_the_next_start)
{
    session_fixture f;
    // Copied now because the second hatch replaces session_key, and the blank lists can be read
    // only under this earlier key.
    const longnumber placeholder(session_key);
    wxString hex;
    ASSERT_TRUE(make_first_run_salt(hex));
    f.user.yes(); // "Ok" to blanking
    {
        stdout_capture out;
        EXPECT_EQ(hatch_as_typed("first pass", "first pass"), hatch_outcome::ended_0);
        const std::string text = out.text();
        EXPECT_NE(text.find("resetted and blanked private keys"), std::string::npos);
        EXPECT_NE(text.find("resetted and blanked public keys"), std::string::npos);
        // Lists that were never made are no error; the start ends with a word.
        EXPECT_EQ(text.find("error unlocking"), std::string::npos) << text;
        EXPECT_EQ(text.find("recoding rejected"), std::string::npos) << text;
        // Compares the tail of the output, so the ready text must come last. Should the output be
        // shorter than that text, the subtraction wraps and substr throws, which also fails the
        // test.
        EXPECT_EQ(text.substr(text.size() - std::string(installation_ready_text).size()), installation_ready_text);
    }
    EXPECT_FALSE(file_exists(f.path("paphr_hash.tolva")));
    EXPECT_EQ(session_key.compare(placeholder), 0);
    for (int i = 0; i < 4; ++i) {
        std::string text;
        ASSERT_TRUE(read_list(f, i, placeholder, text)) << lists[i];
        // A blank list holds two spaces rather than nothing at all.
        EXPECT_EQ(text, "  ");
        EXPECT_FALSE(file_exists(f.path(lists[i])));
    }
    // Blanking makes the public key list in its "_cph" form alone, without the older form beside
    // it.
    EXPECT_FALSE(file_exists(f.path("e_ell_Keyfile.kyf_c3")));

    // The next start: a new salt, the lists move to the new key.
    ASSERT_TRUE(make_first_run_salt(hex));
    f.user.no(); // no key pair
    stdout_capture out;
    EXPECT_EQ(hatch_as_typed("first pass", "first pass"), hatch_outcome::ended_1);
    const std::string text = out.text();
    EXPECT_EQ(text.find("intruder alert"), std::string::npos) << text;
    const longnumber key = f.key_of("first pass");
    EXPECT_EQ(session_key.compare(key), 0);
    EXPECT_EQ(logged_in, 1);
    // These are the same four lists that opened under the placeholder above; opening under the
    // passphrase's key now shows that the recoding reached each of them.
    for (int i = 0; i < 4; ++i) {
        std::string plain;
        EXPECT_TRUE(read_list(f, i, key, plain)) << lists[i];
    }
    longnumber stored(8), expected(8);
    ASSERT_TRUE(load_check_value(stored));
    // Computed afresh from the key and the salt, so the stored value is tied to this key and not
    // merely present.
    ASSERT_TRUE(check_value(key, 10, login_salt.setsize(1), expected));
    EXPECT_EQ(stored.compare(expected), 0);
    for (const char* name : {"paphr_hash.tolva", "salt.txt", "old_salts.txt"})
        EXPECT_EQ(file_mode(f.path(name)), 0600u) << name;
    // A salt record is a single token, so two tokens stand for the two make_first_run_salt calls;
    // hatching itself adds no record.
    EXPECT_EQ(tokens(read_bytes(f.path("old_salts.txt"))).size(), 2u); // two records
}

// A list that is there but does not unlock is no new installation: the
// recoding is tried and says why it failed before the blanking is offered.
TEST(first_run, a_list_that_does_not_unlock_is_reported_before_the_blanking)
{
    session_fixture f;
    wxString hex;
    ASSERT_TRUE(make_first_run_salt(hex));
    // One damaged list is enough to leave the new-installation path. There the lists were absent
    // and "recoding rejected" had to stay out of the output; here it has to appear.
    write_bytes(f.path(locked_name(0)), "not a list under any key");
    f.user.no();
    stdout_capture out;
    EXPECT_EQ(hatch_as_typed("first pass", "first pass"), hatch_outcome::ended_0);
    const std::string text = out.text();
    EXPECT_NE(text.find("recoding rejected"), std::string::npos) << text;
    EXPECT_NE(text.find("error recoding file structure"), std::string::npos) << text;
    EXPECT_EQ(read_bytes(f.path(locked_name(0))), "not a list under any key");
}

TEST(first_run, blanking_declined_writes_nothing)
{
    session_fixture f;
    wxString hex;
    ASSERT_TRUE(make_first_run_salt(hex));
    f.user.no();
    stdout_capture out;
    // Declining gives the same ended_0 as a completed blanking, so only the message and the absent
    // files tell the two apart.
    EXPECT_EQ(hatch_as_typed("first pass", "first pass"), hatch_outcome::ended_0);
    EXPECT_NE(out.text().find("error recoding file structure\n no changes and exiting"), std::string::npos);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(file_exists(f.path(locked_name(i))));
}

TEST(first_run, blanking_never_overwrites_a_present_list)
{
    session_fixture f;
    longnumber key(8);
    key.from_hex("0102030405060708090a0b0c0d0e0f");
    // The private name list and the public key list in its older form exist.
    write_bytes(f.path("ell_knamfile.knf_c3"), "not really enciphered");
    write_bytes(f.path("e_ell_Keyfile.kyf_c3"), "older form");
    // Four lists less the two present leaves 2: the private keys and the public names. The older
    // "_c3" public key list counts as present, so no "_cph" is made next to it, and the content of
    // a present list is not examined.
    EXPECT_EQ(blank_missing_lists(key), 2);
    EXPECT_EQ(read_bytes(f.path("ell_knamfile.knf_c3")), "not really enciphered");
    EXPECT_EQ(read_bytes(f.path("e_ell_Keyfile.kyf_c3")), "older form");
    EXPECT_FALSE(file_exists(f.path("e_ell_Keyfile.kyf_cph")));
    std::string text;
    EXPECT_TRUE(read_list(f, 1, key, text));
    EXPECT_TRUE(read_list(f, 2, key, text));
    // Nothing missing: nothing written.
    stdout_capture out;
    // The two new lists and the two old ones now cover all four, so a repeated call returns 0 and
    // prints nothing.
    EXPECT_EQ(blank_missing_lists(key), 0);
    EXPECT_EQ(out.text(), "");
}

TEST(first_run, key_pair_in_all_four_lists_under_the_new_key)
{
    session_fixture f;
    f.install("the passphrase");
    // Does what a login would do: the lists set up by install are locked under this passphrase's
    // key, and the key pair is added under session_key.
    session_key.assign(f.key_of("the passphrase"), 0);
    logged_in = 1;
    wxString id;
    ASSERT_EQ(store_first_key_pair("alpha beta", &id), key_pair_outcome::stored);
    const std::string id8(id.utf8_str());
    // The ID is the name's abbreviation and two groups of four hex digits: 4 + 1 + 4 + 1 + 4 = 14
    // characters. Further down, the groups turn out to be the first digits of the public point's x
    // and y.
    ASSERT_EQ(id8.size(), 14u);
    EXPECT_EQ(id8.substr(0, 5), "albe-");
    EXPECT_EQ(id8[9], '-');

    std::string names, keys, pub_names, pub_keys;
    ASSERT_TRUE(read_list(f, 0, session_key, names));
    ASSERT_TRUE(read_list(f, 1, session_key, keys));
    ASSERT_TRUE(read_list(f, 2, session_key, pub_names));
    ASSERT_TRUE(read_list(f, 3, session_key, pub_keys));
    // The blank in "alpha beta" is stored as an underscore; otherwise the name would break into
    // two tokens and shift the fields behind it.
    EXPECT_EQ(tokens(names), (std::vector<std::string>{"id:", id8, "Name:", "alpha_beta"}));
    EXPECT_EQ(tokens(pub_names), (std::vector<std::string>{"id:", id8, "Name:", "alpha_beta"}));
    const auto key_tokens = tokens(keys);
    // In a private record, token 5 is the domain's name and token 7 the enciphered d. A public
    // record has ten tokens, with x at 7 and y at 9.
    ASSERT_EQ(key_tokens.size(), 8u);
    EXPECT_EQ(key_tokens[5], "velmor_768_1");
    const auto pub_tokens = tokens(pub_keys);
    ASSERT_EQ(pub_tokens.size(), 10u);
    EXPECT_EQ(pub_tokens[5], "velmor_768_1");
    EXPECT_EQ(pub_tokens[7].substr(0, 4), id8.substr(5, 4));
    EXPECT_EQ(pub_tokens[9].substr(0, 4), id8.substr(10, 4));

    // d is stored only enciphered; deciphered it gives the public point.
    longnumber d(8);
    ASSERT_TRUE(d.from_hex(wxString(key_tokens[7])));
    ASSERT_TRUE(d.lonu_decipher(session_key, "Csqdjv_3_7"));
    d.setsize(1);
    ellipdomain dom;
    dom.set_velmor_768_1();
    EXPECT_LT(d.compare(dom.q_modul), 0);
    // The point starts as the domain's d0 and kmult multiplies it in place by d. Matching
    // coordinates prove that the private and public lists hold two halves of the same pair.
    ellpoint a(dom.d0);
    ellpoint::kmult(a, d, dom, 0);
    EXPECT_EQ(hex_of(a.x), pub_tokens[7]);
    EXPECT_EQ(hex_of(a.y), pub_tokens[9]);
    EXPECT_EQ(keys.find(pub_tokens[7]), std::string::npos);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(file_exists(f.path(lists[i])));
}

TEST(first_run, id_check_failure_stores_nothing)
{
    session_fixture f;
    f.install("the passphrase");
    session_key.assign(f.key_of("the passphrase"), 0);
    logged_in = 1;
    ::unlink(f.path("ell_knamfile.knf_c3").c_str());
    // Read after the private name list has been removed, so the comparison at the end covers just
    // what the refused call might write.
    const auto before = read_bytes(f.path("ell_Keyfile.kyf_c3"));
    stdout_capture out;
    // Without the name list, nobody can tell whether the ID is free; the check then reports it as
    // in use, so nothing is stored on a guess.
    EXPECT_EQ(store_first_key_pair(""), key_pair_outcome::id_in_use);
    EXPECT_NE(out.text().find("ID in use already for private key"), std::string::npos);
    EXPECT_EQ(read_bytes(f.path("ell_Keyfile.kyf_c3")), before);
}

TEST(first_run, an_over_long_id_is_refused_before_the_id_check)
{
    session_fixture f;
    f.install("the passphrase");
    session_key.assign(f.key_of("the passphrase"), 0);
    logged_in = 1;
    // 120 words give a 240-character abbreviation: the ID passes 200 bytes.
    wxString holder;
    for (int i = 0; i < 120; ++i)
        holder += "ab ";
    std::string before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = read_bytes(f.path(locked_name(i)));
    stdout_capture out;
    // The outcome is list_failed and not id_in_use, which shows that the length is tested first.
    EXPECT_EQ(store_first_key_pair(holder), key_pair_outcome::list_failed);
    const std::string text = out.text();
    EXPECT_NE(text.find("Key-ID is longer than 200 bytes"), std::string::npos);
    EXPECT_EQ(text.find("excessively long"), std::string::npos); // never checked cut
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(read_bytes(f.path(locked_name(i))), before[i]);
}

TEST(first_run, a_list_that_does_not_unlock_is_left_alone)
{
    session_fixture f;
    f.install("the passphrase");
    session_key.assign(f.key_of("the passphrase"), 0);
    logged_in = 1;
    // The damaged list is the last of the four, and its locked bytes must survive, since relocking
    // a failed unlock would replace them.
    write_bytes(f.path("e_ell_Keyfile.kyf_cph"), "damaged beyond repair");
    stdout_capture out;
    EXPECT_EQ(store_first_key_pair("holder"), key_pair_outcome::list_failed);
    EXPECT_NE(out.text().find("could not unlock e_ell_Keyfile.kyf"), std::string::npos);
    EXPECT_EQ(read_bytes(f.path("e_ell_Keyfile.kyf_cph")), "damaged beyond repair");
    EXPECT_FALSE(file_exists(f.path("e_ell_Keyfile.kyf")));
}

TEST(first_run, hatch_with_a_key_pair_ends_logged_in)
{
    const wxString holder_question = "Please give the name, by which your comm-partners will refer to you.";
    session_fixture f;
    wxString hex;
    ASSERT_TRUE(make_first_run_salt(hex));
    // With lists already there, a single hatch can recode and log in, instead of ending after the
    // blanking.
    blank_missing_lists(session_key); // lists of an earlier showing, under the placeholder
    f.user.yes("Should a new private/public keypair be generated ?").text("", holder_question);
    EXPECT_EQ(hatch_as_typed("pass phrase", "pass phrase"), hatch_outcome::ended_1);
    std::string names;
    ASSERT_TRUE(read_list(f, 0, session_key, names));
    const auto t = tokens(names);
    ASSERT_EQ(t.size(), 4u);
    // The empty answer to the name question becomes "unnamed holder", hence "unho" in the ID and
    // an underscore in the stored name.
    EXPECT_EQ(t[1].substr(0, 5), "unho-");
    EXPECT_EQ(t[3], "unnamed_holder");
    // Cancelling the name question stores nothing more and still logs in.
    f.user.yes().text("", holder_question, true);
    logged_in = 0;
    EXPECT_EQ(hatch_as_typed("pass phrase", "pass phrase"), hatch_outcome::ended_1);
    ASSERT_TRUE(read_list(f, 0, session_key, names));
    // Still four tokens, that is one record: "id:", the ID, "Name:" and the name. A second pair
    // would have made it eight.
    EXPECT_EQ(tokens(names).size(), 4u);
}
