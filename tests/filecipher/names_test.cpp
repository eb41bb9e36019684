// Output names, refusals and their messages, and what is left on disk.
#include "filecipher/modes/chimera.h"
#include "filecipher/modes/cntmode.h"
#include "filecipher/modes/threefish_file.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/test_util.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const std::string key = "a key of some bytes";
const unsigned char* k = reinterpret_cast<const unsigned char*>(key.data());
const int kl = int(key.size());

// A path of exactly total bytes inside dir ending in tail, through folders
// of at most 200 bytes each.
std::string path_of_length(const std::string& dir, size_t total, const std::string& tail)
{
    std::string p = dir;
    while (total - p.size() > 200 + tail.size() + 1) {
        p += "/" + std::string(150, 'd');
        std::filesystem::create_directory(p);
    }
    const size_t fill = total - p.size() - 1 - tail.size();
    return p + "/" + std::string(fill, 'f') + tail;
}

} // namespace

TEST(stream_names, enciphering_and_checked_reader_names)
{
    temp_dir dir;
    message_log log;
    write_bytes(dir.file("report.pdf"), "some report");
    ASSERT_TRUE(encipher_file_cntmode_mt(dir.file("report.pdf"), k, kl, 3, 480, 2, "F_cnt_1d", false));
    EXPECT_TRUE(file_exists(dir.file("report.pdf_1d")));
    const std::string body = read_bytes(dir.file("report.pdf_1d"));

    write_bytes(dir.file("notes.txt_1c"), body);
    ASSERT_TRUE(decipher_file_cntmode_checked(0, dir.file("notes.txt_1c"), k, kl, 3, 480, 2, "F_cnt_1d", false));
    EXPECT_EQ(read_bytes(dir.file("notes.txt")), "some report");
    write_bytes(dir.file("a.ciph"), body);
    ASSERT_TRUE(decipher_file_cntmode_checked(0, dir.file("a.ciph"), k, kl, 3, 480, 2, "F_cnt_1d", false));
    EXPECT_EQ(read_bytes(dir.file("a")), "some report");
    EXPECT_TRUE(log.lines().empty()) << log.all();

    write_bytes(dir.file("abc.dat"), body);
    ASSERT_TRUE(decipher_file_cntmode_checked(0, dir.file("abc.dat"), k, kl, 3, 480, 2, "F_cnt_1d", false));
    EXPECT_EQ(log.all(), "[T2:weird cipher extension!\n]");
    EXPECT_EQ(read_bytes(dir.file("abc.dat.")), "some report");

    log.clear();
    ASSERT_TRUE(decipher_file_cntmode(0, dir.file("abc.dat"), k, kl, 3, 480, 2, "F_cnt_1d", false));
    EXPECT_EQ(log.all(), "[T3:Warning!\nno reasonable file extension found\n cutting off last 3 chars in decipher]");
    EXPECT_EQ(read_bytes(dir.file("abc.")), "some report");

    // The plain reader names its output before it looks at the cipher name.
    log.clear();
    EXPECT_FALSE(decipher_file_cntmode(0, dir.file("abc.dat"), k, kl, 3, 480, 2, "F_cnt_9", false));
    EXPECT_EQ(log.all(), "[T3:Warning!\nno reasonable file extension found\n cutting off last 3 chars in decipher]"
                         "[N:unknown algorithm! \n aborting (2)]");
}

