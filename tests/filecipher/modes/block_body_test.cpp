// The block-mode body: layout, size header, round trips for every name, the
// refusals, and what a failure leaves on disk.
#include "filecipher/modes/block_body.h"
#include "filecipher/cipher_tables.h"
#include "filecipher/decipher_file.h"
#include "filecipher/encipher_file.h"
#include "filecipher/modes/key_development.h"
#include "tests/filecipher/block_test_util.h"
#include "tests/support/test_util.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string deciphered_stream(const std::string& name, const std::vector<unsigned char>& key,
                              const lock_parameters& lp, int chaining, const std::string& cipher)
{
    block_engine engine;
    EXPECT_TRUE(engine.init(name, key.data(), int(key.size()), lp.p, lp.r, lp.h, chaining == 1, true));
    std::string stream = cipher;
    EXPECT_EQ(stream.size() % size_t(engine.block_bytes()), 0u);
    EXPECT_TRUE(engine.decipher(reinterpret_cast<unsigned char*>(&stream[0]),
                                stream.size() / size_t(engine.block_bytes())));
    return stream;
}

bool encipher(const std::string& path, const std::string& name, const std::vector<unsigned char>& key,
              const lock_parameters& lp, int chaining)
{
    return encipher_file(path, key.data(), int(key.size()), lp.p, lp.r, lp.h, chaining, name, false);
}

bool decipher(const std::string& cipher, const std::string& plain, const std::string& name,
              const std::vector<unsigned char>& key, const lock_parameters& lp, int chaining, int32_t offset = 0)
{
    return decipher_file(offset, cipher, plain, key.data(), int(key.size()), lp.p, lp.r, lp.h, chaining, name,
                         false);
}

// A path of exactly n bytes inside dir, in folders of at most 100 characters
// (a single name may not exceed 255); the folders are made.
std::string path_of_length(const temp_dir& dir, size_t n, char fill)
{
    std::string path = dir.path();
    while (n - path.size() > 101) {
        path += "/" + std::string(100, fill);
        std::filesystem::create_directory(path);
    }
    return path + "/" + std::string(n - path.size() - 1, fill);
}

