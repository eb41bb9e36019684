// The NADA cap: key and counter preparation (frozen), keystream, capping and
// decapping round trips, the search limit and the refusals.
#include "ecc/cap/nada_cap.h"

#include "tests/ecc/domfile_util.h"
#include "tests/support/test_util.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <map>
#include <random>
#include <sstream>

namespace {

// Writes two lowercase digits per byte, high nibble first, so 0x3a becomes "3a" and n bytes give
// 2n characters. The golden values are compared as text and must use the same case and order.
std::string hex_bytes(const unsigned char* p, size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

// The recipient's point: 12345 * G on p256r1.
ellpoint recipient_point()
{
    ellipdomain p256;
    ellpoint a;
    a.assign(p256.d0);
    longnumber k;
    k.setint(12345);
    // kmult works in place: a goes in as the base point copied from d0 and comes out as its
    // multiple. The scalar is fixed, so each call yields the same point and capping and decapping
    // agree without passing it around.
    ellpoint::kmult(a, k, p256, 0);
    return a;
}

// Fills the primer with i * 7 + 3 modulo 256: byte 0 is 3, byte 1 is 10, byte 36 is 255 and byte
// 37 wraps to 6. Preparation turns a primer into a counter in place, so callers take a fresh one
// for each derivation.
longnumber fixed_primer()
{
    std::vector<unsigned char> b(cap_primer_bytes);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = (unsigned char)(i * 7 + 3);
    longnumber primer;
    primer.from_bytes(b.data(), (int)b.size());
    return primer;
}

// A head of n bytes that holds no 'X' (so no end mark) and ends with "X:".
std::string head_with_mark(size_t n, unsigned seed = 1)
{
    // A fixed seed makes the head the same on every run, so a failure can be repeated. Different
    // seeds give different heads.
    std::mt19937 gen(seed);
    // n counts the two mark bytes as well, so the end mark's last byte is byte n of the head. n
    // must be at least 2, or the subtraction wraps round.
    std::string head(n - 2, '\0');
    // A draw that gives 'X' is thrown away and repeated, since a stray "X:" earlier in the head
    // would end the search too soon.
    for (char& c : head) {
        do
            c = (char)(gen() & 0xff);
        while (c == 'X');
    }
    return head + "X:";
}

// Builds a complete capped file: what cap_head writes (the primer, with a salt added for a
// password key, then the capped head), followed by rest in the clear. The sizes checked in the
// round-trip tests rely on this layout.
std::string capped_file(const wxString& key, const std::string& head, const std::string& rest, bool legacy)
{
    std::vector<unsigned char> out;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so can't be
    // used in a function that returns a string.
    EXPECT_TRUE(cap_head(key, recipient_point(), legacy, (const unsigned char*)head.data(), head.size(), out));
    return std::string(out.begin(), out.end()) + rest;
}

// Reads "name value" lines into a map, skipping blank lines and those starting with '#'. If the
// file can't be opened the map is empty, and each expect_golden call then fails instead of passing
// unnoticed.
std::map<std::string, std::string> golden()
{
    std::map<std::string, std::string> values;
    std::ifstream in(test_data("golden/cap_values.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, value;
        // The extraction splits at white space, so neither a name nor a value may contain a space.
        // If a name occurs twice, the later line wins.
        fields >> name >> value;
        values[name] = value;
    }
    return values;
}

// Compares with the frozen value; a missing one is reported with the line to add.
void expect_golden(const std::map<std::string, std::string>& g, const std::string& name,
                   const std::string& value)
{
    // Both outcomes report without ending the test, so one run can list several missing or changed
    // values.
    const auto it = g.find(name);
    if (it == g.end())
        ADD_FAILURE() << "no golden value; the line would be:\n" << name << " " << value;
    else
        EXPECT_EQ(value, it->second) << name;
}

struct decap_run {
    bool ok;
    // Stays at -1 unless decap_file sets it.
    int offset;
    std::string decapped;
    // Kept apart from decapped, which is empty both for an empty decap file and for none at all.
    bool decap_exists;
    std::string said;
};

// Runs one decap in a folder of its own and copies out everything a test may want to check:
// result, offset, message and file content. The decap file doesn't exist beforehand, so
// decap_exists tells whether this run made it.
decap_run decap(const std::string& file_bytes, const wxString& key, const wxString& mark, bool head_only,
                bool legacy, bool verbose = true)
{
    temp_dir dir;
    write_bytes(dir.file("c.elc"), file_bytes);
    decap_run r;
    r.offset = -1;
    stdout_capture out;
    r.ok = decap_file(key, wx(dir.file("c.elc")), wx(dir.file("c.elcdecap")), mark, recipient_point(), r.offset,
                      verbose, head_only, legacy);
    r.said = out.text();
    r.decap_exists = file_exists(dir.file("c.elcdecap"));
    if (r.decap_exists)
        r.decapped = read_bytes(dir.file("c.elcdecap"));
    return r;
}

} // namespace

TEST(cap_prep, intrinsic_key_and_counter_are_frozen)
{
    longnumber primer = fixed_primer(), key;
    // The primer is both input and output: after this call its digits are the counter, which is
    // what gets compared and fed to the keystream below.
    ASSERT_TRUE(cap_prep_point(recipient_point(), primer, cap_primer_bytes, key, cap_key_bytes));
    // hex_bytes reads cap_key_bytes digits straight from the buffer, so the key must hold at least
    // that many, even if its value is small.
    EXPECT_GE(key.capacity, cap_key_bytes);
    EXPECT_TRUE(key.secret);
    EXPECT_TRUE(primer.secret);
    const auto g = golden();
    expect_golden(g, "intrinsic_key", hex_bytes(key.digits, cap_key_bytes));
    expect_golden(g, "intrinsic_counter", hex_bytes(primer.digits, cap_primer_bytes));

    cap_keystream stream(key, primer);
    // Applying the stream to zero bytes leaves the keystream itself in the buffer. 1100 bytes
    // reach into the third 512-byte block, whose checked head covers bytes 1024 to 1087.
    std::vector<unsigned char> bytes(1100, 0);
    ASSERT_TRUE(stream.apply(bytes.data(), bytes.size()));
    expect_golden(g, "keystream_block0_head", hex_bytes(bytes.data(), 64));
    expect_golden(g, "keystream_block1_head", hex_bytes(bytes.data() + 512, 64));
    expect_golden(g, "keystream_block2_head", hex_bytes(bytes.data() + 1024, 64));

    // The public-key form gives the same values.
    ell_pubkey pub;
    pub.a.assign(recipient_point());
    // A new primer is needed here, because the first call has already turned the other one into a
    // counter.
    longnumber primer2 = fixed_primer(), key2;
    ASSERT_TRUE(cap_prep_pubkey(pub, primer2, cap_primer_bytes, key2, cap_key_bytes));
    expect_golden(g, "intrinsic_key", hex_bytes(key2.digits, cap_key_bytes));
}

TEST(cap_prep, password_keys_are_frozen)
{
    ellipdomain stretch;
    stretch.set_stretchdom_1024();
    std::vector<unsigned char> s(cap_salt_bytes);
    // The salt counts down from 255, and the cast wraps it back to 255 after byte 255.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (unsigned char)(255 - i);
    longnumber salt;
    salt.from_bytes(s.data(), (int)s.size());
    const auto g = golden();
    for (bool legacy : {false, true}) {
        // Made anew in each pass: cap_prep overwrites the primer with the counter, so a shared one
        // would make the second result depend on the first.
        longnumber primer = fixed_primer(), key;
        ASSERT_TRUE(cap_prep(wxT("cap password"), salt, primer, cap_primer_bytes, key, stretch, cap_rounds,
                             cap_key_bytes, legacy));
        // Forms the golden names, such as "current_key" and "legacy_counter". Salt, primer and
        // password are equal in both passes, so only the legacy flag can make the values differ.
        const std::string kind = legacy ? "legacy" : "current";
        expect_golden(g, kind + "_key", hex_bytes(key.digits, cap_key_bytes));
        expect_golden(g, kind + "_counter", hex_bytes(primer.digits, cap_primer_bytes));
    }
}

TEST(cap_keystream, blocks_follow_the_counter)
{
    // Block 1 of a stream is block 0 of the stream whose counter is one higher.
    longnumber key = fixed_primer(), counter;
    counter.setint(41);
    // setint alone doesn't promise the full counter width, so the number is widened to
    // cap_primer_bytes before the stream uses it.
    counter.resize(cap_primer_bytes, 0);
    longnumber next;
    next.setint(42);
    next.resize(cap_primer_bytes, 0);
    cap_keystream a(key, counter), b(key, next);
    std::vector<unsigned char> two(1024, 0), one(512, 0);
    ASSERT_TRUE(a.apply(two.data(), two.size()));
    ASSERT_TRUE(b.apply(one.data(), one.size()));
    // Stream a starts at counter 41, so its second 512 bytes belong to counter 42, where stream b
    // starts.
    EXPECT_EQ(std::vector<unsigned char>(two.begin() + 512, two.end()), one);
    // Without this check, a stream that ignored the counter and repeated one block would pass the
    // comparison above.
    EXPECT_NE(std::vector<unsigned char>(two.begin(), two.begin() + 512), one);

    // Byte by byte and in one piece give the same stream.
    cap_keystream c(key, counter);
    for (size_t i = 0; i < 1024; ++i) {
        unsigned char k = 0;
        ASSERT_TRUE(c.next(k));
        ASSERT_EQ(k, two[i]) << i;
    }
}

TEST(decap_file, intrinsic_round_trip)
{
    // 700 bytes take the head past the first 512-byte keystream block, so the round trip needs the
    // step to the next block as well.
    const std::string head = head_with_mark(700);
    // The "X:" in here must not matter: the search has to stop at the first mark, the one that
    // ends the head.
    const std::string rest = "the uncapped rest X: of the cipher file";
    const std::string file = capped_file(wxT("intrinsic"), head, rest, false);
    EXPECT_EQ(file.size(), cap_primer_bytes + head.size() + rest.size());
    // The start of the head must not be readable anywhere in the file, which shows that capping
    // really changed it.
    EXPECT_EQ(file.find(head.substr(0, 32)), std::string::npos);

    decap_run r = decap(file, wxT("intrinsic"), wxT("X:"), true, false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.decapped, head);
    // The offset counts from the start of the file, primer included, and points at the first
    // uncapped byte. The byte number in the message counts from the start of the head instead,
    // hence 700.
    EXPECT_EQ(r.offset, (int)(cap_primer_bytes + head.size()));
    EXPECT_EQ(r.said, "Successful decapping :-)\nEnd Mark was found at byte 700");

    // With head_only false the uncapped rest is copied after the head, and with verbose false even
    // a success prints nothing.
    decap_run whole = decap(file, wxT("intrinsic"), wxT("X:"), false, false, false);
    EXPECT_TRUE(whole.ok);
    EXPECT_EQ(whole.decapped, head + rest);
    EXPECT_EQ(whole.said, "");
}

TEST(decap_file, password_round_trips_need_the_same_derivation)
{
    // Each derivation is 13 rounds on the 1024-bit domain: five of them here.
    const std::string head = head_with_mark(90, 7);
    for (bool legacy : {false, true}) {
        const std::string file = capped_file(wxT("secret words"), head, "body", legacy);
        // A password file carries its salt as well as the primer; the 4 is the length of "body".
        EXPECT_EQ(file.size(), cap_salt_bytes + cap_primer_bytes + head.size() + 4);
        decap_run r = decap(file, wxT("secret words"), wxT("X:"), true, legacy);
        EXPECT_TRUE(r.ok) << legacy;
        EXPECT_EQ(r.decapped, head);
        EXPECT_EQ(r.offset, (int)(cap_salt_bytes + cap_primer_bytes + head.size()));
        EXPECT_EQ(r.said, "Successful decapping :-)\nEnd Mark was found at byte 90");
        // Each pass caps and decaps once, which makes four derivations. Trying the wrong ones in
        // the first pass only adds a single fifth, as "intrinsic" uses the point and not the
        // password.
        if (legacy)
            continue;
        // The other derivation does not give the head back, nor does "intrinsic".
        // (Their keystreams may, rarely, make an "X:" of the random bytes.)
        for (auto [key, other_legacy] :
             {std::pair<const wchar_t*, bool>{L"secret words", true}, {L"intrinsic", false}}) {
            decap_run wrong = decap(file, key, wxT("X:"), true, other_legacy, false);
            EXPECT_EQ(wrong.said, "");
            // Both outcomes are allowed, since two random bytes are "X:" once in 65536 cases. A
            // chance hit must still not give the true head, and a miss must leave no file.
            if (wrong.ok) {
                EXPECT_NE(wrong.decapped, head);
            } else {
                EXPECT_FALSE(wrong.decap_exists);
            }
        }
    }
}

TEST(decap_file, the_search_gives_up_after_5000_bytes)
{
    // The mark's last byte is byte 5000 here, the last position at which it is still found.
    const std::string at_limit = head_with_mark(5000, 3);
    decap_run found = decap(capped_file(wxT("intrinsic"), at_limit, "rest", false), wxT("intrinsic"), wxT("X:"),
                            true, false);
    EXPECT_TRUE(found.ok);
    EXPECT_EQ(found.decapped, at_limit);
    EXPECT_EQ(found.offset, (int)(cap_primer_bytes + 5000));

    // One byte longer, so the mark ends at byte 5001. The file goes on with "rest", so the search
    // stops at its limit and not at the end of the file, which has a different message.
    const std::string beyond = head_with_mark(5001, 3);
    decap_run lost = decap(capped_file(wxT("intrinsic"), beyond, "rest", false), wxT("intrinsic"), wxT("X:"),
                           true, false);
    EXPECT_FALSE(lost.ok);
    EXPECT_FALSE(lost.decap_exists);
    EXPECT_EQ(lost.said, "Could not decap, \nend mark not found after 5 kbyte!\nAborted!");
}

TEST(decap_file, the_first_end_mark_ends_the_head)
{
    // Two heads in a row put marks at the ends of bytes 100 and 150, both under the cap.
    const std::string head = head_with_mark(100, 4) + head_with_mark(50, 5);
    decap_run r = decap(capped_file(wxT("intrinsic"), head, "", false), wxT("intrinsic"), wxT("X:"), true, false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.decapped, head.substr(0, 100));
    // The offset stops right after the first mark, although the bytes that follow it are still
    // capped.
    EXPECT_EQ(r.offset, (int)cap_primer_bytes + 100);
}

TEST(decap_file, a_longer_end_mark)
{
    // The mark has 14 characters but 17 bytes in UTF-8, since the first letter takes two bytes and
    // the currency sign three. It is found only if it is compared as UTF-8 bytes.
    const std::string mark = "\xc3\xa9nd of head \xe2\x82\xac:";
    std::string head = head_with_mark(300, 9);
    // Cuts off the "X:" that head_with_mark adds, leaving 298 random bytes before the long mark.
    head = head.substr(0, 298) + mark;
    decap_run r = decap(capped_file(wxT("intrinsic"), head, "tail", false), wxT("intrinsic"), wx(mark), true, false);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.decapped, head);
}

TEST(decap_file, refusals)
{
    // Nothing follows the head, so dropping the last byte removes the ':' of the mark and the
    // search runs out of file.
    const std::string file = capped_file(wxT("intrinsic"), head_with_mark(60), "", false);
    // The key decides what is read first: "pw" needs a salt, "intrinsic" starts with the primer.
    // In the UTF-8 case 34 characters of three bytes each make 102 bytes, so a mark can be refused
    // with fewer than 50 characters.
    struct refusal {
        const char* what;
        std::string bytes;
        const wchar_t* key;
        wxString mark;
        const char* said;
    } cases[] = {
        {"short primer", file.substr(0, 511), L"intrinsic", wxT("X:"), "Could not read counter primer!\naborting"},
        {"short salt", file.substr(0, 255), L"pw", wxT("X:"), "Could not even read salt!\naborting"},
        {"file ends before the mark", file.substr(0, file.size() - 1), L"intrinsic", wxT("X:"),
         "Error, file to cap exhausted!\n end mark not encountered!"},
        {"file ends inside the window", file.substr(0, 513), L"intrinsic", wxT("X:"),
         "Error, file to cap exhausted!\n end mark not encountered!"},
        {"end mark over 50 characters", file, L"intrinsic", wxString('m', 51),
         "Are you Nuts!\nMore than 50 chars Endmark is crazy\nAborting!"},
        {"end mark of 100 UTF-8 bytes", file, L"intrinsic", wxString(wxUniChar(0x20ac), 34),
         "Are you Nuts!\nMore than 50 chars Endmark is crazy\nAborting!"},
        // An empty mark would be "found" before the first byte under any key.
        {"empty end mark", file, L"intrinsic", wxT(""), "Error, empty end mark!\nDo Nothing."},
        {"empty end mark, any password", file, L"not the key", wxT(""), "Error, empty end mark!\nDo Nothing."},
    };
    for (const refusal& c : cases) {
        decap_run r = decap(c.bytes, c.key, c.mark, true, false);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.said, c.said) << c.what;
        EXPECT_FALSE(r.decap_exists) << c.what;
    }

