// Priming the pool, and the pool file: load, advance-and-rewrite, save.
#include "bignum/longnumber.h"
#include "bignum/randpool.h"
#include "core/globals.h"
#include "core/messages.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <future>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

// prime() asks the user for one test.
struct priming_asked {
    priming_asked() { set_priming_asks(true); }
    ~priming_asked() { set_priming_asks(false); }
};

wxString file_prompt(int attempt)
{
    return wxString::Format("Choose a file with irregular content (attempt %d of 4)", attempt);
}

wxString text_prompt(int attempt)
{
    return wxString::Format("Type some random characters, as many as you like (attempt %d of 4)", attempt);
}

longnumber session_key(uint32_t seed)
{
    longnumber k(66);
    for (uint32_t i = 0; i < 64; ++i)
        k.digits[i] = static_cast<unsigned char>(i * 7 + seed);
    k.digits[63] |= 1;
    k.setsize(1);
    return k;
}

std::vector<unsigned char> draw(randpool& pool, int n)
{
    std::vector<unsigned char> v(static_cast<size_t>(n));
    EXPECT_EQ(pool.fill_bytes(n, v.data()), 1);
    return v;
}

} // namespace

TEST(prime_from, a_readable_file_primes)
{
    temp_dir dir;
    write_bytes(dir.file("seed.bin"), std::string(200000, 'q') + "tail");
    randpool pool;
    stdout_capture out;
    EXPECT_EQ(pool.prime_from(dir.file("seed.bin"), "asdkjh 23894 ;;"), 1);
    EXPECT_FALSE(pool.needs_priming());
    EXPECT_EQ(pool.prime_from(dir.file("seed.bin"), ""), 1); // text is optional
}

TEST(prime_from, unreadable_or_empty_files_are_refused)
{
    temp_dir dir;
    write_bytes(dir.file("empty"), "");
    struct row {
        wxString file;
        const char* message;
    } rows[] = {{dir.file("missing"), "could not open file for priming:\n"},
                {"", "could not open file for priming:\n"},
                {dir.file("empty"), "file is empty, it cannot prime the pool:\n"},
                {dir.path(), "could not open file for priming:\n"}};
    for (const row& r : rows) {
        randpool pool;
        stdout_capture out;
        EXPECT_EQ(pool.prime_from(r.file, "abc"), 0) << r.file;
        EXPECT_NE(out.text().find(r.message), std::string::npos) << r.file;
        EXPECT_TRUE(pool.needs_priming());
    }
}

TEST(prime, asks_four_times_then_gives_up)
{
    temp_dir dir;
    write_bytes(dir.file("empty"), "");
    priming_asked on;
    scripted_asker ask;
    ask.file("", file_prompt(1))
        .file(dir.file("seed"), file_prompt(2))
        .passphrase("", text_prompt(2), true)
        .file(dir.file("empty"), file_prompt(3))
        .passphrase("abc", text_prompt(3))
        .file(dir.file("missing"), file_prompt(4))
        .passphrase("y", text_prompt(4));
    randpool pool;
    const longnumber key = session_key(1);
    stdout_capture out;
    EXPECT_EQ(pool.prime(dir.file(pool_file_name), &key), 0);
    const std::string text = out.text();
    EXPECT_EQ(ask.asked().size(), 7u);
    EXPECT_EQ(text.rfind("Random Pool needs secure initialisation for proper hatching!", 0), 0u);
    EXPECT_NE(text.find("No file chosen.\nAttempt 1 of 4."), std::string::npos);
    EXPECT_NE(text.find("No characters typed.\nAttempt 2 of 4."), std::string::npos);
    EXPECT_NE(text.find("closing down"), std::string::npos);
    EXPECT_TRUE(pool.needs_priming());
    EXPECT_FALSE(file_exists(dir.file(pool_file_name)));
}

