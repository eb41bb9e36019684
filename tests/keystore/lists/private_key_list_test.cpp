// The private key list reader and its conversion from one key to another.
#include "bignum/longnumber.h"
#include "core/translate.h"
#include "keystore/lists/private_key_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Checks that convert_private_key_list turns a list whose d values are enciphered under k1 into
// one enciphered under k2, by building both sides with the same cipher call and comparing the
// text. key_of and enciphered_hex make the numbers, convert feeds the text in through a stream,
// and the tests judge the status, the count and the output string. Converted records are appended
// to what the output already holds, and a refused list leaves it untouched. The widths tested are
// 200 characters for id, name and domain and 400 for d.
longnumber key_of(const char* hex)
{
    longnumber k(8);
    k.from_hex(hex);
    return k;
}

// The same 32 bytes in opposite order, so the two keys have equal length and differ.
const longnumber k1 = key_of("00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0");
const longnumber k2 = key_of("f0e1d2c3b4a5968778695a4b3c2d1e0fffeeddccbbaa99887766554433221100");

std::string enciphered_hex(const char* scalar_hex, const longnumber& key)
{
    longnumber d = key_of(scalar_hex);
    d.lonu_encipher(key, "Csqdjv_3_7");
    d.setsize(1);
    wxString out;
    d.to_hex(out, 0);
    return std::string(out.utf8_str());
}

key_list_result convert(const std::string& text, std::string& out)
{
    // The stream reads this buffer in place, so the copy has to live until fclose.
    std::string copy = text;
    std::FILE* in = fmemopen(copy.empty() ? nullptr : &copy[0], copy.size(), "r");
    // fmemopen may refuse a length of 0, so an empty list is read from an empty temporary file.
    if (copy.empty())
        in = std::tmpfile();
    // The new key goes first and the old one second: the d values arrive under k1 and leave under
    // k2.
    const key_list_result r = convert_private_key_list(in, out, k2, k1);
    std::fclose(in);
    return r;
}

TEST(PrivateKeyList, TwoLineLayoutComesBackOneLinePerKeyWithNewD)
{
    const std::string d1 = enciphered_hex("1234567890abcdef1234567890abcdef", k1);
    const std::string d2 = enciphered_hex("0fedcba987654321", k1);
    // The line break falls after the name in the first record and after the domain in the second;
    // both come out as one line.
    const std::string list = " id: alice_2026 Name: Alice_Example \n DomainName: p256r1 d: " + d1 +
                             " \n id: bob Name: Bob DomainName: stretchdom_253\n d: " + d2 + " \n";
    std::string out = "kept ";
    const key_list_result r = convert(list, out);
    ASSERT_EQ(r.status, key_list_status::done);
    EXPECT_EQ(r.converted, 2);
    const std::string n1 = enciphered_hex("1234567890abcdef1234567890abcdef", k2);
    const std::string n2 = enciphered_hex("0fedcba987654321", k2);
    EXPECT_EQ(out, "kept  id: alice_2026 Name: Alice_Example DomainName: p256r1 d: " + n1 +
                       " \n id: bob Name: Bob DomainName: stretchdom_253 d: " + n2 + " \n");
    // Were the two texts equal, the comparison above would pass even if d were merely copied.
    EXPECT_NE(n1, d1);
}

TEST(PrivateKeyList, EmptyListConvertsNothing)
{
    for (const char* text : {"", "  \n\t \n"}) {
        std::string out;
        const key_list_result r = convert(text, out);
        EXPECT_EQ(r.status, key_list_status::done);
        EXPECT_EQ(r.converted, 0);
        EXPECT_EQ(out, "");
    }
}

TEST(PrivateKeyList, DamagedListsAreRefusedAndWriteNothing)
{
    const std::string d = enciphered_hex("abcdef0123456789", k1);
    // A good record ahead of a damaged one shows that records converted before the fault are not
    // handed out either.
    const std::string whole = "id: a Name: A DomainName: p256r1 d: " + d + "\n";
    struct bad {
        const char* what;
        std::string text;
        key_list_status status;
    } const cases[] = {
        {"cut after Name:", whole + "id: b Name: B", key_list_status::bad_record},
        {"cut after id:", whole + "id:", key_list_status::bad_record},
        {"text after the last record", whole + "trailing words", key_list_status::bad_record},
        {"fields reordered", "Name: A id: a DomainName: p256r1 d: " + d, key_list_status::bad_record},
        {"id of 201", "id: " + std::string(201, 'i') + " Name: A DomainName: p d: " + d,
         key_list_status::bad_record},
        {"name of 201", "id: a Name: " + std::string(201, 'n') + " DomainName: p d: " + d,
         key_list_status::bad_record},
        {"domain of 201", "id: a Name: A DomainName: " + std::string(201, 'p') + " d: " + d,
         key_list_status::bad_record},
        {"d of 401", "id: a Name: A DomainName: p d: " + std::string(401 - d.size(), '0') + d,
         key_list_status::bad_record},
        {"d without hex digits", whole + "id: b Name: B DomainName: p d: zzzz",
         key_list_status::bad_d},
    };
    for (const bad& c : cases) {
        std::string out = "untouched";
        const key_list_result r = convert(c.text, out);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(out, "untouched") << c.what;
    }
}

TEST(PrivateKeyList, FieldsAtTheirLimitsAreRead)
{
    const std::string d = enciphered_hex("abcdef0123456789", k1);
    // Leading zeros fill d to exactly 400 digits without changing its value; the output carries it
    // without them.
    const std::string text = "id: " + std::string(200, 'i') + " Name: " + std::string(200, 'n') +
                             " DomainName: " + std::string(200, 'p') + " d: " +
                             std::string(400 - d.size(), '0') + d;
    std::string out;
    const key_list_result r = convert(text, out);
    EXPECT_EQ(r.status, key_list_status::done);
    EXPECT_EQ(r.converted, 1);
    EXPECT_NE(out.find(" d: " + enciphered_hex("abcdef0123456789", k2) + " \n"), std::string::npos);
}

TEST(PrivateKeyList, SameKeyGivesTheSameList)
{
    const std::string d = enciphered_hex("77665544332211", k1);
    std::string copy = " id: a Name: A DomainName: p256r1 d: " + d + " \n";
    std::FILE* in = fmemopen(&copy[0], copy.size(), "r");
    std::string out;
    const key_list_result r = convert_private_key_list(in, out, k1, k1);
    std::fclose(in);
    EXPECT_EQ(r.status, key_list_status::done);
    EXPECT_EQ(out, copy);
}

} // namespace
