// The one access to the key lists: logged in only, the cipher kept in place,
// all-or-nothing pairs, and what a failure or a kill at each step leaves.
#include "ecc/globals.h"
#include "filecipher/lock/lock_file.h"
#include "keystore/globals.h"
#include "filecipher/globals.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"
#include "keystore/lists/list_store.h"
#include "keystore/private_import.h"
#include "keystore/private_list_edit.h"
#include "keystore/public_list_edit.h"
#include "core/files/temporary_files.h"
#include "keystore/lists/recode_staging.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"
#include "tests/support/file_safety.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tests build a key_store from the four texts below, run a reader or writer of the key lists on
// it, and compare the cipher bytes, the decrypted text and the folder's file names with the
// expected state. The later tests run the writers in child processes that fail or die at a chosen
// point; the parent then opens the lists, so the clean-up done by the next access is what gets
// checked. The step hooks, logged_in, session_key and the export paths are process-wide, so the
// order in which a test sets and uses them matters.
const std::string priv_names = name_line_canonical("mine", "Me");
const std::string priv_keys = private_record_canonical("mine", "Me", "p256r1", "0a0b");
const std::string pub_names = name_line_canonical("yours", "You");
const std::string pub_keys = public_record_canonical("yours", "You", "p256r1", "01", "02");

// The loops that save ciphers in before[4] index this table from 0 to 3, so a further list would
// need those arrays and bounds widened too; the range-based loops follow by themselves.
const key_list all_lists[] = {key_list::private_names, key_list::private_keys, key_list::public_names,
                              key_list::public_keys};

// Gives a marker instead of an empty string when the read fails, so a failure cannot pass for an
// empty list in a comparison. The reading is destroyed on return, so the access is over before the
// caller looks at the folder.
std::string read_through_access(key_list list)
{
    key_list_reading r(list);
    std::string text;
    if (!r.read_all(text))
        return "<unreadable>";
    return text;
}

} // namespace