TEST(prime, a_later_attempt_succeeds_and_stores_the_pool_file)
{
    temp_dir dir;
    write_bytes(dir.file("photo.jpg"), std::string(5000, '\x17'));
    priming_asked on;
    scripted_asker ask;
    ask.file("", file_prompt(1)).file(dir.file("photo.jpg"), file_prompt(2)).passphrase("lkjfds98", text_prompt(2));
    randpool pool;
    const longnumber key = session_key(2);
    stdout_capture out;
    EXPECT_EQ(pool.prime(dir.file(pool_file_name), &key), 1);
    EXPECT_EQ(ask.asked().size(), 3u);
    EXPECT_FALSE(pool.needs_priming());
    ASSERT_TRUE(file_exists(dir.file(pool_file_name)));
    struct stat st;
    ASSERT_EQ(stat(dir.file(pool_file_name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The placeholder key never protects a pool file: without a key nothing is
// read or written.
TEST(prime, without_a_key_no_file_is_touched)
{
    temp_dir dir;
    write_bytes(dir.file("seed"), "some bytes to prime from");
    priming_asked on;
    scripted_asker ask;
    ask.file(dir.file("seed"), file_prompt(1)).passphrase("typed", text_prompt(1));
    randpool pool;
    stdout_capture out;
    EXPECT_EQ(pool.prime(dir.file(pool_file_name), nullptr), 1);
    EXPECT_FALSE(file_exists(dir.file(pool_file_name)));
}

TEST(prime, without_questions_the_kernel_primes)
{
    temp_dir dir;
    randpool pool;
    EXPECT_EQ(pool.prime(dir.file(pool_file_name), nullptr), 1);
    EXPECT_FALSE(pool.needs_priming());
    EXPECT_FALSE(file_exists(dir.file(pool_file_name)));
    randpool keyed;
    const longnumber key = session_key(7);
    EXPECT_EQ(keyed.prime(dir.file(pool_file_name), &key), 1);
    EXPECT_TRUE(file_exists(dir.file(pool_file_name)));
}

// A pool file loads under the key it was saved with; the load writes the
// file anew at once, so that a session that never saves does not replay.
TEST(pool_file, load_advances_and_rewrites)
{
    temp_dir dir;
    const std::string path = dir.file(pool_file_name);
    const longnumber key = session_key(3);
    {
        randpool first;
        ASSERT_EQ(first.prime("", nullptr), 1);
        ASSERT_TRUE(first.save(path, key));
    }
    const std::string saved = read_bytes(path);
    ASSERT_FALSE(saved.empty());
    write_bytes(dir.file("copy"), saved);

    randpool second;
    stdout_capture out;
    EXPECT_EQ(second.prime(path, &key), 1);
    EXPECT_FALSE(second.needs_priming());
    const std::string rewritten = read_bytes(path);
    EXPECT_NE(rewritten, saved);

    // The same file loaded twice (a crash before the save) gives two streams.
    randpool third;
    EXPECT_EQ(third.load(dir.file("copy"), key), 1);
    EXPECT_NE(draw(second, 64), draw(third, 64));
}

TEST(pool_file, load_fails_cleanly)
{
    temp_dir dir;
    const longnumber key = session_key(4);
    randpool pool;
    EXPECT_EQ(pool.load(dir.file("none"), key), 0);
    write_bytes(dir.file("short"), std::string("\x01\x02\x03\0\0\0\0", 7));
    stdout_capture out;
    EXPECT_EQ(pool.load(dir.file("short"), key), 0);
    EXPECT_TRUE(pool.needs_priming());
    // A failed load falls back to priming.
    EXPECT_EQ(pool.prime(dir.file("short"), &key), 1);
}

TEST(pool_file, save_refuses_an_unprimed_pool)
{
    temp_dir dir;
    randpool pool;
    EXPECT_FALSE(pool.save(dir.file(pool_file_name), session_key(5)));
    EXPECT_FALSE(file_exists(dir.file(pool_file_name)));
}

TEST(pool_file, saved_state_is_enciphered_and_save_moves_on)
{
    temp_dir dir;
    const std::string path = dir.file(pool_file_name);
    const longnumber key = session_key(6);
    randpool pool;
    ASSERT_EQ(pool.prime("", nullptr), 1);
    ASSERT_TRUE(pool.save(path, key));
    // lonufil: the cipher value, then four zero bytes; no leftover temp files.
    const std::string bytes = read_bytes(path);
    ASSERT_GE(bytes.size(), randpool::state_bytes / 2);
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
    longnumber raw(8);
    ASSERT_EQ(raw.load_lonufil(path), 1);
    ASSERT_TRUE(raw.lonu_decipher(key, pool_cipher_name));
    EXPECT_GE(raw.len, 100u);
    const std::string listing = run_command("ls -A '" + dir.path() + "'");
    EXPECT_EQ(listing, std::string(pool_file_name) + "\n");

    // Saving twice writes two different states.
    ASSERT_TRUE(pool.save(path, key));
    EXPECT_NE(read_bytes(path), bytes);
}

namespace {

// A file-size limit for one scope.
struct file_size_limit {
    explicit file_size_limit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit tiny = saved;
        tiny.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    ~file_size_limit() { setrlimit(RLIMIT_FSIZE, &saved); }
    struct rlimit saved;
};

} // namespace

// The test executables ignore SIGXFSZ from the start, as the program does:
// a write past the file-size limit then fails with EFBIG instead of ending
// the process with a temporary file left behind.
TEST(pool_file, the_file_size_signal_is_ignored_from_the_start)
{
    struct sigaction now = {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

// A failed save says so naming the pool file (not a temporary one), keeps the
// old pool file whole and leaves nothing else in the folder.
TEST(pool_file, a_failed_save_names_the_pool_file_and_keeps_the_old_one)
{
    struct sigaction now = {};
    ASSERT_EQ(sigaction(SIGXFSZ, nullptr, &now), 0);
    ASSERT_EQ(now.sa_handler, SIG_IGN) << "the limit would end the test executable";
    const longnumber key = session_key(8);
    randpool pool;
    ASSERT_EQ(pool.prime("", nullptr), 1);
    struct row {
        std::string folder; // relative to the test's folder
        rlim_t limit;       // 0: none
        std::string message;
    } rows[] = {
        {"no/such/folder", 0, "lonufil \n not opened for writing error\n for: "},
        {"full", 16, "lonufil write error\n for: "},
        {"full", 1, "lonufil write error\n for: "},
    };
    for (const row& r : rows) {
        temp_dir dir;
        const std::string folder = dir.file(r.folder);
        const std::string path = folder + "/" + pool_file_name;
        std::string old;
        if (mkdir(folder.c_str(), 0700) == 0) {
            ASSERT_TRUE(pool.save(path, key));
            old = read_bytes(path);
        }
        // The messages recorded, not printed: printing would need a writable
        // standard output, which a file-size limit takes away.
        std::vector<std::string> collected;
        bool saved;
        {
            message_log log;
            {
                file_size_limit limit(r.limit ? r.limit : RLIM_INFINITY);
                saved = pool.save(path, key);
            }
            collected = message_log::texts();
        }
        EXPECT_FALSE(saved) << r.folder << " " << r.limit;
        EXPECT_EQ(collected, std::vector<std::string>{r.message + path}) << r.folder << " " << r.limit;
        if (!old.empty()) {
            EXPECT_EQ(read_bytes(path), old) << r.limit;
            EXPECT_EQ(run_command("ls -A '" + folder + "'"), std::string(pool_file_name) + "\n");
        }
        // The pool itself goes on serving.
        EXPECT_EQ(draw(pool, 32).size(), 32u);
    }
}

namespace {

// A message box that, while it is up, lets another thread draw from the pool.
randpool* probed_pool = nullptr;
std::future<int> probe;
bool drawn_while_shown = false;
int probing_news(const wxString&)
{
    probe = std::async(std::launch::async, [] { return probed_pool->getbyte(); });
    // A draw that waits for the pool comes only after the box: the bound is
    // only there so that a held pool fails the test instead of hanging it.
    drawn_while_shown = probe.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    return 1;
}
int probing_thrown(const wxString& text, int) { return probing_news(text); }
const message_sink probing_sink = {probing_news, probing_thrown};

} // namespace

// A failing pool-file write shows its message without holding the pool: the
// other threads go on drawing while the box is up.
TEST(pool_file, write_failure_message_does_not_hold_the_pool)
{
    temp_dir dir;
    randpool pool;
    ASSERT_EQ(pool.prime("", nullptr), 1);
    probed_pool = &pool;
    drawn_while_shown = false;
    gui_mode = 1;
    set_message_sink(&probing_sink);
    const bool saved = pool.save(dir.file("no/such/folder/" + std::string(pool_file_name)), session_key(7));
    set_message_sink(nullptr);
    gui_mode = 0;
    ASSERT_TRUE(probe.valid());
    EXPECT_GE(probe.get(), 0);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(drawn_while_shown);
}