TEST(stream_names, threefish_and_chimera_names)
{
    temp_dir dir;
    message_log log;
    write_bytes(dir.file("x.pdf"), "threefish text");
    ASSERT_TRUE(encipher_file_cntmode(dir.file("x.pdf"), k, kl, 0, 128, 2, "threefish", false));
    std::filesystem::remove(dir.file("x.pdf"));
    ASSERT_TRUE(decipher_file_cntmode(0, dir.file("x.pdf_tf"), k, kl, 0, 128, 2, "threefish", false));
    EXPECT_EQ(read_bytes(dir.file("x.pdf")), "threefish text");
    std::filesystem::rename(dir.file("x.pdf_tf"), dir.file("y.ciph"));
    ASSERT_TRUE(threefish_decipher_file(0, dir.file("y.ciph"), k, kl, 0, 128, 2, "threefish", false));
    EXPECT_EQ(read_bytes(dir.file("y")), "threefish text");

    write_bytes(dir.file("report.pdf"), "chimera text");
    ASSERT_TRUE(encipher_file_cntmode(dir.file("report.pdf"), k, kl, 1, 512, 2, "chimera", false));
    const std::string body = read_bytes(dir.file("report.pdf_ff"));
    std::filesystem::remove(dir.file("report.pdf"));
    ASSERT_TRUE(decipher_tolvafishfish(0, dir.file("report.pdf_ff"), k, kl, 1, 512, 2, "chimera", false));
    EXPECT_EQ(read_bytes(dir.file("report.pdf")), "chimera text");
    std::filesystem::remove(dir.file("report.pdf"));
    write_bytes(dir.file("report.pdf.ciph"), body);
    ASSERT_TRUE(decipher_tolvafishfish(0, dir.file("report.pdf.ciph"), k, kl, 1, 512, 2, "chimera", false));
    EXPECT_EQ(read_bytes(dir.file("report.pdf")), "chimera text");
    EXPECT_TRUE(log.lines().empty()) << log.all();

    // A name without a known ending: refused, nothing written.
    std::filesystem::remove(dir.file("report.pdf"));
    write_bytes(dir.file("report.pdf"), body);
    const auto before = folder_entries(dir.path());
    EXPECT_FALSE(decipher_tolvafishfish(0, dir.file("report.pdf"), k, kl, 1, 512, 2, "chimera", false));
    EXPECT_FALSE(threefish_decipher_file(0, dir.file("report.pdf"), k, kl, 0, 128, 2, "threefish", false));
    EXPECT_EQ(log.all(), "[N:unknown filename marker! \n aborting (2)][N:unknown filename marker! \n aborting (2)]");
    EXPECT_EQ(folder_entries(dir.path()), before);
    EXPECT_EQ(read_bytes(dir.file("report.pdf")), body);
}

TEST(stream_names, refusals_before_any_file_is_touched)
{
    temp_dir dir;
    message_log log;
    const std::string none = dir.file("missing");
    struct refusal {
        std::function<bool()> call;
        std::string messages;
    };
    const std::vector<refusal> cases = {
        {[&] { return encipher_tolvafishfish(none, k, kl, 1, 480, 2, "chimera", false); },
         "[T10:blocklength error  in tolvafish call]"},
        {[&] { return decipher_tolvafishfish(0, none, k, kl, 1, 480, 2, "chimera", false); },
         "[T10:blocklength error  in tolvafish call]"},
        {[&] { return encipher_tolvafishfish(none, k, kl, 1, 512, 2, "Chimera", false); },
         "[T10:error 1 in tolvafish call]"},
        {[&] { return decipher_tolvafishfish(0, none, k, kl, 1, 512, 2, "threefish", false); },
         "[T10:error 1 in tolvafish call]"},
        {[&] { return threefish_encipher_file(none, k, kl, 0, 512, 2, "threefish", false); },
         "[T10:blocklength error  in threefish call]"},
        {[&] { return threefish_decipher_file(0, none, k, kl, 0, 64, 2, "threefish", false); },
         "[T10:blocklength error  in threefish call]"},
        {[&] { return threefish_encipher_file(none, k, kl, 0, 128, 2, "chimera", false); },
         "[T10:error 1 in threefish call]"},
        {[&] { return encipher_file_cntmode_mt(none, k, kl, 3, 480, 2, "F_cnt_1c", false); },
         "[T2:File does not exist!!\nAborting.]"},
        {[&] { return encipher_file_cntmode(none, k, kl, 3, 480, 2, "flight", false); },
         "[T2:File does not exist!!\nAborting.]"},
        {[&] { return decipher_file_cntmode_mt(0, none, dir.file("o"), k, kl, 3, 480, 2, "F_cnt_1c", false); },
         "[T2:Cipherfile does not exist!!\nAborting.]"},
        {[&] { return decipher_file_cntmode_checked(0, none, k, kl, 3, 480, 2, "F_cnt_1c", false); },
         "[T2:Cipherfile does not exist!!\nAborting.]"},
        {[&] { return decipher_file_cntmode(0, none, k, kl, 3, 0, 2, "flight", false); }, ""},
        {[&] { return encipher_file_cntmode_mt(none, k, kl, 3, 0, 2, "F_cnt_1c", false); }, ""},
        {[&] { return encipher_file_cntmode_mt(none, k, kl, 3, 481, 2, "F_cnt_1c", false); }, ""},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        log.clear();
        EXPECT_FALSE(cases[i].call()) << i;
        EXPECT_EQ(log.all(), cases[i].messages) << i;
        EXPECT_TRUE(folder_entries(dir.path()).empty()) << i;
    }

    // Unknown counter-mode names: the input is there, no output appears.
    write_bytes(dir.file("in"), "x");
    log.clear();
    EXPECT_FALSE(encipher_file_cntmode_mt(dir.file("in"), k, kl, 3, 480, 2, "F_cnt_1e", false));
    EXPECT_FALSE(encipher_file_cntmode(dir.file("in"), k, kl, 3, 480, 2, "aes", false));
    EXPECT_FALSE(decipher_file_cntmode_mt(0, dir.file("in"), dir.file("o"), k, kl, 3, 480, 2, "threefish", false));
    EXPECT_EQ(log.all(), "[N:unknown algorithm! \n aborting (0)][N:unknown algorithm! \n aborting (0)]"
                         "[N:unknown algorithm! \n aborting (2)]");
    EXPECT_EQ(folder_entries(dir.path()), std::vector<std::string>{"in"});
}