// Reads three lists to the end and only opens the fourth, to look at its plaintext while the
// reading is still alive.
TEST(list_access, read_only_access_keeps_every_cipher_byte_identical)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    std::string before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = s.cipher(all_lists[i]);
    EXPECT_EQ(read_through_access(key_list::private_names), priv_names);
    EXPECT_EQ(read_through_access(key_list::private_keys), priv_keys);
    EXPECT_EQ(read_through_access(key_list::public_names), pub_names);
    {
        // The inner block destroys r before the ciphers and names are compared, so those checks
        // see what a finished reading leaves.
        key_list_reading r(key_list::public_keys);
        ASSERT_TRUE(r.ok());
        struct stat st;
        // The mode is taken from the open stream, so the test needs no path for the plaintext. The
        // mask 0777 drops the file type bits; 0600 then means read and write for the owner and
        // nothing for others.
        ASSERT_EQ(::fstat(fileno(r.file()), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The plaintext is not beside the ciphers.
        EXPECT_FALSE(file_exists(s.dir.file("e_ell_Keyfile.kyf")));
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.cipher(all_lists[i]), before[i]);
    // Compares the whole folder listing, so a stray temporary fails the test just as a lost cipher
    // does.
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, nothing_is_touched_unless_logged_in)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    // Cleared after the store is built, so the lists are in place and the refusals below come from
    // this flag.
    logged_in = 0;
    std::string before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = s.cipher(all_lists[i]);
    // Has to stand before the three calls, whose message is searched for in the captured text.
    stdout_capture out;
    // The temporary reading ends with this statement, before the appenders run.
    EXPECT_FALSE(key_list_reading(key_list::private_keys).ok());
    EXPECT_FALSE(append_public_key("new", "N", "p256r1", "01", "02"));
    EXPECT_FALSE(append_private_key("new", "N", "p256r1", "0c"));
    EXPECT_NE(out.text().find("not logged in"), std::string::npos);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.cipher(all_lists[i]), before[i]);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, a_plaintext_left_by_a_crash_is_removed_unread)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    // Neither leftover holds the real list, so a reader that picked one up would return something
    // other than priv_keys.
    write_bytes(s.dir.file("ell_Keyfile.kyf"), "planted plaintext");
    write_bytes(s.dir.file(temporary_name("ell_Keyfile.kyf.new", 0)), "half a list");
    const std::string before = s.cipher(key_list::private_keys);
    EXPECT_EQ(read_through_access(key_list::private_keys), priv_keys);
    // An unchanged cipher also shows that the planted text was not locked over the real list.
    EXPECT_EQ(s.cipher(key_list::private_keys), before);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, a_list_that_does_not_unlock_is_never_read_nor_relocked)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    // Only the names list is damaged. The appender writes names and keys as a pair, so one list
    // that does not unlock must stop both writes.
    write_bytes(s.dir.file("ell_knamfile.knf_c3"), "damaged");
    stdout_capture out;
    key_list_reading r(key_list::private_names);
    EXPECT_FALSE(r.unlocked());
    EXPECT_FALSE(append_private_key("new", "N", "p256r1", "0c"));
    // An append that started a new list in place of the unreadable one would have replaced these
    // bytes.
    EXPECT_EQ(read_bytes(s.dir.file("ell_knamfile.knf_c3")), "damaged");
    // The keys list was intact and could have been written alone; its old text shows that the pair
    // was not split.
    EXPECT_EQ(s.plain(key_list::private_keys), priv_keys);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, a_tampered_public_key_list_is_refused_without_a_question)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    std::string locked = s.cipher(key_list::public_keys);
    // Flips one bit near the end, so the length stays the same and only the content differs.
    locked[locked.size() - 3] ^= 1;
    write_bytes(s.dir.file("e_ell_Keyfile.kyf_cph"), locked);
    stdout_capture out;
    EXPECT_FALSE(key_list_reading(key_list::public_keys).unlocked());
    EXPECT_FALSE(append_public_key("new", "N", "p256r1", "01", "02"));
    const std::string text = out.text();
    // The refusal must be final: this wording would mean that the user was offered the choice to
    // go on with the changed list.
    EXPECT_EQ(text.find("Take the risk"), std::string::npos);
    EXPECT_EQ(read_bytes(s.dir.file("e_ell_Keyfile.kyf_cph")), locked);
    EXPECT_EQ(s.plain(key_list::public_names), pub_names);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, the_older_public_key_list_is_converted_once)
{
    // With true as the last argument the store starts with the public key list in its older form,
    // as the conversion messages below show.
    key_store s(priv_names, priv_keys, pub_names, pub_keys, true);
    {
        stdout_capture out;
        EXPECT_EQ(read_through_access(key_list::public_keys), pub_keys);
        const std::string text = out.text();
        EXPECT_NE(text.find("will search for legacy cipher and try conversion."), std::string::npos);
        EXPECT_NE(text.find("Conversion successful :-)"), std::string::npos);
    }
    // The listing is the usual one again, so the older file does not stay beside the converted
    // one.
    EXPECT_EQ(s.names(), s.four_at_rest());
    EXPECT_EQ(s.plain(key_list::public_keys), pub_keys);
    // A second capture, begun after the first has ended, sees the second read alone. Its empty
    // text shows that no conversion was tried again.
    stdout_capture out;
    EXPECT_EQ(read_through_access(key_list::public_keys), pub_keys);
    EXPECT_EQ(out.text(), "");
}

