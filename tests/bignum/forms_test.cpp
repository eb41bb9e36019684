// Text and file forms: hexadecimal, decimal, byte strings and lonufil, with
// the refusals that must leave the value alone.
#include "bignum/longnumber.h"
#include "gmp_ref.h"
#include "tests/support/test_util.h"

#include <chrono>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(forms, hex_round_trips_against_gmp)
{
    operand_source src(0x4e7);
    for (int i = 0; i < 300; ++i) {
        const mpz_class v = i == 0 ? mpz_class(0) : src.bits(src.size());
        longnumber x(8);
        ASSERT_TRUE(x.from_hex(v.get_str(16)));
        EXPECT_EQ(x.capacity, x.len + 4) << "room for four more bytes";
        ASSERT_EQ(to_mpz(x), v);
        wxString hex;
        ASSERT_TRUE(x.to_hex(hex, 0));
        std::string want = v.get_str(16);
        if (want.size() % 2 && v != 0)
            want = "0" + want;
        ASSERT_EQ(hex.ToStdString(), want);
        wxString decimal;
        x.to_decimal(decimal);
        ASSERT_EQ(decimal.ToStdString(), v.get_str(10));
    }
}

TEST(forms, from_hex_reads_like_the_text_says)
{
    struct {
        const char* text;
        const char* value; // hex of the value read
    } table[] = {
        {"abc", "abc"},               // odd count: a leading 0
        {"0x1F", "1f"},               // 'x' is no hex digit: "01f"
        {"DE AD-be:ef", "deadbeef"},  // upper and lower case, separators skipped
        {"0000ff", "ff"},             // leading zeros do not count
        {"g7zz", "7"},
        {"000", "0"},
    };
    for (const auto& t : table) {
        longnumber x(8);
        ASSERT_TRUE(x.from_hex(t.text)) << t.text;
        EXPECT_EQ(to_mpz(x), mpz_class(t.value, 16)) << t.text;
    }
}

TEST(forms, to_hex_least_first_and_zero)
{
    longnumber x(8);
    x.from_hex("0102a0");
    wxString out;
    x.to_hex(out, 1);
    EXPECT_EQ(out, "a00201");
    longnumber zero(3);
    zero.to_hex(out, 0);
    EXPECT_EQ(out, "0");
}