    // A missing input needs its own call, because decap() always writes the capped file first.
    temp_dir dir;
    int offset = 0;
    stdout_capture out;
    EXPECT_FALSE(decap_file(wxT("intrinsic"), wx(dir.file("none")), wx(dir.file("d")), wxT("X:"),
                            recipient_point(), offset, true, true, false));
    EXPECT_EQ(out.text(), "file to decap does not exist!\nDo Nothing.");
}

namespace {

// A long end mark that a wrong keystream does not make by chance.
const char* const long_mark = "end of the capped head:";

// A different multiple of the same base point. Decapping with it derives another key, so the mark
// isn't found and the decap fails only after the search has begun.
ellpoint other_point()
{
    ellipdomain p256;
    ellpoint a;
    a.assign(p256.d0);
    longnumber k;
    k.setint(54321);
    ellpoint::kmult(a, k, p256, 0);
    return a;
}

struct decap_scene {
    const char* what;
    // Prepares the folder (which holds "c.elc") and returns the decap file's name.
    std::string (*setup)(const temp_dir& dir);
    // Passes other_point() to decap_file in place of the recipient's point.
    bool wrong_key;
    bool truncated; // the capped file ends before its end mark
    const char* said;
};

// Shared by the two scenes in which the name is acceptable and the decap itself fails, so the
// older content has to survive a run that got as far as searching.
std::string existing_file(const temp_dir& dir)
{
    write_bytes(dir.file("c.elcdecap"), "an older file the user keeps");
    return dir.file("c.elcdecap");
}

} // namespace