std::vector<std::string> folder_entries(const temp_dir& dir)
{
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(block_layout, counts_skip_and_header)
{
    struct row {
        int64_t size;
        int block;
        uint64_t blocks, skip;
    } rows[] = {
        {100, 130, 2, 160}, // "Csqdjv_3_7" at h 65
        {0, 130, 1, 130},   {0, 16, 4, 64},      {974, 1024, 1, 50},   {975, 1024, 2, 1073},
        {1024 - 50, 1024, 1, 50}, {1024 - 49, 1024, 2, 1073}, {1, 16, 4, 63}, {14, 16, 4, 50}, {15, 16, 5, 65},
    };
    for (const row& r : rows) {
        block_layout l;
        ASSERT_TRUE(block_layout_of(r.size, r.block, l));
        EXPECT_EQ(l.blocks, r.blocks) << r.size << " " << r.block;
        EXPECT_EQ(l.skip, r.skip) << r.size << " " << r.block;
        EXPECT_EQ(l.length, l.blocks * uint64_t(r.block));
    }
    EXPECT_EQ(size_header(0), "si3:0 ");
    EXPECT_EQ(size_header(974), "si3:974 "); // m = 8: 42 filler bytes at 974 in 1024
    EXPECT_EQ(size_header(9999999999LL), "si3:9999999999 ");
    block_layout l;
    EXPECT_FALSE(block_layout_of(-1, 16, l));
    EXPECT_FALSE(block_layout_of(INT64_MAX - 10, 1024, l));
}

TEST(block_layout, size_header_parsing)
{
    struct row {
        const char* text;
        bool ok;
        int64_t size;
    } rows[] = {
        {"si3:0 ", true, 0},
        {"si3:974 xyz", true, 974},
        {"si3:  +12\x01", true, 12},
        {"si3:\n7", true, 7},
        {"si3:-0 ", true, 0},
        {"si3:-5 ", false, 0},           // no writer makes a negative size
        {"si3: ", false, 0},
        {"si4:10 ", false, 0},
        {"Si3:10 ", false, 0},
        {"si3:99999999999999999999 ", false, 0}, // overflows 64 bits
        {"si3:9223372036854775807", true, INT64_MAX},
    };
    for (const row& r : rows) {
        int64_t size = -1;
        EXPECT_EQ(parse_size_header(reinterpret_cast<const uint8_t*>(r.text), std::strlen(r.text), size), r.ok)
            << r.text;
        if (r.ok) {
            EXPECT_EQ(size, r.size) << r.text;
        }
    }
    // The digits are read only within the block.
    int64_t size = 0;
    const char* cut = "si3:12345";
    ASSERT_TRUE(parse_size_header(reinterpret_cast<const uint8_t*>(cut), 6, size));
    EXPECT_EQ(size, 12);
}

// Every block name at its lock parameters, with chaining 1 and 0, over the
// sizes around the first block's edge, several blocks and 1 MiB.
TEST(block_body, round_trips_every_name_and_size)
{
    temp_dir dir;
    const auto key = test_key(64);
    for (const std::string& name : block_names()) {
        const lock_parameters lp = lock_parameters_of(name);
        const int b = is_aes(name) ? 16 : 2 * lp.h;
        for (int chaining : {1, 0}) {
            for (size_t size : {size_t(0), size_t(1), size_t(b - 50 > 0 ? b - 50 : 14), size_t(b - 49 > 0 ? b - 49 : 15),
                                size_t(5 * b + 7), size_t(1) << 20}) {
                if (size >= size_t(1) << 20 && chaining == 0 && name != "aes" && name != "Tolvas_l")
                    continue; // 1 MiB unchained for two names is enough
                const std::string plain = dir.file("p.bin"), back = dir.file("back.bin");
                const std::string bytes = pattern(size, unsigned(size) + 3);
                write_bytes(plain, bytes);
                ASSERT_TRUE(encipher(plain, name, key, lp, chaining)) << name << " " << size;
                const std::string cipher = plain + std::string(algo_suffix(name).mb_str());
                block_layout l;
                ASSERT_TRUE(block_layout_of(int64_t(size), b, l));
                EXPECT_EQ(std::filesystem::file_size(cipher), l.length) << name << " " << size;
                ASSERT_TRUE(decipher(cipher, back, name, key, lp, chaining)) << name << " " << size;
                EXPECT_TRUE(read_bytes(back) == bytes) << name << " " << size << " chaining " << chaining;
                EXPECT_EQ(read_bytes(plain), bytes); // the plain file is left as it was
                std::filesystem::remove(cipher);
                std::filesystem::remove(back);
            }
        }
    }
}

// The worked layouts, read from the deciphered stream itself.
TEST(block_body, worked_layouts)
{
    temp_dir dir;
    const auto key = test_key(32);
    const std::string plain = dir.file("w");
    struct row {
        const char* name;
        int h;
        size_t size;
        size_t cipher_bytes, skip;
        const char* header;
    } rows[] = {
        {"Csqdjv_3_7", 65, 100, 260, 160, "si3:100 "},
        {"Csqdjv_3_7", 65, 0, 130, 130, "si3:0 "},
        {"aes", 16, 0, 64, 64, "si3:0 "},
        {"aes", 5, 3, 64, 61, "si3:3 "}, // any h: "aes" works on 16-byte blocks
        {"Tolvas_l", 512, 974, 1024, 50, "si3:974 "},
        {"Tolvas_l", 512, 975, 2048, 1073, "si3:975 "},
        {"Tolvas_l", 26, 0, 52, 52, "si3:0 "},
    };
    for (const row& r : rows) {
        const lock_parameters lp{r.h, 2, 4};
        const std::string bytes = pattern(r.size, 9);
        write_bytes(plain, bytes);
        ASSERT_TRUE(encipher(plain, r.name, key, lp, 1)) << r.name;
        const std::string cipher = read_bytes(plain + std::string(algo_suffix(r.name).mb_str()));
        ASSERT_EQ(cipher.size(), r.cipher_bytes) << r.name << " " << r.size;
        const std::string stream = deciphered_stream(r.name, key, lp, 1, cipher);
        EXPECT_EQ(stream.substr(0, std::strlen(r.header)), r.header);
        EXPECT_EQ(stream.substr(r.skip), bytes) << r.name << " " << r.size;
        EXPECT_EQ(stream.size() - bytes.size(), r.skip);
    }
}

// The filler comes from the pool: the same file twice gives two ciphers, both readable.
TEST(block_body, filler_makes_each_cipher_new)
{
    temp_dir dir;
    const auto key = test_key(20);
    const lock_parameters lp = lock_parameters_of("Csqdjv_3_7");
    const std::string plain = dir.file("f"), cipher = plain + "_c3", back = dir.file("b");
    write_bytes(plain, "same plaintext");
    ASSERT_TRUE(encipher(plain, "Csqdjv_3_7", key, lp, 1));
    const std::string first = read_bytes(cipher);
    ASSERT_TRUE(encipher(plain, "Csqdjv_3_7", key, lp, 1));
    EXPECT_NE(read_bytes(cipher), first);
    write_bytes(dir.file("first_c3"), first);
    ASSERT_TRUE(decipher(dir.file("first_c3"), back, "Csqdjv_3_7", key, lp, 1));
    EXPECT_EQ(read_bytes(back), "same plaintext");
    ASSERT_TRUE(decipher(cipher, back, "Csqdjv_3_7", key, lp, 1));
    EXPECT_EQ(read_bytes(back), "same plaintext");
}

TEST(block_body, a_second_key_gives_another_cipher_and_no_plaintext)
{
    temp_dir dir;
    const auto key = test_key(64, 1), other = test_key(64, 2);
    for (const std::string& name : block_names()) {
        const lock_parameters lp = lock_parameters_of(name);
        const std::string plain = dir.file("k"), cipher = plain + std::string(algo_suffix(name).mb_str());
        const std::string back = dir.file("k.back");
        write_bytes(plain, pattern(3000, 5));
        ASSERT_TRUE(encipher(plain, name, key, lp, 1));
        const std::string stored = read_bytes(cipher);
        stdout_capture out;
        EXPECT_FALSE(decipher(cipher, back, name, other, lp, 1)) << name;
        EXPECT_EQ(out.text(), "Could not decipher file") << name;
        EXPECT_FALSE(file_exists(back)) << name;
        EXPECT_EQ(read_bytes(cipher), stored);
        // Chaining 1 and 0 bodies are not interchangeable: all after block 1 is garbled.
        if (decipher(cipher, back, name, key, lp, 0)) {
            EXPECT_NE(read_bytes(back), pattern(3000, 5)) << name;
        }
        std::filesystem::remove(back);
        std::filesystem::remove(cipher);
    }
}

TEST(block_body, refusals_before_anything_is_written)
{
    temp_dir dir;
    const auto key = test_key(16);
    const std::string plain = dir.file("r");
    write_bytes(plain, "text");
    {
        // h 25 with "Tolvas_l": 0, no message, nothing opened or made.
        stdout_capture out;
        EXPECT_FALSE(encipher(plain, "Tolvas_l", key, {25, 2, 4}, 1));
        EXPECT_FALSE(decipher(plain, dir.file("x"), "Tolvas_l", key, {25, 2, 4}, 1));
        EXPECT_EQ(out.text(), "");
    }
    {
        // A name that differs only in case is unknown.
        stdout_capture out;
        EXPECT_FALSE(encipher(plain, "tolvas_l", key, {512, 2, 4}, 1));
        EXPECT_FALSE(encipher(plain, "AES", key, {512, 1, 0}, 1));
        EXPECT_EQ(out.text(), "unknown algorithm! \n aborting (1)unknown algorithm! \n aborting (1)");
    }
    {
        stdout_capture out;
        EXPECT_FALSE(decipher(plain, dir.file("x"), "Tolvas_L", key, {512, 2, 4}, 1));
        EXPECT_EQ(out.text(), "unknown algorithm! \n aborting (4)");
    }
    {
        stdout_capture out;
        EXPECT_FALSE(encipher(dir.file("missing"), "Tolvas_l", key, {512, 2, 4}, 1));
        EXPECT_EQ(out.text(), "File does not exist!!\nAborting.");
    }
    EXPECT_EQ(folder_entries(dir), std::vector<std::string>{"r"});

    // Paths of 398 bytes are taken, 399 refused without a message.
    const std::string at_limit = path_of_length(dir, 398, 'a');
    ASSERT_EQ(at_limit.size(), 398u);
    write_bytes(at_limit, "x");
    EXPECT_TRUE(encipher(at_limit, "Csqdjv_3_7", key, {65, 2, 4}, 1));
    const std::string long_name = path_of_length(dir, 399, 'd');
    ASSERT_EQ(long_name.size(), 399u);
    write_bytes(long_name, "x");
    stdout_capture out;
    EXPECT_FALSE(encipher(long_name, "Csqdjv_3_7", key, {65, 2, 4}, 1));
    EXPECT_EQ(out.text(), "");
    EXPECT_FALSE(file_exists(long_name + "_c3"));
}

// The stream names go on to their own encipherers whatever h and the path are.
TEST(block_body, stream_names_are_handed_on)
{
    temp_dir dir;
    const auto key = test_key(64);
    const std::string long_name = path_of_length(dir, 450, 's'); // over 398, under 598
    write_bytes(long_name, pattern(2000, 1));
    EXPECT_TRUE(encipher_file(long_name, key.data(), 64, 4, 3, 480, 1, "F_cnt_1c", false));
    EXPECT_TRUE(file_exists(long_name + "_1c"));
    const std::string plain = dir.file("s");
    write_bytes(plain, pattern(2000, 2));
    for (const char* name : {"F_cnt_1d", "G_wrb_8y", "flight", "flightx"}) {
        const std::string suffix(algo_suffix(name).mb_str());
        EXPECT_TRUE(encipher_file(plain, key.data(), 64, 4, 3, 20, 1, name, false)) << name; // h below 26
        EXPECT_TRUE(file_exists(plain + suffix)) << name;
        const std::string back = dir.file("s.back");
        EXPECT_TRUE(decipher_file(0, plain + suffix, back, key.data(), 64, 4, 3, 20, 1, name, false)) << name;
        EXPECT_EQ(read_bytes(back), pattern(2000, 2)) << name;
        std::filesystem::remove(back);
    }
    struct row {
        const char* name;
        int h;
    } rows[] = {{"threefish", 128}, {"chimera", 512}};
    for (const row& r : rows) {
        const std::string suffix(algo_suffix(r.name).mb_str());
        ASSERT_TRUE(encipher_file(plain, key.data(), 64, 0, 0, r.h, 1, r.name, false)) << r.name;
        // decipher_file writes where it is told for every name.
        const std::string back = dir.file("told.txt");
        ASSERT_TRUE(decipher_file(0, plain + suffix, back, key.data(), 64, 0, 0, r.h, 1, r.name, false));
        EXPECT_EQ(read_bytes(back), pattern(2000, 2)) << r.name;
        std::filesystem::remove(back);
    }
}

TEST(block_body, truncated_and_absurd_bodies_are_refused_and_leave_old_files)
{
    temp_dir dir;
    const auto key = test_key(40);
    const lock_parameters lp = lock_parameters_of("Tolvas_lc");
    const std::string plain = dir.file("t"), cipher = plain + "_lc", out_file = dir.file("out");
    write_bytes(plain, pattern(5000, 4));
    ASSERT_TRUE(encipher(plain, "Tolvas_lc", key, lp, 1));
    const std::string body = read_bytes(cipher);
    write_bytes(out_file, "precious old contents");
    for (size_t cut : {size_t(0), size_t(100), size_t(960), size_t(961), body.size() - 960, body.size() - 1}) {
        write_bytes(dir.file("cut"), body.substr(0, cut));
        stdout_capture out;
        EXPECT_FALSE(decipher(dir.file("cut"), out_file, "Tolvas_lc", key, lp, 1)) << cut;
        EXPECT_EQ(out.text(), "Could not decipher file") << cut;
        EXPECT_EQ(read_bytes(out_file), "precious old contents");
    }
    // Bytes after the last block are never read; an offset past the end is refused.
    write_bytes(dir.file("long"), body + "trailing");
    EXPECT_TRUE(decipher(dir.file("long"), out_file, "Tolvas_lc", key, lp, 1));
    EXPECT_EQ(read_bytes(out_file), pattern(5000, 4));
    write_bytes(dir.file("off"), "header" + body);
    EXPECT_TRUE(decipher(dir.file("off"), dir.file("off.out"), "Tolvas_lc", key, lp, 1, 6));
    EXPECT_EQ(read_bytes(dir.file("off.out")), pattern(5000, 4));
    EXPECT_FALSE(decipher(dir.file("off"), dir.file("off2"), "Tolvas_lc", key, lp, 1, 1 << 30));
    EXPECT_FALSE(decipher(dir.file("off"), dir.file("off2"), "Tolvas_lc", key, lp, 1, -1));

    // A header that claims more than the body holds: made by hand under the real key.
    block_engine engine;
    ASSERT_TRUE(engine.init("Tolvas_lc", key.data(), 40, lp.p, lp.r, lp.h, true, false));
    std::string forged = std::string("si3:999999999999 ") + std::string(960 - 17, 'f');
    engine.encipher(reinterpret_cast<unsigned char*>(&forged[0]), 1);
    write_bytes(dir.file("forged"), forged);
    stdout_capture out;
    EXPECT_FALSE(decipher(dir.file("forged"), dir.file("forged.out"), "Tolvas_lc", key, lp, 1));
    EXPECT_EQ(out.text(), "Could not decipher file");
    EXPECT_FALSE(file_exists(dir.file("forged.out")));
    // Nothing temporary stays behind.
    for (const std::string& e : folder_entries(dir))
        EXPECT_EQ(e.find(".out."), std::string::npos) << e;
}

TEST(block_body, output_naming_the_input_is_refused)
{
    temp_dir dir;
    const auto key = test_key(16);
    const lock_parameters lp = lock_parameters_of("Tolvas_l");
    const std::string plain = dir.file("same");
    write_bytes(plain, "abc");
    ASSERT_TRUE(encipher(plain, "Tolvas_l", key, lp, 1));
    const std::string cipher = plain + "_l", stored = read_bytes(cipher);
    ASSERT_EQ(::symlink(cipher.c_str(), dir.file("link").c_str()), 0);
    stdout_capture out;
    EXPECT_FALSE(decipher(cipher, cipher, "Tolvas_l", key, lp, 1));
    EXPECT_FALSE(decipher(cipher, dir.file("link"), "Tolvas_l", key, lp, 1));
    EXPECT_EQ(out.text(), "The output would replace the input file!\nAborting."
                          "The output would replace the input file!\nAborting.");
    EXPECT_EQ(read_bytes(cipher), stored);
}

TEST(block_body, new_files_are_private)
{
    temp_dir dir;
    const auto key = test_key(16);
    const lock_parameters lp = lock_parameters_of("aes");
    const std::string plain = dir.file("m");
    write_bytes(plain, "mode");
    ASSERT_TRUE(encipher(plain, "aes", key, lp, 1));
    ASSERT_TRUE(decipher(plain + "_ae", dir.file("m.out"), "aes", key, lp, 1));
    struct stat st;
    ASSERT_EQ(::stat((plain + "_ae").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("m.out").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(block_body, fifo_is_refused_without_waiting)
{
    temp_dir dir;
    const auto key = test_key(16);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    stdout_capture out;
    EXPECT_FALSE(encipher(fifo, "Csqdjv_3_7", key, {65, 2, 4}, 1));
    EXPECT_FALSE(decipher(fifo, dir.file("o"), "Csqdjv_3_7", key, {65, 2, 4}, 1));
    EXPECT_FALSE(file_exists(fifo + "_c3"));
}
