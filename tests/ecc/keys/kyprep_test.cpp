// Passphrase stretching: frozen outputs, the layout of the mixed message,
// the length limits, the placeholder word and the legacy one-byte reading.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "core/mixing/develop.h"
#include "core/globals.h"
#include "core/progress.h"
#include "core/secure_memory.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/curve/jacpoint.h"
#include "ecc/keys/kyprep.h"
#include "ecc/keys/current_objects.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/support/test_util.h"

namespace {

// Writes the bytes in memory order, lowest first, two hex digits each: 0x1234 over a length of 3
// gives "341200". Bytes at or above the capacity print as 00 instead of being read, so a key that
// is too short looks like one padded with zeros. A test that cares about the size must check the
// capacity itself.
std::string key_hex(const longnumber& key, unsigned length)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < length; ++i) {
        unsigned char b = i < key.capacity ? key.digits[i] : 0;
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The golden cases: the key bytes of each, first byte first, in
// tests/data/golden/kyprep_values.txt. Changing any of them breaks every
// stored check value and file made with them.
struct golden_case {
    // Also the lookup key in the golden file. It must hold no blanks, because the reader splits
    // its lines at white space.
    const char* name;
    const char* passphrase; // UTF-8
    const char* salt_hex;   // null: no salt
    const char* domain;     // null: no stretch domain
    // Has no effect in the case without a domain, since rounds run only on a stretch domain.
    int rounds;
    unsigned length;
    // Handed to kyprep alone; a case with a non-zero hugeblock ignores it.
    bool one_byte;
    unsigned hugeblock; // non-zero: keyprep_long
};

// Names must be unique, since the expected values are looked up by name. In the UTF-8 case the
// literal is split before the "e" because a hex escape takes in every hex digit that follows, so
// "\x9fe" would be read as a single escape.
const golden_case golden_cases[] = {
    {"ascii_salt_253_r3_L64", "correct horse battery", "a1b2c3d4e5f60718293a4b5c6d7e8f90",
     "stretchdom_253", 3, 64, false, 0},
    {"utf8_salt_253_r2_L32", "Gr\xc3\xbc\xc3\x9f" "e, \xe9\x8d\xb5", "0102", "stretchdom_253", 2, 32,
     false, 0},
    {"legacy_ascii_253_r2_L32", "plain ascii words", "ffee", "stretchdom_253", 2, 32, true, 0},
    {"nosalt_253_r2_L48", "no salt at all", nullptr, "stretchdom_253", 2, 48, false, 0},
    {"salt_nodomain_L5", "tiny", "77", nullptr, 7, 5, false, 0},
    {"salt_p256_r1_L2000", "long key", "0badf00d", "p256r1", 1, 2000, false, 0},
    {"salt_1024_r1_L128", "wide domain", "31415926535897932384626433832795", "stretchdom_1024", 1,
     128, false, 0},
    {"long_253_r2_L64_H1000", "hugeblock words", "c0ffee", "stretchdom_253", 2, 64, false, 1000},
    {"long_nosalt_253_r1_L40_H40", "hugeblock no salt", nullptr, "stretchdom_253", 1, 40, false,
     40},
};

// Maps case name to hex text. Blank lines and those starting with # are skipped, and a name that
// occurs twice keeps its last value. If the file cannot be opened the map is empty, and every case
// then reports its line as missing.
std::map<std::string, std::string> read_golden()
{
    std::map<std::string, std::string> values;
    std::ifstream in(test_data("golden/kyprep_values.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, hex;
        fields >> name >> hex;
        values[name] = hex;
    }
    return values;
}

TEST(Kyprep, GoldenValues)
{
    const std::map<std::string, std::string> golden = read_golden();
    for (const golden_case& c : golden_cases) {
        SCOPED_TRACE(c.name);
        ellipdomain dom = builtin_domain(c.domain ? c.domain : "p256r1");
        longnumber salt = c.salt_hex ? hexnum(c.salt_hex) : longnumber(8);
        longnumber key(8);
        const wxString pass = wxString::FromUTF8(c.passphrase);
        bool ok = c.hugeblock
                      ? keyprep_long(key, pass, c.salt_hex ? &salt : nullptr,
                                     c.domain ? &dom : nullptr, c.rounds, c.length, c.hugeblock)
                      : kyprep(key, pass, c.salt_hex ? &salt : nullptr, c.domain ? &dom : nullptr,
                               c.rounds, c.length, c.one_byte);
        // A failed assertion leaves the whole test, so the cases after it are not run.
        ASSERT_TRUE(ok);
        // The buffer is two bytes longer than the key, and both extra bytes are zero. For a length
        // of 64 that is a capacity of 66 with digits[64] and digits[65] at 0.
        EXPECT_EQ(key.capacity, c.length + 2);
        EXPECT_EQ(key.digits[c.length], 0);
        EXPECT_EQ(key.digits[c.length + 1], 0);
        const std::string hex = key_hex(key, c.length);
        auto it = golden.find(c.name);
        // The failure prints name and hex in the format the golden file uses, and it does not stop
        // the loop, so one run lists every missing line.
        if (it == golden.end())
            ADD_FAILURE() << "missing golden line:\n" << c.name << " " << hex;
        else
            EXPECT_EQ(hex, it->second);

        // Deterministic: the same inputs again give the same bytes.
        longnumber again(8);
        ASSERT_TRUE(c.hugeblock ? keyprep_long(again, pass, c.salt_hex ? &salt : nullptr,
                                               c.domain ? &dom : nullptr, c.rounds, c.length,
                                               c.hugeblock)
                                : kyprep(again, pass, c.salt_hex ? &salt : nullptr,
                                         c.domain ? &dom : nullptr, c.rounds, c.length,
                                         c.one_byte));
        EXPECT_EQ(key_hex(again, c.length), hex);
    }
}

// k := the first L bytes of bytmixmalloc_o(bytes; 2, 5, L, 2), two zero bytes above.
void mix(longnumber& k, const unsigned char* bytes, uint32_t n, unsigned length)
{
    // The buffer comes from malloc and belongs to this function until the free below. If it is
    // null, the assertion returns from this helper only: the caller goes on with k unchanged,
    // though the test is already marked as failed.
    unsigned char* m = bytmixmalloc_o(n, bytes, 2, 5, length, 2);
    ASSERT_NE(m, nullptr);
    k.clear();
    k.resize(length + 2, 0);
    std::memcpy(k.digits, m, length);
    // The memcpy bypasses the number's own bookkeeping, so the significant length has to be
    // counted again here. expect_final_mix later relies on that length.
    k.setsize(1);
    std::free(m);
}

// The closing steps: the value cut or extended to L + 2 bytes, then mixed
// from its significant bytes; compared with the key.
void expect_final_mix(longnumber& k, const longnumber& key, unsigned length)
{
    // Brings both shorter and longer values to the same size before the length is counted. Zero
    // bytes at the top of the result are outside src.len and so do not enter the last mix.
    k.resize(length + 2, 0);
    k.setsize(1);
    longnumber src(k);
    longnumber expect(8);
    mix(expect, src.digits, src.len, length);
    EXPECT_EQ(key_hex(key, length), key_hex(expect, length));
}

TEST(Kyprep, MessageIsCharactersZeroThenSaltLowHigh)
{
    // Two ASCII characters and a two-byte salt, no stretch domain: the key
    // is mix(develop_salt(mix("a" "b" 00 34 12))).
    const unsigned length = 16;
    longnumber salt(8);
    // Stored low byte first as 34 12, which is why the expected message ends 0x34, 0x12 and not
    // the other way round.
    salt.setint(0x1234);
    longnumber key(8);
    // The 9 rounds do nothing here because the domain is null, so the recomputation below has no
    // curve step.
    ASSERT_TRUE(kyprep(key, wxString("ab"), &salt, nullptr, 9, length, false));

    const unsigned char message[] = {'a', 'b', 0x00, 0x34, 0x12};
    longnumber k(8);
    mix(k, message, sizeof message, length);
    // The salt is used twice: once inside the first message and again here, between the two mixes.
    k.develop_salt(2, &salt, length, 0, 0);
    expect_final_mix(k, key, length);
}

TEST(Kyprep, WithoutSaltTheMessageIsTheCharactersAlone)
{
    // No salt, one round on "stretchdom_253": the round's scalar is
    // y | 00 | x with one zero byte above.
    const unsigned length = 24;
    ellipdomain dom;
    dom.set_stretchdom_253();
    longnumber key(8);
    ASSERT_TRUE(kyprep(key, wxString("ab"), nullptr, &dom, 1, length, false));

    // With no salt the separating zero byte is left out as well; the message is two bytes, not
    // three.
    const unsigned char message[] = {'a', 'b'};
    longnumber k(8);
    mix(k, message, sizeof message, length);
    // The mixed value is brought below q_modul before it multiplies the point.
    k.reduce(dom.q_modul);
    ellpoint point;
    jacpoint j(dom.d0);
    j.multiply(k, dom, 0);
    j.to_affine(point, dom);
    const uint32_t ylen = point.y.setsize(1), xlen = point.x.setsize(1);
    // Room for y, one separator, x and one top byte. With ylen = xlen = 32 that is 66 bytes, of
    // which the two copies fill 0 to 31 and 33 to 64. Bytes 32 and 65 are never written here and
    // must be zero from the constructor.
    longnumber next(ylen + xlen + 2);
    std::memcpy(next.digits, point.y.digits, ylen);
    std::memcpy(next.digits + ylen + 1, point.x.digits, xlen);
    next.setsize(1);
    // Takes the place that develop_salt has in the salted test, just before the closing mix.
    next.develop_lonu2(2, 0);
    expect_final_mix(next, key, length);
}

TEST(Kyprep, LengthLimits)
{
    longnumber salt(8);
    salt.setint(99);
    // The two values on each side of both limits. A salt is given on purpose: without salt and
    // rounds kyprep takes the passphrase as it is, and the length is not checked.
    for (unsigned length : {4u, 5u, 2000u, 2001u}) {
        longnumber key(8);
        stdout_capture out;
        const bool ok = kyprep(key, wxString("limits"), &salt, nullptr, 0, length, false);
        const std::string text = out.text();
        const bool inside = length >= 5 && length <= 2000;
        EXPECT_EQ(ok, inside) << length;
        // The message must appear exactly when the call is refused, so a warning on an accepted
        // length fails too.
        EXPECT_EQ(text.find("keylength > 2000 bytes or <5 byte is crazy") != std::string::npos,
                  !inside)
            << length;
    }
}

TEST(Kyprep, UnstretchedShortcuts)
{
    // No salt and no rounds: the passphrase bytes themselves, any length.
    longnumber key(8);
    // The length of 3 is neither refused as too short nor used to cut: all five UTF-8 bytes come
    // back. The sixth byte read below shows that nothing follows them.
    ASSERT_TRUE(kyprep(key, wxString::FromUTF8("\xc3\xa9t\xc3\xa9"), nullptr, nullptr, 0, 3, false));
    EXPECT_EQ(key_hex(key, 6), "c3a974c3a900");

    // The placeholder word: unstretched only on the internal session-key path.
    const wxString word(placeholder_passphrase_word);
    EXPECT_TRUE(is_placeholder_passphrase(word));
    EXPECT_FALSE(is_placeholder_passphrase(word + "x"));
    longnumber salt(8);
    salt.setint(0xabcdef);
    ellipdomain dom;
    dom.set_stretchdom_253();
    longnumber internal(8), user(8);
    // Salt, domain and rounds are all given and all ignored. The length of 4 would be refused on
    // the normal path, so success shows that the shortcut is taken before the limits are checked.
    ASSERT_TRUE(kyprep_internal(internal, word, &salt, &dom, 3, 4, false));
    const wxScopedCharBuffer bytes = word.utf8_str();
    ASSERT_EQ(internal.setsize(1), bytes.length());
    EXPECT_EQ(std::memcmp(internal.digits, bytes.data(), bytes.length()), 0);

    // The public entry gives the word no special treatment and stretches it like any passphrase.
    ASSERT_TRUE(kyprep(user, word, &salt, &dom, 1, 32, false));
    EXPECT_NE(std::memcmp(user.digits, bytes.data(), bytes.length()), 0);
    // For any other passphrase the two entries must agree, otherwise keys made through one could
    // not be made again through the other.
    longnumber via_internal_other(8), via_public_other(8);
    ASSERT_TRUE(kyprep_internal(via_internal_other, wxString("another"), &salt, &dom, 1, 32, false));
    ASSERT_TRUE(kyprep(via_public_other, wxString("another"), &salt, &dom, 1, 32, false));
    EXPECT_EQ(key_hex(via_internal_other, 32), key_hex(via_public_other, 32));
}

TEST(Kyprep, EveryInputChangesTheKey)
{
    ellipdomain dom;
    dom.set_stretchdom_253();
    longnumber salt = hexnum("0102030405");
    longnumber salt2 = hexnum("0102030406");
    // Returns the first 32 bytes whatever length was asked for. The case of length 33 therefore
    // compares equal-sized prefixes, and a difference proves that the length enters the mixing and
    // does not just add a byte at the end.
    auto key_of = [&](const wxString& pass, const longnumber* s, ellipdomain* d, int rounds,
                      unsigned length) {
        longnumber key(8);
        EXPECT_TRUE(kyprep(key, pass, s, d, rounds, length, false));
        return key_hex(key, 32);
    };
    const std::string base = key_of("passphrase", &salt, &dom, 2, 32);
    EXPECT_NE(key_of("passphrasf", &salt, &dom, 2, 32), base);
    EXPECT_NE(key_of("passphrase", &salt2, &dom, 2, 32), base);
    EXPECT_NE(key_of("passphrase", &salt, &dom, 3, 32), base);
    EXPECT_NE(key_of("passphrase", &salt, &dom, 2, 33), base);
    EXPECT_NE(key_of("passphrase", nullptr, &dom, 2, 32), base);
    // Without a stretch domain the rounds do nothing.
    EXPECT_EQ(key_of("passphrase", &salt, nullptr, 1, 32), key_of("passphrase", &salt, nullptr, 50, 32));
    EXPECT_NE(key_of("passphrase", &salt, nullptr, 2, 32), base);
}

TEST(Kyprep, LegacyReadingRefusesCharactersWithoutASingleByteForm)
{
    // Under C.UTF-8 no character above 127 has a single-byte form: the old
    // reading turned each into "?", so "é" and "ü" gave the same key.
    longnumber salt(8);
    salt.setint(5);
    // Both an accented letter and a CJK character are tried. Each must be refused with a message
    // rather than quietly replaced.
    for (const char* pass : {"caf\xc3\xa9", "\xe9\x8d\xb5"}) {
        longnumber key(8);
        stdout_capture out;
        EXPECT_FALSE(kyprep(key, wxString::FromUTF8(pass), &salt, nullptr, 0, 16, true));
        EXPECT_NE(out.text().find("legacy one-byte reading"), std::string::npos);
        // The UTF-8 reading takes it.
        EXPECT_TRUE(kyprep(key, wxString::FromUTF8(pass), &salt, nullptr, 0, 16, false));
    }
    // ASCII (with a real "?") reads the same either way.
    longnumber a(8), b(8);
    ASSERT_TRUE(kyprep(a, wxString("why? because"), &salt, nullptr, 0, 16, true));
    ASSERT_TRUE(kyprep(b, wxString("why? because"), &salt, nullptr, 0, 16, false));
    EXPECT_EQ(key_hex(a, 16), key_hex(b, 16));
}

TEST(Kyprep, HugeblockSmallerThanKeyWarns)
{
    ellipdomain dom;
    dom.set_stretchdom_253();
    longnumber salt(8);
    salt.setint(1);
    longnumber a(8), b(8);
    {
        stdout_capture out;
        ASSERT_TRUE(keyprep_long(a, wxString("pw"), &salt, &dom, 1, 40, 40));
        EXPECT_EQ(out.text().find("hugeblock smaller"), std::string::npos);
    }
    stdout_capture out;
    // A hugeblock of 10 is raised to the key length of 40, so this key must equal the one made
    // with 40 outright.
    ASSERT_TRUE(keyprep_long(b, wxString("pw"), &salt, &dom, 1, 40, 10));
    EXPECT_NE(out.text().find("Warning, hugeblock smaller than keylength\nadjusting to keylength!"),
              std::string::npos);
    EXPECT_EQ(key_hex(a, 40), key_hex(b, 40));
    longnumber c(8);
    ASSERT_TRUE(kyprep(c, wxString("pw"), &salt, &dom, 1, 40, false));
    // Even at its smallest hugeblock the long form is not the same function as kyprep, so the two
    // cannot stand in for each other.
    EXPECT_NE(key_hex(a, 40), key_hex(c, 40));
}

TEST(Kyprep, OldFormIsDeterministicAndDiffers)
{
    ellipdomain dom;
    dom.set_stretchdom_253();
    longnumber salt = hexnum("abcd");
    longnumber a(8), b(8), c(8);
    ASSERT_TRUE(kyprep_old(a, wxString("old way"), &salt, &dom, 2, 32));
    ASSERT_TRUE(kyprep_old(b, wxString("old way"), &salt, &dom, 2, 32));
    ASSERT_TRUE(kyprep(c, wxString("old way"), &salt, &dom, 2, 32, false));
    EXPECT_EQ(key_hex(a, 32), key_hex(b, 32));
    EXPECT_NE(key_hex(a, 32), key_hex(c, 32));
    stdout_capture out;
    // The old form has the same lower limit of 5 bytes. The text below is matched as it is
    // printed, including the missing blank.
    EXPECT_FALSE(kyprep_old(a, wxString("old way"), &salt, &dom, 2, 4));
    EXPECT_NE(out.text().find("<5 byteis crazy"), std::string::npos);
}

// Counts the progress windows asked for and on which thread.
int progress_made = 0;
wxString progress_title;
class null_view : public progress_view {
public:
    void update(int, const wxString&) override {}
};
std::unique_ptr<progress_view> counting_factory(const wxString& title, const wxString&, int)
{
    ++progress_made;
    progress_title = title;
    return std::make_unique<null_view>();
}

TEST(Kyprep, ProgressOnlyWithAStretchDomain)
{
    ellipdomain dom;
    dom.set_stretchdom_253();
    longnumber salt(8);
    salt.setint(3);
    longnumber key(8);
    // gui_mode and the factory are global and outlive this test, so both are put back at the end.
    // The checks between are EXPECT and not ASSERT, because an early return would leave them set
    // for later tests.
    gui_mode = 1;
    set_progress_factory(counting_factory);
    progress_made = 0;
    EXPECT_TRUE(kyprep(key, wxString("pp"), &salt, nullptr, 4, 16, false));
    EXPECT_EQ(progress_made, 0);
    // Two rounds but one window: the count is per call, not per round.
    EXPECT_TRUE(kyprep(key, wxString("pp"), &salt, &dom, 2, 16, false));
    EXPECT_EQ(progress_made, 1);
    EXPECT_EQ(progress_title, wxString("stretching"));
    set_progress_factory(nullptr);
    gui_mode = 0;
}

} // namespace