// Whatever the decap file's name leads to, a decap that fails or is refused
// leaves every file as it was: nothing removed, truncated or written through.
TEST(decap_file, a_failed_or_refused_decap_leaves_everything_as_it_was)
{
    // The "X:" from head_with_mark is ordinary data here, as these scenes search for long_mark.
    const std::string head = head_with_mark(200, 11) + long_mark;
    const std::string capped = capped_file(wxT("intrinsic"), head, "the rest of the file", false);
    const char* const link_or_special = "decap file name is taken by a link or special file!\nDo Nothing.";
    const decap_scene scenes[] = {
        {"an existing file, wrong key", existing_file, true, false,
         "Error, file to cap exhausted!\n end mark not encountered!"},
        {"an existing file, cut capped file", existing_file, false, true,
         "Error, file to cap exhausted!\n end mark not encountered!"},
        {"the capped file itself", [](const temp_dir& d) { return d.file("c.elc"); }, false, false,
         "decap file would overwrite the file to decap!\nDo Nothing."},
        {"a hard link to the capped file",
         [](const temp_dir& d) {
             // A hard link has another name but is the same file, so comparing paths can't detect
             // it; the files' identity has to be compared.
             EXPECT_EQ(::link(d.file("c.elc").c_str(), d.file("hard").c_str()), 0);
             return d.file("hard");
         },
         false, false, "decap file would overwrite the file to decap!\nDo Nothing."},
        {"the capped file by another path", [](const temp_dir& d) { return d.path() + "/./c.elc"; }, false, false,
         "decap file would overwrite the file to decap!\nDo Nothing."},
        {"a link to another file",
         [](const temp_dir& d) {
             write_bytes(d.file("victim"), "must not be truncated");
             // The target is relative and resolves in the link's own folder, so it names the
             // victim file just written.
             EXPECT_EQ(::symlink("victim", d.file("link").c_str()), 0);
             return d.file("link");
         },
         false, false, link_or_special},
        {"a link to the capped file",
         [](const temp_dir& d) {
             // Expects the link message and not the overwrite one: the name is judged as a link
             // before its target is compared with the capped file.
             EXPECT_EQ(::symlink("c.elc", d.file("link").c_str()), 0);
             return d.file("link");
         },
         false, false, link_or_special},
        {"a dangling link",
         [](const temp_dir& d) {
             // The target doesn't exist, so a check that follows links would see a free name, and
             // opening it for writing could create "nowhere".
             EXPECT_EQ(::symlink("nowhere", d.file("link").c_str()), 0);
             return d.file("link");
         },
         false, false, link_or_special},
        {"a FIFO",
         [](const temp_dir& d) {
             // Opening a FIFO for writing normally blocks until a reader comes, so the refusal has
             // to come before any such open or the test would hang.
             EXPECT_EQ(::mkfifo(d.file("fifo").c_str(), 0600), 0);
             return d.file("fifo");
         },
         false, false, link_or_special},
        {"a device node",
         [](const temp_dir& d) {
             // A null device of our own (needs the right to make one; else a FIFO stands in).
             if (::mknod(d.file("dev").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
                 EXPECT_EQ(::mkfifo(d.file("dev").c_str(), 0600), 0);
             }
             return d.file("dev");
         },
         false, false, link_or_special},
        {"a folder",
         [](const temp_dir& d) {
             EXPECT_EQ(::mkdir(d.file("sub").c_str(), 0700), 0);
             return d.file("sub");
         },
         false, false, link_or_special},
        {"a missing folder", [](const temp_dir& d) { return d.file("missing/c.elcdecap"); }, false, false,
         "could not create decap file!\nDo Nothing."},
    };
    for (const decap_scene& s : scenes) {
        temp_dir dir;
        // Cutting 30 bytes takes the 20 bytes of clear text and the last 10 of the 23-byte mark,
        // so the head is there but its mark is incomplete.
        write_bytes(dir.file("c.elc"), s.truncated ? capped.substr(0, capped.size() - 30) : capped);
        const std::string out_name = s.setup(dir);
        // Taken after setup, so that the links, victims and special files it made are part of the
        // state that must not change.
        const std::string before = folder_state(dir.path());
        int offset = -1;
        stdout_capture out;
        // head_only is false, so a decap that wrongly went ahead would write the rest of the file
        // too.
        EXPECT_FALSE(decap_file(wxT("intrinsic"), wx(dir.file("c.elc")), wx(out_name), wx(long_mark),
                                s.wrong_key ? other_point() : recipient_point(), offset, true, false, false))
            << s.what;
        EXPECT_EQ(out.text(), s.said) << s.what;
        EXPECT_EQ(folder_state(dir.path()), before) << s.what;
    }
}

TEST(decap_file, an_existing_file_is_replaced_only_on_success)
{
    const std::string head = head_with_mark(200, 12) + long_mark;
    temp_dir dir;
    write_bytes(dir.file("c.elc"), capped_file(wxT("intrinsic"), head, "rest", false));
    // Old content under the decap name makes this a replacement and not a first write.
    write_bytes(dir.file("c.elcdecap"), "old");
    int offset = -1;
    stdout_capture out;
    EXPECT_TRUE(decap_file(wxT("intrinsic"), wx(dir.file("c.elc")), wx(dir.file("c.elcdecap")), wx(long_mark),
                           recipient_point(), offset, false, true, false));
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(read_bytes(dir.file("c.elcdecap")), head);
    EXPECT_EQ(listing(dir.path()), "c.elc\nc.elcdecap\n"); // no temporary file left
    struct stat st;
    ASSERT_EQ(::stat(dir.file("c.elcdecap").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, which must be read and write
    // for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u); // a decapped head is plaintext
}

// "Successful decapping" is said only once the decap file is complete.
TEST(decap_file, a_write_that_fails_late_is_a_failure_without_success_message)
{
    const std::string head = head_with_mark(300, 13) + long_mark;
    // Long enough to pass the size limit set below, while the 323-byte head stays far under it.
    const std::string rest(40000, 'r');
    temp_dir dir;
    // Both files are written before the limit starts, since the capped file itself is larger than
    // 10000 bytes.
    write_bytes(dir.file("c.elc"), capped_file(wxT("intrinsic"), head, rest, false));
    write_bytes(dir.file("c.elcdecap"), "old");
    const std::string before = folder_state(dir.path());
    int offset = -1;
    // Declared outside the blocks so that the checks run after the capture and the limit have
    // ended; a failure report printed to stdout would otherwise land in the capture.
    bool ok;
    std::string said;
    {
        stdout_capture out;
        {
            // The inner block confines the limit to the decap call, so nothing the test does
            // afterwards is subject to it.
            file_size_limit limit(10000); // the head fits, the rest does not
            ok = decap_file(wxT("intrinsic"), wx(dir.file("c.elc")), wx(dir.file("c.elcdecap")), wx(long_mark),
                            recipient_point(), offset, true, false, false);
        }
        said = out.text();
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(said.find("Successful"), std::string::npos) << said;
    // Buffered output may report the failure either at a write or only when the file is closed, so
    // both messages are accepted.
    EXPECT_TRUE(said == "could not write decap file!\naborting" || said == "couldnt close decapfile for good")
        << said;
    // The file holding "old" must be unchanged even though the head was found and decapped before
    // the failure.
    EXPECT_EQ(folder_state(dir.path()), before);
}