TEST(list_access, appenders_write_both_lists_of_a_pair)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    ASSERT_TRUE(append_public_key("new", "N_N", "p256r1", "0123", "4567"));
    ASSERT_TRUE(append_private_key("new2", "M", "p256r1", "89ab"));
    EXPECT_EQ(s.plain(key_list::public_names), pub_names + name_line_canonical("new", "N_N"));
    EXPECT_EQ(s.plain(key_list::public_keys), pub_keys + public_record_canonical("new", "N_N", "p256r1", "0123", "4567"));
    // The private appenders use their own forms, which start with a newline, while the public ones
    // add the canonical form. The expected texts have to keep that difference.
    EXPECT_EQ(s.plain(key_list::private_names), priv_names + private_name_append("new2", "M"));
    EXPECT_EQ(s.plain(key_list::private_keys), priv_keys + private_record_append("new2", "M", "p256r1", "89ab"));
    // A rewrite replaces both lists instead of adding to them: "yours" and "new" are gone
    // afterwards and "b" is the sole entry.
    ASSERT_TRUE(rewrite_public_lists({{"b", "B", "p256r1", "0b", "0c"}}));
    EXPECT_EQ(s.plain(key_list::public_names), name_line_canonical("b", "B"));
    EXPECT_EQ(s.plain(key_list::public_keys), public_record_canonical("b", "B", "p256r1", "0b", "0c"));
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, one_validator_refuses_what_a_reader_would_split)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    // One character over the widest ID that fits; the end of the test stores one of 200.
    const std::string long_id(201, 'i');
    // pub selects the appender. For a public key the row's number is the first coordinate and the
    // second is a valid "02", so the row itself has to cause the refusal.
    const struct {
        bool pub;
        // The limits differ by kind: a name of 401 is too long for a public key, one of 201
        // already for a private key. The explicit length 3 keeps the zero byte inside "a\0b",
        // which would otherwise end the string after "a". 0xD800 is half of a surrogate pair and
        // no character by itself.
        wxString id, name, domain, number;
    } cases[] = {
        {true, "", "N", "p256r1", "01"},
        {true, "a b", "N", "p256r1", "01"},
        {true, "a\tb", "N", "p256r1", "01"},
        {true, wxString("a\0b", 3), "N", "p256r1", "01"},
        {false, "id", "N\x01", "p256r1", "01"},
        {true, wxString::FromUTF8(long_id.c_str()), "N", "p256r1", "01"},
        {true, "id", wxString(401, 'n'), "p256r1", "01"},
        {false, "id", wxString(201, 'n'), "p256r1", "01"},
        {false, "id", "N", wxString(201, 'd'), "01"},
        {true, "id", "N", "", "01"},
        {false, "id", "N", "p256r1", wxString(401, 'a')},
        {true, "id", "N", "p256r1", wxString(801, 'a')},
        {true, "id", "N", "p256r1", "0X"},
        {false, "id", "N", "p256r1", ""},
        {true, wxString(wxUniChar(0xD800)), "N", "p256r1", "01"},
    };
    std::string before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = s.cipher(all_lists[i]);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.utf8_string() + "/" + c.name.utf8_string() + "/" + c.domain.utf8_string() + "/" +
                     c.number.utf8_string());
        stdout_capture out;
        EXPECT_FALSE(c.pub ? append_public_key(c.id, c.name, c.domain, c.number, "02")
                           : append_private_key(c.id, c.name, c.domain, c.number));
        EXPECT_NE(out.text().find("not stored"), std::string::npos);
    }
    // Checked once after all rows: a single wrong write among them would still show here.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.cipher(all_lists[i]), before[i]);
    // The widest that fits is stored.
    EXPECT_TRUE(append_public_key(wxString(200, 'i'), wxString(400, 'n'), "p256r1", wxString(800, 'a'), "02"));
}

// ---- failure injection ----

