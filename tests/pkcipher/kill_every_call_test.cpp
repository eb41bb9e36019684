// The public-key writers killed before each of their file-system calls, then
// run again: no plaintext (by content) is left anywhere but in the plain file
// and its restored copy, the metainfo temporary (the plain file's name in
// clear) included, and no temporary of any form.
#include "core/files/file_steps.h"
#include "core/files/temporary_files.h"
#include "ecc/globals.h"
#include "filecipher/cipher_tables.h"
#include "pkcipher/decipher_driver.h"
#include "pkcipher/ell_encipher.h"
#include "tests/pkcipher/decipher_fixture.h"
#include "tests/support/file_safety.h"
#include "tests/support/test_util.h"

#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

const char* const secret = plaintext_marker;

std::string plaintext()
{
    return marked_plaintext(70000);
}

// ThreadSanitizer lets no child of a threaded process start a thread: there
// the threaded counter modes are left to the ordinary run.
bool forked_child_may_run(const wxString& algo)
{
#if defined(__SANITIZE_THREAD__)
    return cipher_body_of(algo) != cipher_body::counter_threaded;
#else
    (void)algo;
    return true;
#endif
}

bool restored_or_kept(const std::string& name)
{
    return name == "doc.txt" || name.rfind("doc.txt_old", 0) == 0;
}

} // namespace

TEST(pk_kills, the_encipherment_killed_at_any_call_leaves_no_plaintext_nor_the_name)
{
    decipher_session session;
    key_pair me;
    me.use();
    scripted_answers answers;
    answers.install();
    for (int index = 0; index < encipher_cipher_count; ++index) {
        SCOPED_TRACE(encipher_cipher_name(index).utf8_string());
        if (!forked_child_may_run(encipher_cipher_name(index)))
            continue;
        temp_dir dir;
        const std::string plain = dir.file("doc.txt");
        write_bytes(plain, plaintext());
        const std::string cipher = dir.file("c1");
        const auto encipher = [&] {
            std::filesystem::remove(cipher);
            return encipher_with_writer(plain, cipher, me, index, "", false, answers);
        };
        // The metainfo holds the plain file's name: "doc.txt" counts as plaintext too.
        expect_no_plaintext_after_any_kill(
            dir.path(), secret, encipher, encipher, [](const std::string& name) { return name == "doc.txt"; },
            [] {});
        expect_no_plaintext_after_any_kill(
            dir.path(), "fnam: doc.txt", encipher, encipher, [](const std::string&) { return false; }, [] {});
    }
}

TEST(pk_kills, the_decipherment_killed_at_any_call_leaves_no_plaintext_but_the_restored_file)
{
    decipher_session session;
    key_pair me;
    me.use();
    scripted_answers answers;
    answers.install();
    // One of each road: the block body (the run's own files), the counter
    // modes (the split of the appended stream), Threefish.
    for (const char* algo : {"aes", "Tolvas_lc", "F_cnt_1c", "G_wrb_8y"}) {
        SCOPED_TRACE(algo);
        if (!forked_child_may_run(algo))
            continue;
        temp_dir src, out, scratch;
        const std::string plain = src.file("doc.txt");
        write_bytes(plain, plaintext());
        const std::string cipher = out.file("c1");
        cipher_options o;
        o.algo = algo;
        ASSERT_TRUE(write_cipher_file(plain, cipher, me.a, scratch.path(), o));
        const auto decipher = [&] {
            decipher_state s;
            return do_decipher(s, wide(cipher), false);
        };
        const auto reset = removing(out.path(), restored_or_kept);
        const int calls = expect_no_plaintext_after_any_kill(out.path(), secret, decipher, decipher, restored_or_kept, reset);
        EXPECT_GT(calls, 3);
        ASSERT_TRUE(decipher());
        EXPECT_EQ(read_bytes(out.file("doc.txt")), plaintext());
    }
}

namespace {
std::string folder_to_lock;
void lock_folder_at_removal(file_call call)
{
    if (call == file_call::remove)
        ::chmod(folder_to_lock.c_str(), 0500);
}
} // namespace

// The metainfo temporary holds the plain file's name in clear: when it
// cannot be removed, the encipherment says so and does not report success.
TEST(pk_kills, a_metainfo_temporary_that_cannot_be_removed_fails_the_encipherment)
{
    decipher_session session;
    key_pair me;
    me.use();
    scripted_answers answers;
    answers.install();
    temp_dir top;
    folder_to_lock = top.file("docs");
    ASSERT_EQ(::mkdir(folder_to_lock.c_str(), 0700), 0);
    const std::string plain = folder_to_lock + "/doc.txt";
    write_bytes(plain, plaintext());
    // Another user than root, who removes files from a read-only folder.
    if (::geteuid() == 0)
        ASSERT_TRUE(::chown(top.path().c_str(), 65534, 65534) == 0 && ::chown(folder_to_lock.c_str(), 65534, 65534) == 0 &&
                    ::chown(plain.c_str(), 65534, 65534) == 0);
    std::string printed;
    const int ended = run_in_child(
        [&] {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                return false;
            set_file_step_hook(lock_folder_at_removal);
            int index = 0;
            while (index + 1 < encipher_cipher_count && !forked_child_may_run(encipher_cipher_name(index)))
                ++index;
            const bool written = encipher_with_writer(plain, folder_to_lock + "/c1", me, index, "", false, answers);
            set_file_step_hook(nullptr);
            ::chmod(folder_to_lock.c_str(), 0700);
            return !written;
        },
        printed);
    EXPECT_EQ(ended, 1) << printed;
    EXPECT_NE(printed.find("could not remove the temporary file"), std::string::npos) << printed;
    EXPECT_FALSE(file_exists(folder_to_lock + "/c1"));
}

// A user's own files of every near shape beside the plain file, the cipher
// file and the temporaries' bases stay, byte for byte, through the writers.
TEST(pk_kills, a_users_files_of_every_near_shape_beside_the_writers_stay)
{
    decipher_session session;
    key_pair me;
    me.use();
    scripted_answers answers;
    answers.install();
    for (const char* algo : {"aes", "F_cnt_1c"}) {
        SCOPED_TRACE(algo);
        temp_dir src, out;
        const std::string plain = src.file("doc.txt");
        write_bytes(plain, plaintext());
        std::vector<std::unique_ptr<near_shapes>> shapes;
        for (const char* base : {"doc.txt", "s2nd_doc.txt", "c1", "c1_hl", "c1_hp", "c1_pl"}) {
            shapes.emplace_back(new near_shapes(src.path(), base));
            shapes.emplace_back(new near_shapes(out.path(), base));
        }
        int index = 0;
        while (index < encipher_cipher_count && encipher_cipher_name(index) != algo)
            ++index;
        ASSERT_LT(index, encipher_cipher_count);
        if (!forked_child_may_run(algo))
            continue;
        ASSERT_TRUE(encipher_with_writer(plain, out.file("c1"), me, index, "", false, answers));
        decipher_state s;
        ASSERT_TRUE(do_decipher(s, wide(out.file("c1")), false));
        EXPECT_EQ(read_bytes(out.file("doc.txt")), plaintext());
        for (const auto& sh : shapes)
            sh->expect_all_there();
    }
}
