// The elliptic cipher file's format pieces: cipher table, header bytes and
// reading, name tokens, padding, metainfo block, capped layout.
#include "pkcipher/cipher_formats.h"

#include "bignum/longnumber.h"
#include "ecc/curve/ellpoint.h"
#include "filecipher/cipher_tables.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <set>

TEST(CipherTable, RowsAsWritten)
{
    struct row { const char* name; int h, r, p; };
    const row expected[] = {
        {"Tolvas_l", 512, 2, 4}, {"Tolvas_lb", 480, 3, 4}, {"Tolvas_lc", 480, 3, 4}, {"Tolvas_ld", 480, 3, 4},
        {"aes", 16, 1, 0},       {"threefish", 128, 0, 0}, {"G_wrb_8y", 480, 3, 4},  {"F_cnt_1c", 480, 3, 4},
        {"F_cnt_1d", 480, 3, 4}, {"flightx", 480, 1, 2},   {"chimera", 512, 1, 2},
    };
    ASSERT_EQ(ell_cipher_rows().size(), std::size(expected));
    for (const row& e : expected) {
        const ell_cipher_row* r = ell_cipher_row_of(e.name);
        ASSERT_NE(r, nullptr) << e.name;
        EXPECT_EQ(r->h, e.h) << e.name;
        EXPECT_EQ(r->r, e.r) << e.name;
        EXPECT_EQ(r->p, e.p) << e.name;
    }
    EXPECT_EQ(ell_cipher_row_of("Csqdjv_3_7"), nullptr);
    EXPECT_EQ(ell_cipher_row_of("AES"), nullptr);
    // The two rows that must not follow the lock table.
    for (const char* n : {"flightx", "chimera"}) {
        const lock_parameters l = lock_parameters_of(n);
        const ell_cipher_row* r = ell_cipher_row_of(n);
        EXPECT_TRUE(l.r != r->r || l.p != r->p || l.h != r->h) << n;
    }
}

TEST(Header, BytesAsQuoted)
{
    ell_header h{"alice01", "p256r1", "1a2b", "0c", "aes"};
    EXPECT_EQ(ell_header_bytes(ell_header_text(h)), "kid: alice01 domnam: p256r1\n Bx: 1a2b\n By: 0c algo: aes X:");
    EXPECT_EQ(check_ell_header(h), header_fault::none);
}

TEST(Header, ZeroTopByteIsTwoDigitsShorter)
{
    longnumber x, y;
    x.from_hex("00ff01"); // top byte zero: two significant bytes
    y.from_hex("0102030405060708");
    ellpoint p(x, y);
    ell_header h{"k", "p256r1", "", "", "aes"};
    ASSERT_TRUE(set_header_point(h, p));
    EXPECT_EQ(h.bx, "ff01");
    EXPECT_EQ(h.by, "0102030405060708");
}

TEST(Header, EndMarkOnlyAtTheEnd)
{
    ell_header h{"id-9", "brainpoolP512r1", "abcdef", "123456", "F_cnt_1c"};
    const std::string b = ell_header_bytes(ell_header_text(h));
    EXPECT_EQ(b.find("X:"), b.size() - 2);
    // The lead without its end mark: a reader that forces a redraw never
    // finds "X:" in it.
    const std::string lead = b.substr(0, b.size() - 2);
    EXPECT_EQ(lead.find("X:"), std::string::npos);
    // The capped form has one byte per character.
    EXPECT_EQ(ell_header_cap_bytes(ell_header_text(h)).size(), ell_header_text(h).length());
    const std::vector<unsigned char> cap = ell_header_cap_bytes(ell_header_text(h));
    EXPECT_EQ(std::string(cap.begin(), cap.end()), b);
}

