// Stored cipher files decipher to their plaintext for good, and the keystream
// engines give their frozen bytes. QUORVANT_WRITE_GOLDEN=<tests/data folder>
// writes them once; never again after files exist that depend on them.
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/threefish_file.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {

// Checks present output against data kept in the test data folder. One test turns the engines'
// output into a map of label to hex and compares it with a text file; the other deciphers stored
// cipher files and compares them with the plaintext stored beside them. When the environment
// variable is set, both write their data and skip, so such a run compares nothing. The labels
// serve as text in the file and as lookup keys, so a changed label no longer finds its frozen
// line.
const char* const keystream_file = "golden/stream_keystream.txt";
const char* const sample_dir = "golden/stream";
// Goes into the stored cipher files alone; the keystream cases use a pattern key. With other text
// here the stored files would decipher to other bytes.
const std::string golden_key = "golden stream key: do not change";

const unsigned char* u(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Name, block length and r as the enciphering callers use them.
struct sample {
    const char* name;
    const char* suffix;
    int h;
    int r;
};
// The same row drives writing and reading. The suffix must be the one the writer appends, because
// the reader builds the stored path from it.
const sample samples[] = {
    {"F_cnt_1c", "_1c", 480, 3}, {"F_cnt_1d", "_1d", 480, 3}, {"G_wrb_8y", "_1b", 480, 3},
    {"flight", "_fl", 480, 1},   {"flightx", "_fx", 480, 1},  {"threefish", "_tf", 128, 0},
    {"chimera", "_ff", 512, 1},
};

// Gives 23 entries: five numbers times two lengths times two outputs, then two chimera blocks and
// one chimera IV block. The inputs are fixed patterns, so a changed value means a changed engine.
std::map<std::string, std::string> keystreams()
{
    std::map<std::string, std::string> out;
    const std::string key = pattern_bytes(37, 21);
    for (unsigned number : {9u, 10u, 11u, 15u, 16u}) {
        for (int h : {64, 480}) {
            stream_counter c{size_t(h)};
            const std::string start = pattern_bytes(size_t(h), uint32_t(h) + number);
            c.set(u(start), start.size());
            std::string ks(size_t(h), '\0');
            EXPECT_TRUE(cntmode_keystream(c, h, u(key), int(key.size()), 3, number,
                                          reinterpret_cast<unsigned char*>(&ks[0])));
            out["cntmode_keystream " + std::to_string(number) + " @" + std::to_string(h)] = to_hex(ks);
            std::string block(size_t(h), '\0');
            EXPECT_TRUE(cntmode_iv_block(iv_direction::forward, h, u(key), int(key.size()), 2, number, u(start),
                                         reinterpret_cast<unsigned char*>(&block[0])));
            out["cntmode_iv_block " + std::to_string(number) + " @" + std::to_string(h)] = to_hex(block);
        }
    }
    chimera_keyset keys;
    EXPECT_TRUE(chimera_keys(u(key), int(key.size()), keys));
    const std::string iv = pattern_bytes(512, 512);
    stream_counter c1, c2;
    EXPECT_TRUE(chimera_counters(u(iv), c1, c2));
    // The counters are not touched here: chimera_keystream moves them on itself, so the second
    // block depends on the first call having run.
    for (int j = 0; j < 2; ++j) {
        std::string ks(512, '\0');
        EXPECT_TRUE(chimera_keystream(*keys.k1.get(), keys.k2.data(), c1, c2, reinterpret_cast<unsigned char*>(&ks[0])));
        out["chimera_keystream block " + std::to_string(j)] = to_hex(ks);
    }
    std::string block(512, '\0');
    EXPECT_TRUE(chimera_iv_block(iv_direction::forward, 2, keys.k2.data(), u(iv), reinterpret_cast<unsigned char*>(&block[0])));
    out["chimera_iv_block"] = to_hex(block);
    return out;
}

// A file that cannot be opened gives an empty map, which the caller's size check then catches.
// Each line is cut at its first bar, so a label must not contain one.
std::map<std::string, std::string> load(const std::string& path)
{
    std::map<std::string, std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t bar = line.find(" | ");
        if (bar != std::string::npos)
            out[line.substr(0, bar)] = line.substr(bar + 3);
    }
    return out;
}

} // namespace

TEST(stream_golden, keystreams_are_frozen)
{
    const auto now = keystreams();
    if (const char* target = std::getenv("QUORVANT_WRITE_GOLDEN")) {
        std::ofstream out(std::string(target) + "/" + keystream_file);
        out << "# Frozen stream cipher engines: case | output hex. Inputs: key pattern(37, 21), counter or IV\n"
               "# pattern(h, h + number) (chimera: pattern(512, 512)), r 3, e 2. Never edit.\n";
        for (const auto& [name, hex] : now)
            out << name << " | " << hex << "\n";
        GTEST_SKIP() << "written";
    }
    const auto frozen = load(test_data(keystream_file));
    // Equal sizes, together with a lookup of each present label, leave no room for a stale line in
    // the file. A label that is absent makes at() throw, which fails the test.
    ASSERT_EQ(frozen.size(), now.size()) << "missing " << keystream_file;
    for (const auto& [name, hex] : now)
        EXPECT_EQ(hex, frozen.at(name)) << name;
}

TEST(stream_golden, stored_files_decipher)
{
    if (const char* target = std::getenv("QUORVANT_WRITE_GOLDEN")) {
        const std::string folder = std::string(target) + "/" + sample_dir;
        std::filesystem::create_directories(folder);
        // 2660 bytes leave a partial last block at each length: 260 bytes at 480, 100 at 128 and
        // 100 at 512.
        write_bytes(folder + "/sample.txt", pattern_bytes(5 * 512 + 100, 2026));
        // The plain writer runs only when the threaded one returns false, so a name needs just one
        // of them to accept it.
        for (const sample& s : samples)
            ASSERT_TRUE(encipher_file_cntmode_mt(folder + "/sample.txt", u(golden_key), int(golden_key.size()), s.r,
                                                 s.h, 2, s.name, false) ||
                        encipher_file_cntmode(folder + "/sample.txt", u(golden_key), int(golden_key.size()), s.r, s.h,
                                              2, s.name, false));
        GTEST_SKIP() << "written";
    }
    temp_dir dir;
    const std::string plain = read_bytes(test_data(std::string(sample_dir) + "/sample.txt"));
    ASSERT_EQ(plain.size(), 5u * 512 + 100);
    for (const sample& s : samples) {
        SCOPED_TRACE(s.name);
        const std::string stored = test_data(std::string(sample_dir) + "/sample.txt" + s.suffix);
        ASSERT_TRUE(file_exists(stored));
        // Deciphering works on a copy in the temporary folder, so the stored file is not the one
        // handed to the readers.
        const std::string copy = dir.file("sample.txt") + s.suffix;
        std::filesystem::copy_file(stored, copy, std::filesystem::copy_options::overwrite_existing);
        const stream_name c = {s.name, s.suffix, s.h};
        ASSERT_TRUE(decipher_by(c, copy, dir.file("mt"), golden_key, true, 2, s.r));
        ASSERT_TRUE(decipher_by(c, copy, dir.file("plain"), golden_key, false, 2, s.r));
        EXPECT_EQ(read_bytes(dir.file("mt")), plain);
        EXPECT_EQ(read_bytes(dir.file("plain")), plain);
    }
}
