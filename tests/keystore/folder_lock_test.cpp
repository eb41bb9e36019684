// Two running instances on one secrets folder: the second is refused while
// the first holds it, and writers that race never lose a save they reported.
#include "keystore/folder_lock.h"
#include "keystore/lists/key_lists.h"
#include "keystore/lists/list_access.h"
#include "keystore/lists/list_records.h"
#include "keystore/lists/list_store.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Proves the folder lock with real processes: the tests fork children that compete with the parent
// for one folder, or swap a list in the middle of a save. Each test starts from a key_store with
// blank private lists and the one public key below, saves through append(), then compares
// decrypted lists or raw cipher bytes. Handshakes made before a fork fix the order in which parent
// and child act. A hold taken in a test has to end before another process can save.
const std::string pub_names = name_line_canonical("yours", "You");
const std::string pub_keys = public_record_canonical("yours", "You", "p256r1", "01", "02");

std::string key_id(char writer, int n)
{
    // Writer 'a' at n = 3 gives "a3", so two writers never produce the same id.
    return std::string(1, writer) + std::to_string(n);
}

bool append(const std::string& id)
{
    return append_public_key(id, "N", "p256r1", "0a", "0b");
}

bool stored_whole(const key_store& s, const std::string& id)
{
    // One save touches two lists, so a key counts as stored only when its name line and its record
    // are both there.
    return s.plain(key_list::public_names).find(name_line_canonical(id, "N")) != std::string::npos &&
           s.plain(key_list::public_keys).find(public_record_canonical(id, "N", "p256r1", "0a", "0b")) !=
               std::string::npos;
}

bool named(const key_store& s, const std::string& id)
{
    // named() and keyed() look at one list each, so the race test can tell which half of a save is
    // present.
    return s.plain(key_list::public_names).find(name_line_canonical(id, "N")) != std::string::npos;
}

bool keyed(const key_store& s, const std::string& id)
{
    return s.plain(key_list::public_keys).find(public_record_canonical(id, "N", "p256r1", "0a", "0b")) !=
           std::string::npos;
}

} // namespace

TEST(folder_lock, a_second_instance_is_refused_while_the_first_holds_the_folder)
{
    key_store s("  ", "  ", pub_names, pub_keys);
    ASSERT_TRUE(hold_secrets_folder());
    EXPECT_TRUE(secrets_folder_held());
    // Taken while the folder is held, so any byte the refused child writes to either public list
    // shows up below.
    const std::vector<std::string> before = {s.cipher(key_list::public_names), s.cipher(key_list::public_keys)};
    std::string printed;
    // The child is another process: what it inherited is not its lock.
    EXPECT_EQ(run_in_child(
                  [] {
                      // Evaluated left to right: the hold is refused, the child then does not
                      // count itself as holder, and even a plain reading fails.
                      const bool refused = !hold_secrets_folder() && !secrets_folder_held() &&
                                           !key_list_reading(key_list::public_keys).ok();
                      // A child that was refused and could not save returns true, which the parent
                      // expects as 1.
                      return refused && !append("second");
                  },
                  printed),
              1);
    EXPECT_NE(printed.find("is in use by another running instance"), std::string::npos) << printed;
    EXPECT_NE(printed.find("nothing was stored"), std::string::npos) << printed;
    EXPECT_EQ(s.cipher(key_list::public_names), before[0]);
    EXPECT_EQ(s.cipher(key_list::public_keys), before[1]);
    // This process itself goes on using it.
    EXPECT_TRUE(append("first"));
    // Without this release the next child would be refused just like the one before.
    release_secrets_folder();
    EXPECT_FALSE(secrets_folder_held());
    printed.clear();
    // This child saves after the parent did, so finding both ids below shows that it added to the
    // parent's list and did not replace it.
    EXPECT_EQ(run_in_child([] { return append("second"); }, printed), 1) << printed;
    EXPECT_TRUE(stored_whole(s, "first"));
    EXPECT_TRUE(stored_whole(s, "second"));
}

TEST(folder_lock, the_lock_goes_with_the_process_that_held_it)
{
    key_store s("  ", "  ", pub_names, pub_keys);
    // One handshake for each direction: held goes from child to parent, done from parent to child.
    handshake held, done;
    std::string printed;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const bool ok = hold_secrets_folder();
        held.signal();
        // The child never releases the lock itself. Its _exit also skips destructors, so the
        // inherited store is not torn down under the parent.
        done.wait(); // until the parent has seen the folder taken
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_TRUE(held.wait());
    // Tried only after the child's signal; earlier, the parent might win the lock itself.
    EXPECT_FALSE(hold_secrets_folder());
    {
        stdout_capture quiet;
        EXPECT_FALSE(append("parent"));
    }
    // Sent after both refusals were seen, since the child's exit frees the folder.
    done.signal();
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit code 0 says the child really had the lock. Having waited for its end also makes the
    // next hold certain to come after it.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Ended (as a kill would end it): the folder is free again.
    EXPECT_TRUE(hold_secrets_folder());
    release_secrets_folder();
}

