#include "core/text_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// A stream over the bytes (NULs included); bytes must outlive it.
file_ptr stream_of(std::string& bytes)
{
    static char none = 0;
    return file_ptr(bytes.empty() ? fmemopen(&none, 1, "r") : fmemopen(&bytes[0], bytes.size(), "r"));
}

// The stream of an empty input: fmemopen needs a byte, so it is read past.
void to_end_if_empty(const std::string& bytes, std::FILE* f)
{
    if (bytes.empty())
        std::fgetc(f);
}

// Longer than any width read: a value that stays so was not stored.
const std::string unread(100, '?');

size_t stored_of(const std::string& x, const std::string& y)
{
    return size_t(x != unread) + size_t(y != unread);
}

std::string nul_in(const char* a, const char* b)
{
    return std::string(a) + '\0' + b;
}

} // namespace

// The stdio reader is the reference the key lists, the MAC, signature, key
// export and salt files were written against: every pattern must consume the
// same bytes and give the same values, on a stream and on bytes in memory.
TEST(text_scan, fields_read_as_the_stdio_reader)
{
    struct scan_case {
        const char* pattern;
        std::string input;
    } cases[] = {
        {" id: %8s Name: %8s \n", "id: alice  Name: Alice  \nid: bob"},
        {" id: %8s Name: %8s \n", "\n\n id:alice Name:Alice"},
        {" id: %8s Name: %8s \n", "id: abcdefgh Name: x"},           // at the width
        {" id: %8s Name: %8s \n", "id: abcdefghi Name: x"},          // one past: split
        {" id: %8s Name: %8s \n", "id: alice  Nam"},                 // keyword cut by the end
        {" id: %8s Name: %8s \n", "id: alice  Name:"},               // value missing at the end
        {" id: %8s Name: %8s \n", "id: alice  Name: Alice"},         // no line end at the end
        {" id: %8s Name: %8s \n", "id: alice\r\nName: Alice\r\n\r\nid: b"},
        {" id: %8s Name: %8s \n", "id:\t\v\falice\fName:\vAlice"},
        {" id: %8s Name: %8s \n", "ident: alice"},
        {" id: %8s Name: %8s \n", ""},
        {" id: %8s Name: %8s \n", " \n\t "},
        {" id: %8s Name: %8s \n", nul_in("id: al", "ice Name: x")},
        {" id: %8s Name: %8s \n", nul_in("id: alice Name: x", "")},
        {" id: %5s Name: %*s \n", "id: k  Name: a-very-long-name-past-any-width  \nid: m"},
        {" id: %5s Name: %*s \n", "id: k  Name: "},
        {"ID_of_key: %6s ", "ID_of_key: k1 \nName_of_Keyholder: x"},
        {"ID_of_key: %6s ", "  ID_of_key: k1"},                       // no blank to skip before it
        {"ID_of_key: %6s ", "ID_of_keyholder: k1"},
        {" MAC: %10s", "MAC: 0123456789abcdef \nh_algo: x"},
        {" salt:%4s", " salt:0a0b \n stretchfactor: 3 \n"},
        {" salt:%4s", " salt:0a0b0c \n"},
        {"Domnam: %6s ", "Domnam: curve1\n r: 1f"},
        {" d: %4s", "\n d: 1234"},
        {" d: %4s", "\n d: 12\xff\xfe"},
    };
    for (scan_case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on \"" + c.input + "\"");
        char a[64] = {}, b[64] = {};
        file_ptr reference = stream_of(c.input);
        to_end_if_empty(c.input, reference.get());
        const int r = std::fscanf(reference.get(), c.pattern, a, b);
        const size_t stored = r == EOF ? 0 : size_t(r);
        const long at = std::ftell(reference.get());

        std::string x = unread, y = unread;
        std::string* const values[] = {&x, &y};
        file_ptr f = stream_of(c.input);
        to_end_if_empty(c.input, f.get());
        const size_t got = text_scan(f.get()).fields(c.pattern, values, 2);
        EXPECT_EQ(stored_of(x, y), stored);
        if (!std::strstr(c.pattern, "%*")) {
            EXPECT_EQ(got, stored);
        }
        EXPECT_EQ(std::ftell(f.get()), at);
        EXPECT_EQ(bool(std::feof(f.get())), bool(std::feof(reference.get())));

        std::string mx = unread, my = unread;
        std::string* const memory_values[] = {&mx, &my};
        text_scan memory(c.input);
        EXPECT_EQ(memory.fields(c.pattern, memory_values, 2), got);
        EXPECT_EQ(long(memory.position()), c.input.empty() ? at - 1 : at);
        EXPECT_EQ(mx, x);
        EXPECT_EQ(my, y);

        if (stored >= 1) {
            EXPECT_EQ(before_nul(x), a);
        }
        if (stored >= 2) {
            EXPECT_EQ(before_nul(y), b);
        }
    }
}