TEST(Header, FieldChecks)
{
    struct tcase { ell_header h; header_fault fault; };
    const std::string long_id(201, 'a'), ok_id(200, 'a');
    const std::string long_dom(101, 'd'), ok_dom(100, 'd');
    const std::string long_hex(1001, 'f'), ok_hex(1000, 'f');
    const tcase cases[] = {
        {{ok_id, ok_dom, ok_hex, ok_hex, "aes"}, header_fault::none},
        {{long_id, "p", "1", "1", "aes"}, header_fault::key_id},
        {{"", "p", "1", "1", "aes"}, header_fault::key_id},
        {{"a b", "p", "1", "1", "aes"}, header_fault::key_id},
        {{"aX:b", "p", "1", "1", "aes"}, header_fault::key_id},
        {{"a\nb", "p", "1", "1", "aes"}, header_fault::key_id},
        {{"a", long_dom, "1", "1", "aes"}, header_fault::domain_name},
        {{"a", "my dom", "1", "1", "aes"}, header_fault::domain_name},
        {{"a", "domX:", "1", "1", "aes"}, header_fault::domain_name},
        {{"a", "p", long_hex, "1", "aes"}, header_fault::coordinate},
        {{"a", "p", "1", "xyz", "aes"}, header_fault::coordinate},
        {{"a", "p", "1", "", "aes"}, header_fault::coordinate},
        {{"a", "p", "1", "1", ""}, header_fault::cipher_name},
    };
    for (const tcase& c : cases)
        EXPECT_EQ(check_ell_header(c.h), c.fault) << c.h.key_id.Left(20) << " / " << c.h.domain_name.Left(20);
    // Widths count UTF-8 bytes: 101 two-byte characters are too wide for an ID.
    ell_header wide{wxString::FromUTF8(std::string(2 * 101, 'a').c_str()), "p", "1", "1", "aes"};
    wxString umlauts;
    for (int i = 0; i < 101; ++i)
        umlauts += wxUniChar(0xe4);
    wide.key_id = umlauts;
    EXPECT_EQ(check_ell_header(wide), header_fault::key_id);
}

TEST(Header, ScanTable)
{
    ell_header h{"kid7", "p256r1", "abc", "def0", "chimera"};
    const std::string full = ell_header_bytes(ell_header_text(h)) + "\x01\x02 body";
    struct tcase { std::string bytes; int fields; };
    const tcase cases[] = {
        {full, 5},
        {"kid: a domnam: b\n Bx: 1\n By: 2", 4},
        {"kid: a domnam: b\n Bx: 1\n By: 2 algo: ", 4},
        {"kid: a domnam: b\n Bx: 1\n", 3},
        {"kid: a", 1},
        {"", 0},
        {"garbage", 0},
        {"kid:a    domnam:\tb Bx: 1 By: 2 algo: aes", 5},
    };
    for (const tcase& c : cases) {
        ell_header_tokens t;
        EXPECT_EQ(scan_ell_header(c.bytes, t), c.fields) << c.bytes;
    }
    ell_header_tokens t;
    ASSERT_EQ(scan_ell_header(full, t), 5);
    EXPECT_EQ(t.key_id, "kid7");
    EXPECT_EQ(t.domain_name, "p256r1");
    EXPECT_EQ(t.bx, "abc");
    EXPECT_EQ(t.by, "def0");
    EXPECT_EQ(t.cipher_name, "chimera");
}

TEST(Header, ReadFromFile)
{
    temp_dir dir;
    ell_header h{"kid7", "p256r1", "abc", "def0", "aes"};
    write_bytes(dir.file("c"), ell_header_bytes(ell_header_text(h)) + std::string(100000, '\xee'));
    ell_header_tokens t;
    EXPECT_EQ(read_ell_header_file(dir.file("c"), t), 5);
    EXPECT_EQ(t.by, "def0");
    EXPECT_EQ(read_ell_header_file(dir.file("missing"), t), -1);
    EXPECT_EQ(read_ell_header_file(dir.path(), t), -1); // a folder
}

TEST(NameToken, Table)
{
    struct tcase { const char* path; const char* token; };
    const tcase cases[] = {
        {"/home/u/report.pdf", "report.pdf"},
        {"/home/u/my report.pdf", "my_report.pdf"},
        {"/a/b X: c.txt", "b_X__c.txt"},
        {"/a/aX:b.tX:t", "aX_b.tX_t"},
        {"/a/noext", "noext"},
        {"/a/name.", "name"},
        {"/a/.hidden", ".hidden"},
        {"/a/.hidden.txt", ".hidden.txt"},
        {"/a/file.my ext", "file.my_ext"},
        {"/a/arch.tar.gz", "arch.tar.gz"},
        {"bare.txt", "bare.txt"},
    };
    for (const tcase& c : cases)
        EXPECT_EQ(metainfo_name_token(wxString::FromUTF8(c.path)), wxString::FromUTF8(c.token)) << c.path;
}