TEST(stream_names, path_limits)
{
    temp_dir dir;
    message_log log;
    struct limit_case {
        size_t length;
        bool threaded_ok, plain_ok, chimera_enc_ok, chimera_dec_ok;
    };
    const limit_case cases[] = {
        {398, true, true, true, true},
        {399, true, false, false, true},
        {401, true, false, false, true},
        {402, true, false, false, false},
        {598, true, false, false, false},
        {599, false, false, false, false},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.length);
        log.clear();
        // The enciphered name is 3 bytes longer: the limit is on the input.
        const std::string in = path_of_length(dir.path(), c.length, ".p");
        ASSERT_EQ(in.size(), c.length);
        write_bytes(in, "limits");
        EXPECT_EQ(encipher_file_cntmode_mt(in, k, kl, 3, 480, 2, "G_wrb_8y", false), c.threaded_ok);
        EXPECT_EQ(encipher_file_cntmode(in, k, kl, 3, 480, 2, "G_wrb_8y", false), c.plain_ok);
        EXPECT_EQ(threefish_encipher_file(in, k, kl, 0, 128, 2, "threefish", false), c.plain_ok);
        EXPECT_EQ(encipher_tolvafishfish(in, k, kl, 1, 512, 2, "chimera", false), c.chimera_enc_ok);

        const std::string cipher = path_of_length(dir.path(), c.length, ".p_ff");
        write_bytes(dir.file("short"), "limits");
        ASSERT_TRUE(encipher_tolvafishfish(dir.file("short"), k, kl, 1, 512, 2, "chimera", false));
        std::filesystem::copy_file(dir.file("short_ff"), cipher, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(decipher_tolvafishfish(0, cipher, k, kl, 1, 512, 2, "chimera", false), c.chimera_dec_ok);
        EXPECT_EQ(decipher_file_cntmode_checked(0, cipher, k, kl, 3, 480, 2, "G_wrb_8y", false), c.threaded_ok);
        std::filesystem::remove(cipher.substr(0, cipher.size() - 3) + ".");
        std::filesystem::remove(cipher.substr(0, cipher.size() - 3));
        // Refusals by length are silent; "_ff" is no ending the checked reader knows.
        for (const auto& line : log.lines())
            EXPECT_EQ(line, "T2:weird cipher extension!\n");
    }
}