// Writers and a reader started together; whatever the interleaving, every
// save reported done is stored whole, and no refused one is stored at all.
TEST(folder_lock, racing_writers_never_lose_a_reported_save)
{
    key_store s("  ", "  ", pub_names, pub_keys);
    const int per_writer = 12;
    handshake start;
    struct child {
        char writer;
        // Each child reports through its own pipe. The parent closes its write end after each
        // fork, so later children do not inherit it and the read loop below can reach end of file.
        int report[2];
        pid_t pid;
    } children[3] = {{'a', {-1, -1}, -1}, {'b', {-1, -1}, -1}, {'r', {-1, -1}, -1}};
    for (child& c : children) {
        ASSERT_EQ(::pipe(c.report), 0);
        c.pid = ::fork();
        ASSERT_GE(c.pid, 0);
        if (c.pid == 0) {
            ::close(c.report[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            start.wait();
            for (int n = 0; n < per_writer; ++n) {
                if (c.writer == 'r') {
                    // The outcome is dropped; the reader is there only to compete for the folder.
                    key_list_reading(key_list::public_keys).ok();
                    continue;
                }
                const std::string id = key_id(c.writer, n);
                // One byte for each attempt, in order, so byte n belongs to id n of that writer.
                const char done = append(id) ? 1 : 0;
                (void)!::write(c.report[1], &done, 1);
            }
            ::_exit(0);
        }
        ::close(c.report[1]);
    }
    // One signal for each child, sent once all three exist.
    for (int i = 0; i < 3; ++i)
        start.signal();
    for (child& c : children) {
        std::vector<char> done;
        char b;
        while (::read(c.report[0], &b, 1) == 1)
            done.push_back(b);
        ::close(c.report[0]);
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        if (c.writer == 'r')
            continue;
        // Twelve answers must have arrived, or done[n] below would run past the end.
        ASSERT_EQ(done.size(), size_t(per_writer));
        for (int n = 0; n < per_writer; ++n) {
            const std::string id = key_id(c.writer, n);
            SCOPED_TRACE(id);
            // Checked both ways: a 1 for "a3" demands it in both lists, a 0 demands it in neither.
            EXPECT_EQ(named(s, id), done[n] == 1);
            EXPECT_EQ(keyed(s, id), done[n] == 1);
        }
    }
    // Position 0 means the key stored at the start still leads the list.
    EXPECT_EQ(s.plain(key_list::public_names).find(pub_names), 0u);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

// A writer that does not take the lock (an older program) changed a list
// between this access's read and its commit: the commit stops, and the other
// writer's list stays.
TEST(folder_lock, a_cipher_changed_since_it_was_read_stops_the_commit)
{
    key_store s("  ", "  ", pub_names, pub_keys);
    const std::string old_names = s.cipher(key_list::public_names), old_keys = s.cipher(key_list::public_keys);
    // A real save yields a valid list to swap in later; both old ciphers are then put back so the
    // two lists match again.
    ASSERT_TRUE(append("other"));
    const std::string other_names = s.cipher(key_list::public_names);
    write_bytes(s.dir.file(s.at_rest(key_list::public_names)), old_names);
    write_bytes(s.dir.file(s.at_rest(key_list::public_keys)), old_keys);
    // The swap happens at the "commit" step, after the list was read. Returning true at every step
    // keeps the hook itself from being what refuses the save.
    set_key_list_step_hook([&](const char* step, const char*) {
        if (std::string(step) == "commit")
            write_bytes(s.dir.file(s.at_rest(key_list::public_names)), other_names);
        return true;
    });
    stdout_capture out;
    EXPECT_FALSE(append("mine"));
    // The hook refers to locals of this test, so it must be gone before they are.
    set_key_list_step_hook(nullptr);
    EXPECT_NE(out.text().find("was changed by another writer"), std::string::npos);
    EXPECT_EQ(s.cipher(key_list::public_names), other_names);
    // The key list is still the old one: the refused save did not write its other half either.
    EXPECT_EQ(s.cipher(key_list::public_keys), old_keys);
    EXPECT_EQ(s.names(), s.four_at_rest());
}