TEST(text_scan, fields_never_read_an_unbounded_value)
{
    for (const char* pattern : {"%s", " id: %s", "%0s", "%8"}) {
        SCOPED_TRACE(pattern);
        const std::string input = "id: value";
        std::string v = "kept";
        std::string* const values[] = {&v};
        text_scan scan(input);
        EXPECT_EQ(scan.fields(pattern, values, 1), 0u);
        EXPECT_EQ(v, "kept");
    }
    // A skipped field counts as read: it tells a whole name-list line.
    const std::string line = "id: k Name: anything-at-all \n";
    std::string id;
    std::string* const one[] = {&id};
    EXPECT_EQ(text_scan(line).fields(" id: %5s Name: %*s \n", one, 1), 2u);
    EXPECT_EQ(text_scan(line).fields(" id: %5s Nome: %*s \n", one, 1), 1u);
    // More fields than values: the one without a place is not read.
    const std::string input = "a b";
    std::string v;
    std::string* const values[] = {&v};
    text_scan scan(input);
    EXPECT_EQ(scan.fields("%4s %4s", values, 1), 1u);
    EXPECT_EQ(v, "a");
}

TEST(text_scan, token_refuses_what_passes_its_limit)
{
    const text_scan::token_read value = text_scan::token_read::value, absent = text_scan::token_read::absent,
                                too_long = text_scan::token_read::too_long;
    struct token_case {
        std::string input;
        size_t limit;
        text_scan::token_read result;
        std::string token;
        std::string rest; // the next token after it, read with a wide limit
    } cases[] = {
        {"abc def", 3, value, "abc", "def"},
        {"  \n\tabc", 3, value, "abc", ""},
        {"abcd ef", 3, too_long, "", "d"},
        {"abcdefghij", 9, too_long, "", "j"},
        {"", 3, absent, "", ""},
        {" \r\n\t\v\f ", 3, absent, "", ""},
        {"abc\r\nxyz", 3, value, "abc", "xyz"},
        {"abc", 3, value, "abc", ""},       // no line end at the end
        {nul_in("a", "b"), 3, value, nul_in("a", "b"), ""},
        {nul_in("ab", "cd"), 3, too_long, "", "cd"},
        {"\xc3\xa9t\xc3\xa9", 5, value, "\xc3\xa9t\xc3\xa9", ""},
        {"\xc3\xa9t\xc3\xa9", 4, too_long, "", "\xa9"},
    };
    for (token_case& c : cases) {
        SCOPED_TRACE("\"" + c.input + "\"");
        file_ptr f = stream_of(c.input);
        to_end_if_empty(c.input, f.get());
        text_scan on_stream(f.get()), in_memory(c.input);
        for (text_scan* scan : {&on_stream, &in_memory}) {
            std::string out = "old", rest;
            EXPECT_EQ(scan->token(out, c.limit), c.result);
            EXPECT_EQ(out, c.token);
            scan->token(rest, 100);
            EXPECT_EQ(rest, c.rest);
        }
    }
}

TEST(text_scan, token_cut_leaves_the_rest_as_the_next_token)
{
    std::string input = "  abcdef\ngh";
    file_ptr f = stream_of(input);
    text_scan on_stream(f.get()), in_memory(input);
    for (text_scan* scan : {&on_stream, &in_memory}) {
        std::string out;
        ASSERT_TRUE(scan->token_cut(out, 4));
        EXPECT_EQ(out, "abcd");
        ASSERT_TRUE(scan->token_cut(out, 4));
        EXPECT_EQ(out, "ef");
        ASSERT_TRUE(scan->token_cut(out, 4));
        EXPECT_EQ(out, "gh");
        EXPECT_FALSE(scan->token_cut(out, 4));
        EXPECT_EQ(out, "gh"); // unchanged at the end
        EXPECT_TRUE(scan->at_end());
        EXPECT_EQ(scan->position(), input.size());
    }
}

