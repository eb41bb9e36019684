// The one access to the key lists: logged in only, the cipher kept in place,
// all-or-nothing pairs, and what a failure or a kill at each step leaves.
#include "ecc/current_objects.h"
#include "filecipher/lock_file.h"
#include "keystore/key_lists.h"
#include "keystore/list_access.h"
#include "keystore/list_records.h"
#include "keystore/list_store.h"
#include "keystore/private_import.h"
#include "keystore/private_list_edit.h"
#include "keystore/public_list_edit.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks that reading a key list leaves its cipher as it was, that writers change a name list and
// its key list together, and that a write broken off midway leaves usable lists. The tests build
// their key_store from these four one-entry texts, act through key_list_reading or a writer, and
// compare the store with what it held before. The last test runs its writers in forked children,
// stopped by a step hook or a file-size limit, and the parent then inspects the directory they
// shared.
const std::string priv_names = name_line_canonical("mine", "Me");
const std::string priv_keys = private_record_canonical("mine", "Me", "p256r1", "0a0b");
const std::string pub_names = name_line_canonical("yours", "You");
const std::string pub_keys = public_record_canonical("yours", "You", "p256r1", "01", "02");

// The position in this array is also the index into the before arrays, so a cipher is compared
// with the earlier one of the same list.
const key_list all_lists[] = {key_list::private_names, key_list::private_keys, key_list::public_names,
                              key_list::public_keys};

// Gives a marker text instead of an empty one when the read fails, so a failure cannot be taken
// for an empty list. The reading ends when r goes out of scope, which is why callers can check the
// directory right afterwards.
std::string read_through_access(key_list list)
{
    key_list_reading r(list);
    std::string text;
    if (!r.read_all(text))
        return "<unreadable>";
    return text;
}

} // namespace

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
        // While r is open the unlocked list lies on disk as a plain file, which must be readable
        // and writable by its owner alone. The inner block closes r before the ciphers and file
        // names are checked below.
        key_list_reading r(key_list::public_keys);
        ASSERT_TRUE(r.ok());
        struct stat st;
        ASSERT_EQ(::stat(s.dir.file("e_ell_Keyfile.kyf").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.cipher(all_lists[i]), before[i]);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, nothing_is_touched_unless_logged_in)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    // Logged out only after the store is built, so the lists exist and are intact, and the
    // refusals below come from the login state alone.
    logged_in = 0;
    std::string before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = s.cipher(all_lists[i]);
    stdout_capture out;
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
    // Two kinds of leftover: a full plaintext under the list's own name and a half-written
    // replacement with a random-looking ending. The read must return the text from the cipher, not
    // the planted one, and both files must be gone afterwards.
    write_bytes(s.dir.file("ell_Keyfile.kyf"), "planted plaintext");
    write_bytes(s.dir.file("ell_Keyfile.kyf.new.abcdef"), "half a list");
    const std::string before = s.cipher(key_list::private_keys);
    EXPECT_EQ(read_through_access(key_list::private_keys), priv_keys);
    EXPECT_EQ(s.cipher(key_list::private_keys), before);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, a_list_that_does_not_unlock_is_never_read_nor_relocked)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    write_bytes(s.dir.file("ell_knamfile.knf_c3"), "damaged");
    stdout_capture out;
    // r stays open, though not unlocked, while the append is tried. Since the private names do not
    // unlock, the append must leave the private keys alone as well, and the damaged bytes must
    // stay on disk rather than be replaced by a freshly locked list.
    key_list_reading r(key_list::private_names);
    EXPECT_FALSE(r.unlocked());
    EXPECT_FALSE(append_private_key("new", "N", "p256r1", "0c"));
    EXPECT_EQ(read_bytes(s.dir.file("ell_knamfile.knf_c3")), "damaged");
    EXPECT_EQ(s.plain(key_list::private_keys), priv_keys);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, a_tampered_public_key_list_is_refused_without_a_question)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    std::string locked = s.cipher(key_list::public_keys);
    // Flips a single bit near the end and keeps the length, so the change can be noticed only from
    // the content. The refusal must come without the "Take the risk" prompt, and the changed file
    // must stay in place as it is.
    locked[locked.size() - 3] ^= 1;
    write_bytes(s.dir.file("e_ell_Keyfile.kyf_cph"), locked);
    stdout_capture out;
    EXPECT_FALSE(key_list_reading(key_list::public_keys).unlocked());
    EXPECT_FALSE(append_public_key("new", "N", "p256r1", "01", "02"));
    const std::string text = out.text();
    EXPECT_EQ(text.find("Take the risk"), std::string::npos);
    EXPECT_EQ(read_bytes(s.dir.file("e_ell_Keyfile.kyf_cph")), locked);
    EXPECT_EQ(s.plain(key_list::public_names), pub_names);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, the_older_public_key_list_is_converted_once)
{
    // The last argument makes the store keep its public keys in the older cipher. The first read
    // converts them and says so; the second prints nothing, which shows that the conversion was
    // stored and is not repeated.
    key_store s(priv_names, priv_keys, pub_names, pub_keys, true);
    {
        stdout_capture out;
        EXPECT_EQ(read_through_access(key_list::public_keys), pub_keys);
        const std::string text = out.text();
        EXPECT_NE(text.find("will search for legacy cipher and try conversion."), std::string::npos);
        EXPECT_NE(text.find("Conversion successful :-)"), std::string::npos);
    }
    EXPECT_EQ(s.names(), s.four_at_rest());
    EXPECT_EQ(s.plain(key_list::public_keys), pub_keys);
    stdout_capture out;
    EXPECT_EQ(read_through_access(key_list::public_keys), pub_keys);
    EXPECT_EQ(out.text(), "");
}

