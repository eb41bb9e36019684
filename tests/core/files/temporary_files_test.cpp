// The program's temporaries: one name form; a sweep removes only a file of
// that exact form, of this user, with one link and no running holder, and
// leaves every file of a user's own as it was, whatever its name or age.
#include "core/files/append_output.h"
#include "core/files/guarded_output.h"
#include "core/files/replace_file.h"
#include "core/files/staged_output.h"
#include "core/files/temporary_files.h"
#include "tests/support/file_safety.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(temporary_files, the_name_form_and_what_counts_as_it)
{
    EXPECT_EQ(temporary_name("/d/doc.pdf", 0), "/d/doc.pdf.~quorvant0");
    EXPECT_EQ(temporary_name("doc.pdf", 7), "doc.pdf.~quorvant7");
    const struct {
        const char* path;
        bool form;
    } cases[] = {
        {"/d/doc.pdf.~quorvant0", true},      {"doc.pdf.~quorvant7", true},
        {"/d/a.~quorvant3.~quorvant0", true}, {"/d/doc.pdf.~quorvant8", false},
        {"/d/doc.pdf.~quorvant", false},      {"/d/doc.pdf.~quorvant00", false},
        {"/d/doc.pdf.~quorvantA", false},     {"/d/doc.pdf.quorvant0", false},
        {"/d/doc.pdf~quorvant0", false},      {"/d/doc.pdf.Ab12Cd", false},
        {"/d/doc.pdf.backup", false},         {"/d/.~quorvant0", false},
        {"/d/.~quorvant0/x", false},          {"/d/doc.pdf.~quorvant0.txt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(has_temporary_form(c.path), c.form) << c.path;
}

// Every sweep and every writer, run beside a table of a user's own files of
// every near shape (beside the target and in a program folder): every one
// is still there afterwards, byte for byte.
TEST(temporary_files, a_users_file_of_every_near_shape_survives_every_sweep_and_writer)
{
    const std::function<bool(const std::string& folder, const std::string& target)> runs[] = {
        [](const std::string&, const std::string& t) { return remove_leftovers_of(t); },
        [](const std::string& folder, const std::string&) { return remove_leftovers_in(folder); },
        [](const std::string&, const std::string& t) {
            held_temporary h;
            return h.make(t) && h.remove();
        },
        [](const std::string&, const std::string& t) {
            staged_output out;
            return out.open_narrow(t) && out.write("new", 3) && out.commit();
        },
        [](const std::string&, const std::string& t) {
            return replace_file(wxString(t), "replaced") == replace_result::done;
        },
        [](const std::string&, const std::string& t) {
            new_output out;
            return out.create(t, nullptr) == new_output::refusal::none && std::fputs("guarded", out.file()) >= 0 &&
                   out.commit();
        },
        [](const std::string&, const std::string& t) {
            append_output out;
            return out.open(wxString(t)) && out.write("+", 1) && out.commit();
        },
    };
    for (size_t r = 0; r < sizeof runs / sizeof runs[0]; ++r) {
        SCOPED_TRACE("run " + std::to_string(r));
        temp_dir dir;
        const std::string target = dir.file("doc.pdf");
        write_bytes(target, "the document");
        const near_shapes shapes(dir.path(), "doc.pdf");
        EXPECT_TRUE(runs[r](dir.path(), target));
        shapes.expect_all_there();
    }
}

TEST(temporary_files, a_leftover_of_the_exact_form_goes_at_the_next_write_of_its_target)
{
    temp_dir dir;
    const std::string target = dir.file("settings.txt");
    // A writer killed after its first bytes, in the first two slots.
    for (int k = 0; k < 2; ++k) {
        std::string printed;
        EXPECT_EQ(run_in_child(
                      [&] {
                          held_temporary first, second;
                          if (!first.make(target) || (k == 1 && !second.make(target)))
                              return false;
                          (void)!::write(first.fd(), "half of the secret", 18);
                          ::raise(SIGKILL);
                          return true;
                      },
                      printed),
                  -1);
    }
    // And one made on top of a work file of it.
    write_bytes(temporary_name(temporary_name(target, 1), 0), "nested secret");
    EXPECT_EQ(folder_names(dir.path()),
              (std::set<std::string>{"settings.txt.~quorvant0", "settings.txt.~quorvant1",
                                     "settings.txt.~quorvant1.~quorvant0"}));
    EXPECT_EQ(replace_file(wxString(target), "new settings"), replace_result::done);
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"settings.txt"});
    EXPECT_EQ(read_bytes(target), "new settings");
}

TEST(temporary_files, a_temporary_a_running_writer_holds_stays)
{
    temp_dir dir;
    const std::string target = dir.file("doc.bin_1c");
    handshake made, done;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        bool ok = false;
        {
            held_temporary h;
            ok = h.make(target);
            made.signal();
            done.wait();
        }
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_TRUE(made.wait());
    ASSERT_EQ(folder_names(dir.path()), std::set<std::string>{"doc.bin_1c.~quorvant0"});
    EXPECT_TRUE(remove_leftovers_of(target));
    EXPECT_TRUE(remove_leftovers_in(dir.path()));
    EXPECT_TRUE(file_exists(temporary_name(target, 0)));
    // A second writer takes the next slot, and leaves the first alone.
    {
        held_temporary second;
        ASSERT_TRUE(second.make(target));
        EXPECT_EQ(second.name(), temporary_name(target, 1));
    }
    done.signal();
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child's holder removed its file on the way out.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(folder_names(dir.path()).empty());
}