TEST(forms, refusals_leave_the_value_and_say_why)
{
    longnumber x(8);
    x.setint(0x4242);
    struct {
        const char* text;
        const char* message;
    } bad[] = {{"", "empty string"}, {"xyz-+ ", "no hex in string"}};
    for (const auto& b : bad) {
        stdout_capture out;
        EXPECT_FALSE(x.from_hex(b.text));
        EXPECT_EQ(out.text(), b.message);
        EXPECT_EQ(to_mpz(x), 0x4242);
    }
    longnumber big(16384);
    big.fill(1);
    wxString text = "keep";
    {
        stdout_capture out;
        EXPECT_FALSE(big.to_hex(text, 0));
        EXPECT_EQ(out.text(), "number too large\nfor wxString");
    }
    EXPECT_EQ(text, "keep");
    big.resize(16383, 0);
    EXPECT_TRUE(big.to_hex(text, 0));
    EXPECT_EQ(text.length(), 2u * 16383);
    longnumber r(8);
    r.setint(5);
    {
        stdout_capture out;
        EXPECT_FALSE(r.makeroom(-4));
        EXPECT_FALSE(r.from_bytes(nullptr, -2));
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(to_mpz(r), 5);
}

TEST(forms, text_and_chars)
{
    longnumber x(8);
    EXPECT_EQ(x.from_text(wxString::FromUTF8("Aé")), 1);
    EXPECT_EQ(x.capacity, 3u);
    EXPECT_EQ(x.digits[0], 'A');
    EXPECT_EQ(x.digits[1], 0xc3);
    EXPECT_EQ(x.digits[2], 0xa9);
    wxString back;
    {
        stdout_capture out;
        EXPECT_EQ(x.to_text(back, 1), 1);
        EXPECT_EQ(out.text(), "Aé");
    }
    EXPECT_EQ(back, wxString::FromUTF8("Aé"));
    EXPECT_EQ(x.capacity, x.len + 4);
    EXPECT_EQ(x.from_text(""), 0);
    EXPECT_EQ(x.len, 0u);
    // Under C.UTF-8 no character above 127 has a single-byte form.
    x.from_chars(wxString::FromUTF8("a€b"));
    EXPECT_EQ(x.capacity, 3u);
    EXPECT_EQ(x.digits[0], 'a');
    EXPECT_EQ(x.digits[1], '?');
    EXPECT_EQ(x.digits[2], 'b');
    // to_text stops at the first zero byte.
    longnumber y(8);
    y.digits[0] = 'h';
    y.digits[1] = 'i';
    y.digits[3] = 'x';
    y.setsize(1);
    y.to_text(back, 0);
    EXPECT_EQ(back, "hi");
}

TEST(forms, lonufil_holds_the_bytes_then_four_zeros)
{
    temp_dir dir;
    const std::string path = dir.file("n.lonu");
    longnumber x(40);
    x.from_hex("0a0b0c");
    ASSERT_EQ(x.save_lonufil(path), 1);
    EXPECT_EQ(read_bytes(path), std::string("\x0c\x0b\x0a\0\0\0\0", 7));
    longnumber y(8);
    ASSERT_EQ(y.load_lonufil(path), 1);
    EXPECT_EQ(y.compare(x), 0);
    EXPECT_EQ(y.capacity, y.len + 4);
    EXPECT_EQ(run_command("ls -A '" + dir.path() + "'"), "n.lonu\n") << "no temporary file stays behind";
    longnumber zero(8);
    ASSERT_EQ(zero.save_lonufil(path), 1);
    EXPECT_EQ(read_bytes(path), std::string(4, '\0'));
    operand_source src(0xf11e);
    for (int i = 0; i < 40; ++i) {
        const mpz_class v = src.bits(src.size(60000 * 8 - 64));
        longnumber a = from_mpz(v, 9);
        ASSERT_EQ(a.save_lonufil(path), 1);
        longnumber b(8);
        ASSERT_EQ(b.load_lonufil(path), 1);
        ASSERT_EQ(to_mpz(b), v);
    }
    // Exactly 60,000 bytes still load.
    write_bytes(path, std::string(59996, '\x01') + std::string(4, '\0'));
    EXPECT_EQ(y.load_lonufil(path), 1);
    EXPECT_EQ(y.len, 59996u);
}

// A save killed after it made its temporary leaves "<file>.~quorvant<d>"
// behind, with the number in it and held by no running writer: the next save
// of that file removes it, and only it.
TEST(forms, lonufil_leftover_of_a_killed_save_goes_at_the_next_save)
{
    temp_dir dir;
    const std::string path = dir.file("n.lonu");
    // What the killed save left, as it was left: unheld, with its bytes.
    const std::string left = dir.file("n.lonu.~quorvant0");
    write_bytes(left, std::string("\xe7\xc7\x5e\0\0\0\0", 7));
    const char* const others[] = {"n.lonu.k1LLe", "n.lonu.k1-Led", "m.lonu.k1LLed", "n.lonu.k1LLed7",
                                  "n.lonu.k1LLed", "n.lonu.~quorvant8", "m.lonu.~quorvant0"};
    for (const char* name : others)
        write_bytes(dir.file(name), "keep");
    longnumber x(8);
    x.setint(0x777);
    ASSERT_EQ(x.save_lonufil(path), 1);
    std::set<std::string> expected(std::begin(others), std::end(others));
    expected.insert("n.lonu");
    EXPECT_EQ(folder_names(dir.path()), expected);
    longnumber back(8);
    ASSERT_EQ(back.load_lonufil(path), 1);
    EXPECT_EQ(back.compare(x), 0);
}

// Every refusal names its cause and leaves the value alone: what is not a
// regular file (without blocking on a FIFO or reading a device), what is too
// long, and what is not in the form (empty, or cut anywhere in its zero tail).
TEST(forms, lonufil_refusals_change_nothing)
{
    temp_dir dir;
    longnumber x(8);
    x.setint(0x777);
    const auto put = [&](const std::string& name, const std::string& bytes) {
        write_bytes(dir.file(name), bytes);
        return dir.file(name);
    };
    const std::string big = put("big", std::string(60001, '\x05'));
    const std::string missing = dir.file("missing");
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string to_zero = dir.file("to_zero");
    ASSERT_EQ(symlink("/dev/zero", to_zero.c_str()), 0);
    const std::string not_regular = "lonufil \n not a regular file\n for: ";
    const std::string not_formed = "lonufil \n not a number file (empty or cut)\n for: ";
    struct {
        std::string path;
        std::string message;
    } table[] = {
        {big, "Error loading Longnumber from File\n number too long(>60 kbyte)!"},
        {missing, "lonufil \n not opened for reading error\n for: " + missing},
        {dir.path(), not_regular + dir.path()},
        {fifo, not_regular + fifo},
        {"/dev/zero", not_regular + "/dev/zero"},
        {to_zero, not_regular + to_zero},
        {put("empty", ""), not_formed + dir.file("empty")},
        {put("zeros3", std::string(3, '\0')), not_formed + dir.file("zeros3")},
        {put("cut1", std::string("\x0c\x0b\x0a\0\0\0", 6)), not_formed + dir.file("cut1")},
        {put("cut4", "\x0c\x0b\x0a"), not_formed + dir.file("cut4")},
        {put("inside", std::string("\x0c\x0b\x0a\0\0\0\0\0", 8)), not_formed + dir.file("inside")},
        {put("tail", std::string("\x0c\x0b\x0a\0\0\0\0\x01", 8)), not_formed + dir.file("tail")},
    };
    for (const auto& t : table) {
        stdout_capture out;
        auto load = std::async(std::launch::async, [&] { return x.load_lonufil(t.path); });
        const bool blocked = load.wait_for(std::chrono::seconds(10)) != std::future_status::ready;
        if (blocked) {
            // Give the blocked reader a writer that goes away, so the test ends.
            const int w = open(t.path.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0)
                close(w);
        }
        const int loaded = load.get();
        const std::string printed = out.text();
        EXPECT_FALSE(blocked) << t.path;
        EXPECT_EQ(loaded, 0) << t.path;
        EXPECT_EQ(printed, t.message);
        EXPECT_EQ(to_mpz(x), 0x777) << t.path;
    }
    const std::string nowhere = dir.file("no/such/folder/n");
    stdout_capture out;
    EXPECT_EQ(x.save_lonufil(nowhere), 0);
    EXPECT_EQ(out.text(), "lonufil \n not opened for writing error\n for: " + nowhere);
}