namespace {

// The trace of the big test prints these as numbers: 0 is fail, 1 is kill, 2 is file_size.
enum class how { fail, kill, file_size };

// One writer, the pair of lists it changes, and the full plaintext each must hold after success,
// not just the added part. run is a plain function pointer without arguments, so anything prepared
// at run time, such as an export, has to reach it through a global.
struct writer {
    const char* label;
    key_list first, second;
    bool (*run)();
    std::string new_first, new_second;
};

// These wrappers reduce each writer to success or failure. The appenders and the rewrite pass
// their result through; the deletes, imports and the save succeed only on a return of exactly 1.
bool append_pub() { return append_public_key("added", "A", "p256r1", "0123", "4567"); }
bool append_priv() { return append_private_key("added", "A", "p256r1", "89ab"); }
bool rewrite_pub() { return rewrite_public_lists({{"other", "O", "p256r1", "0c", "0d"}}); }
// The base lists hold one entry each, so deleting it must leave blank_list_bytes in both lists of
// the pair.
bool delete_pub() { return delete_public_key("yours") == 1; }
bool delete_priv() { return delete_private_key("mine") == 1; }
// Converts a copy, so a temporary such as key_point(cur_domain).x can be passed by const
// reference.
std::string base_hex(const longnumber& v)
{
    wxString out;
    longnumber c(v);
    c.to_hex(out, 0);
    return out.utf8_string();
}
// The exports the two import writers read, made before the children run.
std::string pell_export, private_export;
// pell_export holds the path of the export, not its content.
bool import_pell() { return import_public_pell(wxString::FromUTF8(pell_export.c_str())) == 1; }
bool import_priv()
{
    // Must match the text that file_key is made from in the test below, or the export would not
    // open.
    wxString pass = "pw";
    return import_private_export(wxString::FromUTF8(private_export.c_str()), pass) == 1;
}
bool save_pub()
{
    ell_pubkey working;
    // The expected record in the writers table is built from the same key_point call, so the two
    // have to change together.
    return save_public_key(working, "added", "A", "p256r1", base_hex(key_point(cur_domain).x), base_hex(key_point(cur_domain).y)) == 1;
}

// Runs the writer in a child. how::fail and how::kill: the n-th call of
// either step hook (the access's or the commit's) fails or kills the child;
// how::file_size: the first write past size_limit bytes kills it (SIGXFSZ),
// inside whatever unlock or lock is writing then. Returns the child's exit
// status (1 success, 0 failure, -1 killed) and what it printed.
// Output comes back through a pipe, which the file-size limit does not cut.
int run_writer(const writer& w, how mode, int nth, size_t size_limit, std::string& printed)
{
    // Limits and hooks are set inside the child and end with it, so the parent needs no reset
    // here, unlike in hook_calls.
    return run_in_child(
        [&] {
            int calls = 0;
            if (mode == how::file_size) {
                // SIGXFSZ dumps core by default; a core size of zero keeps that file from being
                // written.
                const rlimit none = {0, 0};
                ::setrlimit(RLIMIT_CORE, &none);
                // Soft and hard limit are both lowered, so an unprivileged child cannot raise the
                // limit again.
                const rlimit rl = {rlim_t(size_limit), rlim_t(size_limit)};
                ::setrlimit(RLIMIT_FSIZE, &rl);
            } else {
                // Each hook gets its own copy of strike, but all copies refer to the one counter,
                // so steps of both kinds are numbered in a single sequence.
                auto strike = [&] {
                    // With nth 3 the first two calls pass, the third strikes, and later ones pass
                    // again, so clean-up after a failure is not struck as well.
                    if (++calls != nth)
                        return false;
                    // SIGKILL cannot be caught, so the line after it is reached in fail mode only.
                    if (mode == how::kill)
                        ::raise(SIGKILL);
                    return true;
                };
                // The two hooks report in opposite ways: this one returns false to make the step
                // fail, hence the negation, while the other returns a named result.
                set_key_list_step_hook([strike](const char*, const char*) { return !strike(); });
                set_recode_step_hook([strike](const std::string&) {
                    return strike() ? recode_step_result::fail : recode_step_result::go_on;
                });
            }
            return w.run();
        },
        printed);
}

// How many times the step hooks are called on the way through a writer.
int hook_calls(const writer& w)
{
    // Counts over one undisturbed run. Both hooks must share the counter exactly as in run_writer,
    // or the n-th call here would be a different step there.
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    int calls = 0;
    // The comparison is true at each call, so the hook counts and lets the step go on.
    set_key_list_step_hook([&](const char*, const char*) { return ++calls > 0; });
    set_recode_step_hook([&](const std::string&) {
        ++calls;
        return recode_step_result::go_on;
    });
    stdout_capture quiet;
    // A run that stopped early would give too small a count and leave later steps untested.
    EXPECT_TRUE(w.run()) << w.label;
    // Both hooks hold a reference to the local calls, so they must be removed before this function
    // returns.
    set_key_list_step_hook(nullptr);
    set_recode_step_hook(nullptr);
    return calls;
}

} // namespace