TEST(Padding, Examples)
{
    EXPECT_EQ(padding_blanks(32768, 1000000, 10, metainfo_divisor), 1440u);
    EXPECT_EQ(padding_blanks(32768, 1000000, 10, compound_divisor), 1440u);
    EXPECT_EQ(compound_padding(32768, 1000000, 10), 1440u);
    EXPECT_EQ(padding_blanks(65535, 0, 77, metainfo_divisor), 77u);
    EXPECT_EQ(padding_blanks(0, 1 << 30, 0, metainfo_divisor), 0u);
    // Truncated, not rounded: sqrt(16009 * 4 / 16009) = 2 exactly, and one less below.
    EXPECT_EQ(padding_blanks(4, 16009, 0, metainfo_divisor), 2u);
    EXPECT_EQ(padding_blanks(4, 16008, 0, metainfo_divisor), 1u);
}

TEST(Metainfo, LeadNeverHoldsEndMark)
{
    unsigned char lead[metainfo_lead_length];
    for (int i = 0; i < 3000; ++i) {
        draw_metainfo_lead(lead);
        ASSERT_TRUE(lead_is_clean(lead, sizeof lead));
    }
    const unsigned char dirty[] = {'a', 'X', ':', 'b'};
    EXPECT_FALSE(lead_is_clean(dirty, 4));
    EXPECT_TRUE(lead_is_clean(dirty, 2));
}

TEST(Metainfo, ForcedRedraws)
{
    // "X:X:" then blanks; the redraws bring "X:" back once and leave a ':'
    // that makes "X:" with its left neighbour, which the step back catches.
    std::string source = "X:X:" + std::string(26, 'a');
    source += "X:";  // pair 0 again "X:": drawn anew
    source += "XX";  // pair 0 now "XX"
    source += "b:";  // pair 2 ("X:") becomes "b:"... then pair 1 "Xb" is clean
    size_t at = 0;
    unsigned char lead[metainfo_lead_length];
    fill_metainfo_lead(lead, [&] { return (unsigned char)source.at(at++); });
    EXPECT_EQ(at, source.size());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lead), 4), "XXb:");
    EXPECT_TRUE(lead_is_clean(lead, sizeof lead));

    // A new first byte ':' behind an 'X': only the step back finds it.
    source = "aXX:" + std::string(26, 'a') + ":c";
    at = 0;
    std::string more = "de";
    fill_metainfo_lead(lead, [&] { return at < source.size() ? (unsigned char)source[at++] : (unsigned char)more[at++ - source.size()]; });
    EXPECT_EQ(std::string(reinterpret_cast<char*>(lead), 4), "ade" + std::string(1, 'c'));
    EXPECT_TRUE(lead_is_clean(lead, sizeof lead));
}

TEST(Metainfo, BlockRoundTrip)
{
    unsigned char lead[metainfo_lead_length];
    for (size_t i = 0; i < sizeof lead; ++i)
        lead[i] = (unsigned char)(i * 37 + 1);
    ASSERT_TRUE(lead_is_clean(lead, sizeof lead));
    for (size_t blanks : {size_t(0), size_t(1), size_t(1440)}) {
        const std::string b = metainfo_block(lead, "my_file.txt", blanks);
        EXPECT_EQ(b.size(), 30 + 7 + 11 + blanks + 3);
        EXPECT_EQ(b.substr(30, 7), " fnam: ");
        EXPECT_EQ(b.substr(b.size() - 3), " X:");
        std::string token;
        size_t len = 0;
        ASSERT_EQ(read_metainfo(b + "payload X: more", token, len), metainfo_read::ok);
        EXPECT_EQ(token, "my_file.txt");
        EXPECT_EQ(len, b.size());
    }
    std::string token;
    size_t len = 0;
    EXPECT_EQ(read_metainfo(std::string(100, 'a'), token, len), metainfo_read::no_end_mark);
    EXPECT_EQ(read_metainfo(std::string(30, 'a') + " nope X:", token, len), metainfo_read::no_name);
    EXPECT_EQ(read_metainfo("short X:", token, len), metainfo_read::no_name);
}

TEST(CapLayout, Prefixes)
{
    EXPECT_EQ(cap_prefix_length(false), 768u);
    EXPECT_EQ(cap_prefix_length(true), 512u);
    EXPECT_EQ(intrinsic_cap_word(), "intrinsic");
}