TEST(stream_names, short_bodies_leave_nothing)
{
    temp_dir dir;
    message_log log;
    for (const stream_name& c : all_stream_names()) {
        SCOPED_TRACE(c.name);
        // h - 1 bytes after the offset: no IV. An existing output stays.
        write_bytes(dir.file("x"), "keep me");
        write_bytes(dir.file("x") + c.suffix, std::string(10, 'h') + std::string(size_t(c.h) - 1, 'c'));
        const auto before = folder_entries(dir.path());
        log.clear();
        EXPECT_FALSE(decipher_by(c, dir.file("x") + c.suffix, dir.file("x"), key, true, 2, 3, 10));
        EXPECT_FALSE(decipher_by(c, dir.file("x") + c.suffix, dir.file("x"), key, false, 2, 3, 10));
        EXPECT_EQ(log.all(), "[T5:Error, couldn't get IV][T5:Error, couldn't get IV]");
        EXPECT_EQ(read_bytes(dir.file("x")), "keep me");
        EXPECT_EQ(folder_entries(dir.path()), before);
        // An offset beyond the end reads no IV either.
        log.clear();
        EXPECT_FALSE(decipher_by(c, dir.file("x") + c.suffix, dir.file("y"), key, false, 2, 3, 100000));
        EXPECT_EQ(log.all(), "[T5:Error, couldn't get IV]");
        std::filesystem::remove(dir.file("x") + c.suffix);
    }
}

TEST(stream_names, output_never_the_input_and_no_fifo)
{
    temp_dir dir;
    message_log log;
    const stream_name c = {"F_cnt_1c", "_1c", 480};
    write_bytes(dir.file("p"), pattern_bytes(3000, 1));
    ASSERT_TRUE(encipher_by(c, dir.file("p"), key, true));
    const std::string body = read_bytes(dir.file("p_1c"));
    EXPECT_FALSE(decipher_by(c, dir.file("p_1c"), dir.file("p_1c"), key, true));
    EXPECT_FALSE(decipher_by(c, dir.file("p_1c"), dir.path() + "/./p_1c", key, false));
    std::filesystem::create_hard_link(dir.file("p_1c"), dir.file("link"));
    EXPECT_FALSE(decipher_by(c, dir.file("p_1c"), dir.file("link"), key, true));
    EXPECT_EQ(read_bytes(dir.file("p_1c")), body);
    EXPECT_EQ(log.all(), "[T5:The output would replace the input file!\nAborting.]"
                         "[T5:The output would replace the input file!\nAborting.]"
                         "[T5:The output would replace the input file!\nAborting.]");
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"link", "p", "p_1c"}));

    // A FIFO in the input's place is refused at once, not read.
    ASSERT_EQ(mkfifo(dir.file("q_1c").c_str(), 0600), 0);
    log.clear();
    EXPECT_FALSE(decipher_by(c, dir.file("q_1c"), dir.file("q"), key, true));
    EXPECT_FALSE(encipher_by(c, dir.file("q_1c"), key, false));
    EXPECT_EQ(log.all(), "[T2:Cipherfile does not exist!!\nAborting.][T2:File does not exist!!\nAborting.]");
    EXPECT_FALSE(file_exists(dir.file("q")));
}

TEST(stream_names, ciph_endings_for_every_name)
{
    temp_dir dir;
    message_log log;
    for (const stream_name& c : all_stream_names()) {
        if (c.h == 480)
            continue;
        SCOPED_TRACE(c.name);
        const std::string plain = pattern_bytes(1000, 3);
        write_bytes(dir.file("g"), plain);
        ASSERT_TRUE(encipher_by(c, dir.file("g"), key, false));
        std::filesystem::rename(dir.file("g") + c.suffix, dir.file("g.ciph"));
        ASSERT_TRUE(decipher_by(c, dir.file("g.ciph"), dir.file("g.out"), key, false));
        EXPECT_EQ(read_bytes(dir.file("g.out")), plain);
    }
    EXPECT_TRUE(log.lines().empty()) << log.all();
}