TEST(list_access, a_failure_or_kill_at_every_step_leaves_old_or_complete_new_lists)
{
    // The exports lie in a folder of their own, because a new store is built for each point and
    // the exports must outlast them all.
    temp_dir tray;
    const std::string x = base_hex(key_point(cur_domain).x), y = base_hex(key_point(cur_domain).y);
    pell_export = tray.file("p.pell");
    write_bytes(pell_export, "ID_of_key: added \nName_of_Keyholder: A \nEllipCurve_Domain_Name: p256r1 \nAx: " + x +
                                 " \nAy: " + y + " \n");
    longnumber file_key(8), d(8), test_key(8);
    file_key.from_text("pw");
    d.from_hex("0123456789abcdef0123456789abcdef");
    // lonu_encipher changes the number it is called on, so a copy is enciphered and d stays plain
    // for its second use below.
    longnumber hidden_export(d);
    EXPECT_TRUE(hidden_export.lonu_encipher(file_key, "Tolvas_o5"));
    const std::string record_path = tray.file("k.prv");
    write_bytes(record_path, "id: added \nfullnam: A \ndomnam: p256r1 \nd: " + base_hex(hidden_export) + " \n");
    EXPECT_TRUE(lock_file(record_path, file_key, "Tolvas_o5", 0));
    // The import gets the locked file that lock_file made beside the record, not the plain
    // record_path.
    private_export = record_path + "_o5";
    {
        // Built only for its session_key, which is copied out while the store is alive. The later
        // stores must come up with the same key, or the expected private record would not match.
        key_store probe("  ", "  ", "  ", "  ");
        test_key.assign(session_key, 0);
    }
    // The import is expected to store d enciphered under the session key, so the table compares
    // with this number and not with d.
    longnumber hidden(d);
    EXPECT_TRUE(hidden.lonu_encipher(test_key, "Csqdjv_3_7"));
    // Imports, appends and the save add to the base texts, the rewrite replaces them, and the
    // deletes leave blank lists. In each row the names list comes first and the keys list second.
    const writer writers[] = {
        {"import pell", key_list::public_names, key_list::public_keys, import_pell,
         pub_names + name_line_canonical("added", "A"), pub_keys + public_record_canonical("added", "A", "p256r1", x, y)},
        {"import private", key_list::private_names, key_list::private_keys, import_priv,
         priv_names + private_name_append("added", "A"),
         priv_keys + private_record_append("added", "A", "p256r1", base_hex(hidden))},
        {"append public", key_list::public_names, key_list::public_keys, append_pub,
         pub_names + name_line_canonical("added", "A"),
         pub_keys + public_record_canonical("added", "A", "p256r1", "0123", "4567")},
        {"append private", key_list::private_names, key_list::private_keys, append_priv,
         priv_names + private_name_append("added", "A"),
         priv_keys + private_record_append("added", "A", "p256r1", "89ab")},
        {"rewrite public", key_list::public_names, key_list::public_keys, rewrite_pub,
         name_line_canonical("other", "O"), public_record_canonical("other", "O", "p256r1", "0c", "0d")},
        {"delete public", key_list::public_names, key_list::public_keys, delete_pub, blank_list_bytes,
         blank_list_bytes},
        {"delete private", key_list::private_names, key_list::private_keys, delete_priv, blank_list_bytes,
         blank_list_bytes},
        {"save locally", key_list::public_names, key_list::public_keys, save_pub,
         pub_names + name_line_canonical("added", "A"),
         pub_keys + public_record_canonical("added", "A", "p256r1", base_hex(key_point(cur_domain).x),
                                            base_hex(key_point(cur_domain).y))},
    };
    for (const writer& w : writers) {
        // nth serves fail and kill, limit serves file_size; the one not used is 0.
        struct point {
            how mode;
            int nth;
            size_t limit;
        };
        std::vector<point> points;
        const int calls = hook_calls(w);
        // Without this floor, hooks that were no longer called would give no fail or kill points
        // and the test would pass without trying them.
        EXPECT_GE(calls, 8) << w.label;
        // Starts at 1 because strike raises its counter before comparing. Eight calls give 16
        // points here, and the limits from 0 to 512 in steps of 16 add 33 more.
        for (int n = 1; n <= calls; ++n) {
            points.push_back({how::fail, n, 0});
            points.push_back({how::kill, n, 0});
        }
        // Killed inside the writing of each plaintext and cipher that is
        // the first to outgrow the limit.
        for (size_t limit = 0; limit <= 512; limit += 16)
            points.push_back({how::file_size, 0, limit});
        for (const point& p : points) {
            SCOPED_TRACE(std::string(w.label) + " mode " + std::to_string(int(p.mode)) + " at " +
                         std::to_string(p.nth) + " limit " + std::to_string(p.limit));
            // A fresh store for each point, since the expected new texts build on the base lists
            // and a second append would add the entry twice.
            key_store s(priv_names, priv_keys, pub_names, pub_keys);
            const std::string old_first = s.plain(w.first), old_second = s.plain(w.second);
            std::string printed;
            const int result = run_writer(w, p.mode, p.nth, p.limit, printed);
            // Only a kill is certain to end in -1: a file-size limit above everything the writer
            // writes lets it finish.
            if (p.mode == how::kill)
                EXPECT_EQ(result, -1);
            // A failure must be reported to the user; a killed child cannot report, so -1 is left
            // out.
            if (result == 0)
                EXPECT_FALSE(printed.empty());
            // The next access finishes what the child left, and leaves only the ciphers.
            for (const key_list l : all_lists)
                EXPECT_TRUE(key_list_reading(l).ok());
            EXPECT_EQ(s.names(), s.four_at_rest());
            const std::string first = s.plain(w.first), second = s.plain(w.second);
            // The old pair or the new one, never a mix.
            const bool old_pair = first == old_first && second == old_second;
            const bool new_pair = first == w.new_first && second == w.new_second;
            // After a kill either pair is acceptable, because the child may have died before or
            // after the change took effect. The two checks below narrow it down when the child
            // reported a result.
            EXPECT_TRUE(old_pair || new_pair) << first << "\n" << second;
            // What was reported stored stays stored; a refusal changed nothing.
            if (result == 1)
                EXPECT_TRUE(new_pair);
            if (result == 0)
                EXPECT_TRUE(old_pair);
        }
    }
}