TEST(list_access, appenders_write_both_lists_of_a_pair)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    ASSERT_TRUE(append_public_key("new", "N_N", "p256r1", "0123", "4567"));
    ASSERT_TRUE(append_private_key("new2", "M", "p256r1", "89ab"));
    // The two pairs are written in different forms: public names use the canonical line, private
    // names and keys the append form. The old text stays in front unchanged, whereas
    // rewrite_public_lists further down drops yours and new and leaves b alone.
    EXPECT_EQ(s.plain(key_list::public_names), pub_names + name_line_canonical("new", "N_N"));
    EXPECT_EQ(s.plain(key_list::public_keys), pub_keys + public_record_canonical("new", "N_N", "p256r1", "0123", "4567"));
    EXPECT_EQ(s.plain(key_list::private_names), priv_names + private_name_append("new2", "M"));
    EXPECT_EQ(s.plain(key_list::private_keys), priv_keys + private_record_append("new2", "M", "p256r1", "89ab"));
    ASSERT_TRUE(rewrite_public_lists({{"b", "B", "p256r1", "0b", "0c"}}));
    EXPECT_EQ(s.plain(key_list::public_names), name_line_canonical("b", "B"));
    EXPECT_EQ(s.plain(key_list::public_keys), public_record_canonical("b", "B", "p256r1", "0b", "0c"));
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(list_access, one_validator_refuses_what_a_reader_would_split)
{
    key_store s(priv_names, priv_keys, pub_names, pub_keys);
    const std::string long_id(201, 'i');
    // number is the x of a public key or the d of a private one; the y passed is 02 throughout.
    // The length cases lie one above the limit: 200 for an ID or a domain, 400 for a public and
    // 200 for a private name, 800 for x and 400 for d. The NUL case needs its explicit length 3,
    // or the string would end after a, and the lone surrogate D800 has no UTF-8 form.
    const struct {
        bool pub;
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
    // Taken once before the loop and compared once after it, so a refused entry that still changed
    // a list would show up even if a later one was refused properly.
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
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.cipher(all_lists[i]), before[i]);
    // The widest that fits is stored.
    EXPECT_TRUE(append_public_key(wxString(200, 'i'), wxString(400, 'n'), "p256r1", wxString(800, 'a'), "02"));
}

// ---- failure injection ----