TEST(text_scan, integer_reads_as_percent_i_within_int)
{
    const text_scan::number_read value = text_scan::number_read::value,
                                 absent = text_scan::number_read::absent,
                                 too_large = text_scan::number_read::too_large;
    struct number_case {
        std::string input;
        text_scan::number_read result;
        int number;
        size_t memory_at, stream_at; // bytes read
        bool as_stdio;               // the stdio "%i" reads the same value and bytes
    } cases[] = {
        {"5", value, 5, 1, 1, true},
        {"  \n 42 rest", value, 42, 6, 6, true},
        {"-17", value, -17, 3, 3, true},
        {"+8", value, 8, 2, 2, true},
        {"0x1F", value, 31, 4, 4, true},
        {"0X10", value, 16, 4, 4, true},
        {"010", value, 8, 3, 3, true},
        {"08", value, 0, 1, 1, true},
        {"012a", value, 10, 3, 3, true},
        {"1e5", value, 1, 1, 1, true},
        {"12\r\n", value, 12, 2, 2, true},
        {"2147483647", value, 2147483647, 10, 10, true},
        {"0x7fffffff", value, 2147483647, 10, 10, true},
        {"-2147483647", value, -2147483647, 11, 11, true},
        // "0x" before no hex digit: the zero is the number; in memory the x
        // stays unread, a stream has read it (one byte of pushback), as stdio.
        {"0x", value, 0, 1, 2, false},
        {"0xg", value, 0, 1, 2, false},
        {nul_in("0x", "1"), value, 0, 1, 2, false},
        // Past int: refused, where stdio stores the value cut to 32 bits.
        {"2147483648", too_large, 0, 0, 10, false},
        {"4294967297", too_large, 0, 0, 10, false},
        {"0x80000000", too_large, 0, 0, 10, false},
        {"020000000000", too_large, 0, 0, 12, false},
        {"-2147483648", too_large, 0, 0, 11, false},
        {"99999999999999999999999", too_large, 0, 0, 23, false},
        // No digit.
        {"", absent, 0, 0, 0, false},
        {" \n ", absent, 0, 3, 3, false},
        {"abc", absent, 0, 0, 0, false},
        {"-", absent, 0, 0, 1, false},
        {"+x", absent, 0, 0, 1, false},
        {nul_in("", "1"), absent, 0, 0, 0, false},
    };
    for (number_case& c : cases) {
        SCOPED_TRACE("\"" + c.input + "\"");
        int number = -777;
        text_scan memory(c.input);
        EXPECT_EQ(memory.integer(number), c.result);
        EXPECT_EQ(memory.position(), c.memory_at);
        EXPECT_EQ(number, c.result == value ? c.number : -777);

        number = -777;
        file_ptr f = stream_of(c.input);
        to_end_if_empty(c.input, f.get());
        text_scan scan(f.get());
        EXPECT_EQ(scan.integer(number), c.result);
        EXPECT_EQ(number, c.result == value ? c.number : -777);
        if (!c.input.empty()) {
            EXPECT_EQ(std::ftell(f.get()), long(c.stream_at));
        }

        if (c.as_stdio) {
            int stdio = -1, consumed = -1;
            ASSERT_EQ(std::sscanf(c.input.c_str(), "%i%n", &stdio, &consumed), 1);
            EXPECT_EQ(stdio, c.number);
            EXPECT_EQ(size_t(consumed), c.memory_at);
        }
    }
}