TEST(temporary_files, a_leftover_that_cannot_be_removed_is_a_failure)
{
    temp_dir dir;
    // Run as another user than root, who removes files from a read-only folder.
    const std::string folder = dir.file("ro");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534) == 0 && ::chown(folder.c_str(), 65534, 65534) == 0, true);
    std::string printed;
    const int ended = run_in_child(
        [&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return false;
            const std::string target = folder + "/doc.txt";
            write_bytes(temporary_name(target, 2), "plaintext");
            if (::chmod(folder.c_str(), 0500) != 0)
                return false;
            held_temporary h;
            const bool refused = !remove_leftovers_of(target) && !remove_leftovers_in(folder) && !h.make(target);
            ::chmod(folder.c_str(), 0700);
            return refused && read_bytes(temporary_name(target, 2)) == "plaintext";
        },
        printed);
    EXPECT_EQ(ended, 1) << printed;
}

// A staged output aimed at a temporary this process holds writes into it:
// nothing stands on top of it, and its holder's lock stays on the bytes.
TEST(temporary_files, a_staged_output_onto_a_held_temporary_writes_in_place)
{
    temp_dir dir;
    held_temporary work;
    ASSERT_TRUE(work.make(dir.file("doc.bin")));
    struct stat before, after;
    ASSERT_EQ(::stat(work.name().c_str(), &before), 0);
    {
        staged_output out;
        ASSERT_TRUE(out.open_narrow(work.name()));
        EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"doc.bin.~quorvant0"});
        ASSERT_TRUE(out.write("body", 4));
        ASSERT_TRUE(out.commit());
    }
    ASSERT_EQ(::stat(work.name().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(read_bytes(work.name()), "body");
    EXPECT_TRUE(held_by_this_process(work.name()));
    // A sweep from elsewhere finds it held.
    EXPECT_EQ(remove_if_leftover(work.name()), sweep_result::held);
    // Dropped uncommitted, it is emptied; the holder removes it.
    {
        staged_output out;
        ASSERT_TRUE(out.open_narrow(work.name()));
        ASSERT_TRUE(out.write("half", 4));
    }
    EXPECT_EQ(read_bytes(work.name()), "");
    ASSERT_TRUE(work.rename_to(dir.file("doc.bin")));
    EXPECT_FALSE(held_by_this_process(dir.file("doc.bin")));
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"doc.bin"});
}

// The staged, replacing, guarded and appending outputs, each killed before
// every file-system call it makes, then run again: the target holds the old
// bytes or the whole new ones, and no other file holds any of the new bytes.
TEST(temporary_files, every_output_killed_at_any_call_leaves_no_plaintext_beside_its_target)
{
    const std::string secret(200000, 'S');
    const std::function<bool(const std::string&)> writers[] = {
        [&](const std::string& t) {
            staged_output out;
            return out.open_narrow(t) && out.write(secret.data(), secret.size() / 2) &&
                   out.write(secret.data() + secret.size() / 2, secret.size() - secret.size() / 2) && out.commit();
        },
        [&](const std::string& t) { return replace_file(wxString(t), secret) == replace_result::done; },
        [&](const std::string& t) {
            new_output out;
            return out.create(t, nullptr) == new_output::refusal::none &&
                   std::fwrite(secret.data(), 1, secret.size(), out.file()) == secret.size() && out.commit();
        },
        // Appending into a work file of the target, then renaming it over the target.
        [&](const std::string& t) {
            held_temporary work;
            append_output out;
            return work.make(t) && out.open(wxString(work.name())) && out.write(secret.data(), secret.size()) &&
                   out.commit() && work.rename_to(t);
        },
    };
    for (size_t w = 0; w < sizeof writers / sizeof writers[0]; ++w) {
        SCOPED_TRACE("writer " + std::to_string(w));
        temp_dir dir;
        const std::string target = dir.file("doc.txt");
        write_bytes(target, "old");
        const auto run = [&] { return writers[w](target); };
        const int calls = expect_no_plaintext_after_any_kill(
            dir.path(), "SSSSSSSS", run, run, [](const std::string& name) { return name == "doc.txt"; },
            [&] { write_bytes(target, "old"); });
        EXPECT_GE(calls, 5);
        EXPECT_EQ(read_bytes(target), secret);
    }
}

// A held folder takes a free slot of the form, is held against every other
// holder, and stays when let go; a link or a file is never held.
TEST(temporary_files, a_held_folder_takes_a_free_slot_and_is_held_until_let_go)
{
    temp_dir dir;
    const std::string base = dir.file("staging");
    held_folder first, second, other;
    ASSERT_TRUE(first.make(base));
    EXPECT_EQ(first.name(), temporary_name(base, 0));
    struct stat st;
    ASSERT_EQ(::lstat(first.name().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(second.make(base));
    EXPECT_EQ(second.name(), temporary_name(base, 1));
    EXPECT_EQ(other.hold(first.name()), 0) << "held by another";
    first.release();
    EXPECT_TRUE(file_exists(temporary_name(base, 0))) << "letting go removes nothing";
    EXPECT_EQ(other.hold(temporary_name(base, 0)), 1);
    EXPECT_TRUE(other.is_held());

    write_bytes(dir.file("file"), "x");
    ASSERT_EQ(::symlink(second.name().c_str(), dir.file("link").c_str()), 0);
    held_folder none;
    EXPECT_EQ(none.hold(dir.file("file")), -1);
    EXPECT_EQ(none.hold(dir.file("link")), -1);
    EXPECT_EQ(none.hold(dir.file("missing")), -1);
    EXPECT_FALSE(none.is_held());
    EXPECT_FALSE(none.make(dir.file("nofolder/staging")));
    EXPECT_FALSE(none.make(""));
}