namespace {

// fail makes the hook report a failed step, which the writer can still clean up after; kill ends
// the process inside the step; file_size sets no hook and lets the system refuse a write that
// grows too long.
enum class how { fail, kill, file_size };

// first is the name list and second the key list of the pair; new_first and new_second are their
// full texts after a completed run. run is a plain function pointer and takes no arguments, so
// what a writer needs beyond constants lies in variables at file scope.
struct writer {
    const char* label;
    key_list first, second;
    bool (*run)();
    std::string new_first, new_second;
};

bool append_pub() { return append_public_key("added", "A", "p256r1", "0123", "4567"); }
bool append_priv() { return append_private_key("added", "A", "p256r1", "89ab"); }
bool rewrite_pub() { return rewrite_public_lists({{"other", "O", "p256r1", "0c", "0d"}}); }
// Deleting and importing return a number, and only 1 counts as success; any other value becomes
// false here.
bool delete_pub() { return delete_public_key("yours") == 1; }
bool delete_priv() { return delete_private_key("mine") == 1; }
std::string base_hex(const longnumber& v)
{
    wxString out;
    longnumber c(v);
    c.to_hex(out, 0);
    return out.utf8_string();
}
// The exports the two import writers read, made before the children run.
std::string pell_export, private_export;
bool import_pell() { return import_public_pell(wxString::FromUTF8(pell_export.c_str())) == 1; }
bool import_priv()
{
    wxString pass = "pw";
    return import_private_export(wxString::FromUTF8(private_export.c_str()), pass) == 1;
}
// Passes the coordinates of 2 G, a real point of the domain. append_pub can do with 0123 and 4567,
// since the appender accepts those without their being a point.
bool save_pub()
{
    ell_pubkey working;
    return save_public_key(working, "added", "A", "p256r1", base_hex(key_point(cur_domain).x), base_hex(key_point(cur_domain).y)) == 1;
}

// Runs the writer in a child; the step hook fails or kills at the n-th call
// of step. Returns the child's exit status (1 success, 0 failure, -1 killed)
// and what it printed.
// Output comes back through a pipe, which the file-size limit does not cut.
int run_in_child(const writer& w, how mode, const char* step, int nth, size_t size_limit, std::string& printed)
{
    int out[2];
    if (::pipe(out) != 0)
        return -2;
    // The child inherits the session key and the login and works on the same directory, so the
    // parent sees its files afterwards. The hook and the size limit are set in the child only and
    // vanish with it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        ::dup2(out[1], 1);
        int calls = 0;
        if (mode == how::file_size) {
            // By default this signal would end the child at the first write over the limit.
            // Ignored, the write returns an error instead, so the writer's own error handling runs
            // and the result is 0, not -1.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t limit = size_limit;
            const rlimit rl = {limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &rl);
        } else {
            set_key_list_step_hook([&](const char* s, const char*) {
                // calls goes up only when the step name matches, because the second test is
                // skipped otherwise. With "write" and 2 the first write passes, the second fails
                // or kills, and a third would pass again, so a writer can still clean up.
                // Returning true lets a step go on.
                if (std::string(s) != step || ++calls != nth)
                    return true;
                if (mode == how::kill)
                    ::raise(SIGKILL);
                return false;
            });
        }
        const bool ok = w.run();
        // _exit does not flush stdio, so the messages would be lost without this. It also skips
        // destructors, which keeps the child from tearing down the store it inherited from the
        // parent.
        std::fflush(stdout);
        ::_exit(ok ? 1 : 0);
    }
    ::close(out[1]);
    char block[4096];
    ssize_t n;
    // The read ends only when no write end is open, which is why the parent closed its own first.
    // Draining the pipe before waitpid keeps a child with much output from blocking on a full pipe
    // while the parent waits for it.
    while ((n = ::read(out[0], block, sizeof block)) > 0)
        printed.append(block, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(list_access, a_failure_or_kill_at_every_step_leaves_old_or_complete_new_lists)
{
    // The exports lie outside the store's directory, so they do not disturb the comparison of its
    // file names.
    temp_dir tray;
    const std::string x = base_hex(key_point(cur_domain).x), y = base_hex(key_point(cur_domain).y);
    pell_export = tray.file("p.pell");
    write_bytes(pell_export, "ID_of_key: added \nName_of_Keyholder: A \nEllipCurve_Domain_Name: p256r1 \nAx: " + x +
                                 " \nAy: " + y + " \n");
    longnumber file_key(8), d(8), test_key(8);
    file_key.from_text("pw");
    d.from_hex("0123456789abcdef0123456789abcdef");
    // The export carries two layers: d is enciphered under the key made from pw, and the record
    // around it is then locked under the same key. The importer has to undo both and encipher d
    // anew under the session key, which gives the number prepared in hidden further down.
    longnumber hidden_export(d);
    EXPECT_TRUE(hidden_export.lonu_encipher(file_key, "Tolvas_o5"));
    const std::string record_path = tray.file("k.prv");
    write_bytes(record_path, "id: added \nfullnam: A \ndomnam: p256r1 \nd: " + base_hex(hidden_export) + " \n");
    EXPECT_TRUE(lock_file(record_path, file_key, "Tolvas_o5", 0));
    private_export = record_path + "_o5";
    {
        key_store probe("  ", "  ", "  ", "  ");
        test_key.assign(session_key, 0);
    }
    longnumber hidden(d);
    EXPECT_TRUE(hidden.lonu_encipher(test_key, "Csqdjv_3_7"));
    // Deleting the only entry leaves blank_list_bytes, not an empty file, in both lists. The
    // imports are expected to give the same text as the matching appender would.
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
    // A pair has two lists, so each step is stopped at its first and at its second call. file_size
    // uses no hook, hence the empty name and 0. Eight writers times 17 rows make 136 runs.
    const struct {
        how mode;
        const char* step;
        int nth;
    } steps[] = {
        {how::fail, "unlock", 1}, {how::fail, "unlock", 2}, {how::fail, "write", 1},  {how::fail, "write", 2},
        {how::fail, "rename", 1}, {how::fail, "rename", 2}, {how::fail, "lock", 1},   {how::fail, "lock", 2},
        {how::kill, "unlock", 1}, {how::kill, "unlock", 2}, {how::kill, "write", 1},  {how::kill, "write", 2},
        {how::kill, "rename", 1}, {how::kill, "rename", 2}, {how::kill, "lock", 1},   {how::kill, "lock", 2},
        {how::file_size, "", 0},
    };
    for (const writer& w : writers) {
        for (const auto& st : steps) {
            SCOPED_TRACE(std::string(w.label) + " " + std::to_string(int(st.mode)) + " " + st.step + " " +
                         std::to_string(st.nth));
            // A new store for each run, as the one before may have been left with new lists after
            // a kill.
            key_store s(priv_names, priv_keys, pub_names, pub_keys);
            const std::string old_first = s.plain(w.first), old_second = s.plain(w.second);
            // The lists unlock under the limit; the first write beyond the old size fails.
            const size_t limit = std::max(old_first.size(), old_second.size()) + 2;
            std::string printed;
            const int result = run_in_child(w, st.mode, st.step, st.nth, limit, printed);
            // A killed child cannot tidy up, so leftovers may lie in the directory. Opening the
            // four lists once lets the access remove them, as in the crash test above, before the
            // file names are compared.
            if (st.mode == how::kill) {
                EXPECT_EQ(result, -1);
                // From the next access on no plaintext is left.
                for (const key_list l : all_lists)
                    EXPECT_TRUE(key_list_reading(l).ok());
            } else {
                EXPECT_EQ(result, 0);
                // The writers that read first end a failed read with their own refusal.
                const std::string label = w.label;
                // rfind with position 0 asks whether the label starts with the word. This splits
                // off the writers that word their own refusal; the two appenders and the rewrite
                // must print "could not".
                if (label.rfind("delete", 0) == 0 || label.rfind("save", 0) == 0 || label.rfind("import", 0) == 0) {
                    EXPECT_FALSE(printed.empty());
                } else {
                    EXPECT_NE(printed.find("could not"), std::string::npos) << printed;
                }
            }
            EXPECT_EQ(s.names(), s.four_at_rest());
            const std::string first = s.plain(w.first), second = s.plain(w.second);
            // Compared with the whole old and the whole new text, so a list cut off halfway or
            // mixed from both fails.
            EXPECT_TRUE(first == old_first || first == w.new_first) << first;
            EXPECT_TRUE(second == old_second || second == w.new_second) << second;
            // A writer that lives on must put back both lists, even if it is the second rename
            // that fails. After a kill the pair may differ in one direction only: new names with
            // old keys are accepted, new keys with old names are not.
            if (st.mode != how::kill) {
                EXPECT_EQ(first, old_first);
                EXPECT_EQ(second, old_second);
            } else if (second == w.new_second) {
                // Never a stored key whose ID reads as free.
                EXPECT_EQ(first, w.new_first);
            }
        }
    }
}