TEST(text_scan, literals_and_looking_ahead)
{
    const std::string input = "ID: x  \n MODUL: 0a";
    text_scan scan(input);
    EXPECT_TRUE(scan.ahead("ID:"));
    EXPECT_FALSE(scan.literal("IX"));
    EXPECT_EQ(scan.position(), 1u); // the byte that did not match is left unread
    EXPECT_TRUE(scan.literal("D: x"));
    EXPECT_TRUE(scan.line_end_ahead());
    EXPECT_FALSE(scan.ahead("MODUL:"));
    scan.skip_space();
    EXPECT_FALSE(scan.line_end_ahead());
    EXPECT_TRUE(scan.ahead("MODUL:"));
    EXPECT_FALSE(scan.ahead("MODUL: 0a0")); // longer than what is left
    EXPECT_TRUE(scan.literal("MODUL: 0a"));
    EXPECT_TRUE(scan.at_end());
    EXPECT_FALSE(scan.literal(" x"));
    const std::string tight = "a:b";
    text_scan no_blank(tight);
    EXPECT_TRUE(no_blank.literal("a: b")); // a blank skips no white space too

    // Only the bytes given are read, whatever lies beyond them.
    const std::string whole = "key: abcdef";
    const std::string part = whole.substr(0, 7);
    text_scan bounded(part);
    std::string out;
    ASSERT_TRUE(bounded.literal("key:"));
    ASSERT_TRUE(bounded.token_cut(out, 100));
    EXPECT_EQ(out, "ab");

    // Stepping back reads a token again; never before the start.
    const std::string keys = "a: cryptpath: x";
    text_scan again(keys);
    ASSERT_TRUE(again.literal("a: ") && again.token_cut(out, 20));
    EXPECT_EQ(out, "cryptpath:");
    again.back(11);
    EXPECT_TRUE(again.literal(" cryptpath: ") && again.token_cut(out, 20));
    EXPECT_EQ(out, "x");
    again.back(100);
    EXPECT_EQ(again.position(), 0u);

    // A stream shows one byte ahead only: no multi-byte look-ahead there.
    std::string text = "\nMODUL:";
    file_ptr f = stream_of(text);
    text_scan on_stream(f.get());
    EXPECT_FALSE(on_stream.ahead("\n"));
    EXPECT_FALSE(on_stream.line_end_ahead());
    EXPECT_EQ(std::ftell(f.get()), 0);
}

TEST(text_scan, rest_of_line_reads_a_value_of_several_words)
{
    using lr = text_scan::line_read;
    struct row {
        const char* input;
        size_t limit;
        lr result;
        const char* value;
        const char* after; // what is left unread
    } rows[] = {
        {" my docs \nnext", 400, lr::value, "my docs", "\nnext"},
        {"\t a\tb  c \t\r\nnext", 400, lr::value, "a\tb  c", "\nnext"},
        {"last line, no line end ", 400, lr::value, "last line, no line end", ""},
        {"   \nnext", 400, lr::empty, "", "\nnext"},
        {"\nnext", 400, lr::empty, "", "\nnext"},
        {"", 400, lr::empty, "", ""},
        {"abcd \n", 4, lr::value, "abcd", "\n"},       // the blank after the limit is no byte of it
        {"abcd      \n", 4, lr::value, "abcd", "\n"},
        {"ab cd\nnext", 4, lr::too_long, "", "\nnext"}, // read to the line end all the same
        {"abcde", 4, lr::too_long, "", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.input);
        for (bool on_stream : {false, true}) {
            const std::string input = r.input;
            if (on_stream && input.empty())
                continue; // a memory stream needs a byte
            std::string out = "before", rest;
            if (on_stream) {
                std::string text = input;
                file_ptr f = stream_of(text);
                text_scan scan(f.get());
                EXPECT_EQ(scan.rest_of_line(out, r.limit), r.result);
                int c;
                while ((c = std::fgetc(f.get())) != EOF)
                    rest.push_back(char(c));
            } else {
                text_scan scan(input);
                EXPECT_EQ(scan.rest_of_line(out, r.limit), r.result);
                rest = input.substr(scan.position());
            }
            EXPECT_EQ(out, r.value);
            EXPECT_EQ(rest, r.after);
        }
    }
}

TEST(text_scan, stream_is_left_after_what_was_read)
{
    std::string text = "Name: Alice \n rest";
    file_ptr f = stream_of(text);
    {
        text_scan scan(f.get());
        std::string name;
        ASSERT_TRUE(scan.literal("Name:"));
        ASSERT_TRUE(scan.token_cut(name, 10));
        EXPECT_EQ(scan.position(), 11u);
    }
    EXPECT_EQ(std::ftell(f.get()), 11);
    EXPECT_EQ(std::fgetc(f.get()), ' ');
}

TEST(text_scan, before_nul_keeps_what_a_c_string_held)
{
    EXPECT_EQ(before_nul("abc"), "abc");
    EXPECT_EQ(before_nul(nul_in("ab", "cd")), "ab");
    EXPECT_EQ(before_nul(nul_in("", "cd")), "");
    EXPECT_EQ(before_nul(""), "");
}