// What a kill leaves beside the lists, in any form the program ever wrote
// it, is gone after the next access to any list; other files stay.
// Each list writer killed before each file-system call of its temporaries,
// its staging and its outputs: the next access leaves no plaintext of any
// list anywhere in the secrets folder (by the files' contents).
TEST(list_access, a_kill_at_every_file_call_of_a_writer_leaves_no_plaintext)
{
    // No expected texts here: the question is what stays on disk, not which pair of lists won.
    const struct {
        const char* label;
        bool (*run)();
    } writers[] = {{"append public", append_pub}, {"append private", append_priv},
                   {"rewrite public", rewrite_pub}, {"delete private", delete_priv}};
    for (const auto& w : writers) {
        SCOPED_TRACE(w.label);
        // Held by pointer so that the callback can put a new store in its place after each kill.
        std::unique_ptr<key_store> s(new key_store(priv_names, priv_keys, pub_names, pub_keys));
        const int calls = kill_at_every_file_call(w.run, [&](int k) {
            SCOPED_TRACE("killed before call " + std::to_string(k));
            stdout_capture quiet;
            for (const key_list l : all_lists)
                EXPECT_TRUE(key_list_reading(l).ok());
            (void)quiet.text();
            // Two searches cover both forms: a canonical record starts with "id:" without a blank
            // before it but contains " Name: ", and an appended one contains " id: " as well.
            EXPECT_TRUE(files_holding(s->dir.path(), " Name: ").empty());
            EXPECT_TRUE(files_holding(s->dir.path(), " id: ").empty());
            EXPECT_EQ(s->names(), s->four_at_rest());
            // The old store is destroyed first. A single reset with the new store would build that
            // one before the old one's clean-up ran.
            s.reset();
            s.reset(new key_store(priv_names, priv_keys, pub_names, pub_keys));
        });
        // Guards against a run that hardly reaches the file calls and so proves little.
        EXPECT_GT(calls, 10);
    }
}

