// The staged output: nothing half-made ever stands under the target's name,
// and its temporary goes on every way out (a failed write, a failed rename,
// an object dropped uncommitted, a kill followed by the next output).
#include "core/files/replace_file.h"
#include "core/files/staged_output.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

TEST(staged_output, the_next_output_removes_what_a_killed_one_left)
{
    temp_dir dir;
    const std::string target = dir.file("doc.bin_1c");
    std::string printed;
    EXPECT_EQ(run_in_child(
                  [&] {
                      staged_output out;
                      if (!out.open(wxString(target), wxString(dir.file("doc.bin"))) || !out.write("partial", 7))
                          return false;
                      ::raise(SIGKILL);
                      return true;
                  },
                  printed),
              -1);
    ASSERT_EQ(folder_names(dir.path()).size(), 1u);
    EXPECT_EQ(*folder_names(dir.path()).begin(), "doc.bin_1c.~quorvant0");
    staged_output out;
    ASSERT_TRUE(out.open(wxString(target), wxString(dir.file("doc.bin"))));
    ASSERT_TRUE(out.write("whole", 5));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"doc.bin_1c"});
    EXPECT_EQ(read_bytes(target), "whole");
}

TEST(staged_output, the_temporary_is_private_and_beside_the_target)
{
    temp_dir dir;
    const std::string target = dir.file("doc.bin");
    staged_output out;
    ASSERT_TRUE(out.open(wxString(target), wxString()));
    EXPECT_EQ(out.temp_name(), target + ".~quorvant0");
    struct stat st;
    ASSERT_EQ(::stat(out.temp_name().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(file_exists(target));
}

// Every failure leaves the folder as it was: the old target with its old
// bytes, and no temporary.
TEST(staged_output, its_temporary_goes_on_every_way_out)
{
    const std::string old_bytes = "the file as it was";
    const std::string big(1 << 16, 'p');
    const struct {
        const char* way;
        std::function<bool(const std::string& target)> run; // true: the output failed as it should
    } ways[] = {
        {"dropped without commit",
         [&](const std::string& target) {
             staged_output out;
             return out.open(wxString(target), wxString()) && out.write("half", 4);
         }},
        {"discarded",
         [&](const std::string& target) {
             staged_output out;
             if (!out.open(wxString(target), wxString()) || !out.write("half", 4))
                 return false;
             out.discard();
             return !out.is_open() && out.temp_name().empty() && !out.commit();
         }},
        {"a write that fails (file size limit)",
         [&](const std::string& target) {
             std::string printed;
             return run_in_child(
                        [&] {
                            std::signal(SIGXFSZ, SIG_IGN);
                            const rlimit small = {4096, 4096};
                            if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
                                return false;
                            staged_output out;
                            if (!out.open(wxString(target), wxString()))
                                return false;
                            const bool wrote = out.write(big.data(), big.size());
                            const bool later = out.write("x", 1);
                            return !wrote && !later && !out.commit();
                        },
                        printed) == 1;
         }},
        {"a rename that fails (a folder holds the name)",
         [&](const std::string& target) {
             const std::string folder = target + "_dir";
             if (::mkdir(folder.c_str(), 0700) != 0)
                 return false;
             write_bytes(folder + "/inside", "keep");
             staged_output out;
             const bool ok = out.open(wxString(folder), wxString()) && out.write("body", 4) && !out.commit();
             const bool kept = read_bytes(folder + "/inside") == "keep";
             ::unlink((folder + "/inside").c_str());
             ::rmdir(folder.c_str());
             return ok && kept;
         }},
    };
    for (const auto& w : ways) {
        temp_dir dir;
        const std::string target = dir.file("doc.bin");
        write_bytes(target, old_bytes);
        EXPECT_TRUE(w.run(target)) << w.way;
        EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"doc.bin"}) << w.way;
        EXPECT_EQ(read_bytes(target), old_bytes) << w.way;
    }
}

TEST(staged_output, refuses_to_replace_its_own_source)
{
    temp_dir dir;
    const std::string source = dir.file("plain.txt");
    write_bytes(source, "the source");
    ASSERT_EQ(::symlink(source.c_str(), dir.file("other_name").c_str()), 0);
    stdout_capture shown;
    staged_output out;
    EXPECT_FALSE(out.open(wxString(dir.file("other_name")), wxString(source)));
    EXPECT_EQ(shown.text(), "The output would replace the input file!\nAborting.");
    EXPECT_EQ(read_bytes(source), "the source");
    EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{"plain.txt", "other_name"}));
}

namespace {
int kill_at = -1; // the file-system call (counted from 0) the writer dies before
int calls = 0;

void kill_at_the_chosen_call(staged_step)
{
    if (calls++ == kill_at)
        ::raise(SIGKILL);
}
} // namespace

// A writer killed before each of its file-system calls (and just after the
// rename) leaves the old file or the whole new one under the name, never a
// mix; what it left is gone after the next output of that name. Both the
// staged output itself and replace_file over it (the settings' writer).
TEST(staged_output, a_kill_at_every_call_leaves_the_old_or_the_new_file)
{
    const std::string old_text = "old contents, kept until the new are whole";
    const std::string new_text = "new part one / new part two";
    const std::function<bool(const std::string&)> writers[] = {
        [&](const std::string& target) {
            staged_output out;
            return out.open_narrow(target) && out.write(new_text.data(), 14) &&
                   out.write(new_text.data() + 14, new_text.size() - 14) && out.commit();
        },
        [&](const std::string& target) { return replace_file(wxString(target), new_text) == replace_result::done; },
    };
    for (size_t w = 0; w < 2; ++w) {
        bool finished = false;
        for (int k = 0; !finished && k < 20; ++k) {
            SCOPED_TRACE("writer " + std::to_string(w) + ", killed before call " + std::to_string(k));
            temp_dir dir;
            const std::string target = dir.file("settings.txt");
            write_bytes(target, old_text);
            std::string printed;
            const int ended = run_in_child(
                [&] {
                    kill_at = k;
                    calls = 0;
                    set_staged_step_hook(kill_at_the_chosen_call);
                    return writers[w](target);
                },
                printed);
            // The child ran to the end: every call has been tried.
            finished = ended == 1;
            ASSERT_TRUE(ended == -1 || finished);
            const std::string now = read_bytes(target);
            EXPECT_TRUE(now == old_text || now == new_text) << now;
            if (!finished && k < 4 + int(w == 0)) {
                EXPECT_EQ(now, old_text); // killed before the rename
            }
            staged_output next;
            ASSERT_TRUE(next.open_narrow(target));
            next.discard();
            EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{"settings.txt"});
        }
        EXPECT_TRUE(finished);
    }
}