TEST(list_access, the_next_access_sweeps_every_leftover_of_a_kill)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    // The names cover a bare plaintext, temporaries of plaintexts and of ciphers with different
    // numbers, and a temporary of a temporary. They belong to several lists although the test
    // reads just one.
    const std::string leftovers[] = {
        "ell_Keyfile.kyf",
        temporary_name("ell_Keyfile.kyf", 0),
        temporary_name("ell_Keyfile.kyf_c3", 3),
        temporary_name("ell_knamfile.knf_c3", 7),
        temporary_name("e_ell_knamfile.knf", 1),
        temporary_name("e_ell_Keyfile.kyf_cph", 0),
        temporary_name("e_ell_Keyfile.kyf_cph", 2),
        temporary_name(temporary_name("e_ell_Keyfile.kyf_cph", 2), 0),
        temporary_name("e_ell_Keyfile.kyf.new", 5),
    };
    for (const std::string& name : leftovers)
        write_bytes(s.dir.file(name), "secret plaintext");
    // A reading killed while its plaintext stood in its staging folder.
    std::string printed;
    // The -1 shows that the child reached the kill; a staging step that failed would have returned
    // false and given 0.
    EXPECT_EQ(run_in_child(
                  [&] {
                      // SIGKILL runs no destructors, so the staging folder and both files in it
                      // stay behind.
                      recode_staging staging(secrets_dir, false);
                      if (!staging.open() || !staging.write("ell_Keyfile.kyf", "secret plaintext") ||
                          !staging.write(temporary_name("ell_Keyfile.kyf", 0), "secret plain"))
                          return false;
                      ::raise(SIGKILL);
                      return true;
                  },
                  printed),
              -1);
    // The folder has to exist now, or its absence at the end would prove nothing.
    ASSERT_TRUE(file_exists(s.dir.file(temporary_name("recode_staging", 0))));
    // Not a temporary of a list: a user's own files, whatever their names.
    const near_shapes mine(s.dir.path(), "ell_Keyfile.kyf_c3");
    // Made before the reading, so the sweep has to tell these files from the real leftovers.
    const near_shapes plain_shapes(s.dir.path(), "ell_Keyfile.kyf");
    const near_shapes public_shapes(s.dir.path(), "e_ell_Keyfile.kyf_cph");
    EXPECT_EQ(read_through_access(key_list::public_names), pub_names);
    for (const near_shapes* shapes : {&mine, &plain_shapes, &public_shapes})
        shapes->expect_all_there();
    // The expected listing is the ciphers plus the user's files. A name shared by two of the
    // shapes is added once, as a folder holds it once.
    std::vector<std::string> expected = s.four_at_rest();
    for (const near_shapes* shapes : {&mine, &plain_shapes, &public_shapes})
        for (const std::string& name : shapes->names())
            if (std::find(expected.begin(), expected.end(), name) == expected.end())
                expected.push_back(name);
    // Vectors compare in order, so the list is sorted to match names().
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.names(), expected);
    // The shorter text matches both the full "secret plaintext" and the cut-off "secret plain"
    // from the staging folder.
    EXPECT_TRUE(files_holding(s.dir.path(), "secret plain").empty());
    for (const key_list l : all_lists)
        EXPECT_EQ(s.plain(l), l == key_list::private_names  ? priv_names
                              : l == key_list::private_keys ? priv_keys
                              : l == key_list::public_names ? pub_names
                                                            : pub_keys);
}

// Once the authenticated public key list has existed, an older "_c3" form
// put in its place (a rollback to an unauthenticated list) is not read.
TEST(list_access, an_older_public_list_in_place_of_the_authenticated_one_is_refused)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    EXPECT_EQ(read_through_access(key_list::public_keys), pub_keys); // the form has been seen
    // Makes sure the marker exists, since it is what sets this folder apart from one whose older
    // list still awaits its first conversion.
    ASSERT_TRUE(file_exists(s.dir.file("e_ell_Keyfile.kyf_cph_seen")));
    // The attacker's older list, locked as the older form was.
    const std::string planted = public_record_canonical("evil", "E", "p256r1", "05", "06");
    write_bytes(s.dir.file("e_ell_Keyfile.kyf"), planted);
    {
        // Locked under a copy of the real session key, so the refusal below cannot be put down to
        // a wrong key.
        longnumber k(session_key);
        ASSERT_TRUE(lock_file(s.dir.file("e_ell_Keyfile.kyf"), k, "Csqdjv_3_7", 0));
    }
    // Saved before the access, to show afterwards that the planted file was left as it was.
    const std::string older = read_bytes(s.dir.file("e_ell_Keyfile.kyf_c3"));
    ::unlink(s.dir.file("e_ell_Keyfile.kyf_cph").c_str());
    stdout_capture out;
    EXPECT_FALSE(key_list_reading(key_list::public_keys).unlocked());
    EXPECT_FALSE(append_public_key("new", "N", "p256r1", "01", "02"));
    const std::string text = out.text();
    EXPECT_NE(text.find("Intruder alert!"), std::string::npos) << text;
    EXPECT_EQ(text.find("Conversion successful"), std::string::npos) << text;
    // Neither read nor converted.
    EXPECT_EQ(read_bytes(s.dir.file("e_ell_Keyfile.kyf_c3")), older);
    EXPECT_FALSE(file_exists(s.dir.file("e_ell_Keyfile.kyf_cph")));
    // No plaintext of the planted list may remain, neither the one written above nor an unlocked
    // copy.
    EXPECT_FALSE(file_exists(s.dir.file("e_ell_Keyfile.kyf")));
    EXPECT_EQ(s.plain(key_list::public_names), pub_names);
}
