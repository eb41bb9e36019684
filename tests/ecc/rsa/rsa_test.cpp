// The RSA key object: self-tests, padding, the block transforms (checked
// against openssl's raw public transform), the text files and the hybrid cipher.
#include "ecc/rsa/rsakey.h"

#include "tests/ecc/domfile_util.h"
#include "tests/support/test_util.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <sstream>
#include <vector>

namespace {

longnumber hex(const std::string& text)
{
    longnumber v;
    v.from_hex(wxString::FromUTF8(text.c_str()));
    return v;
}

// Reads pairs separated by white space, so name and value may even stand on different lines. A
// token starting with # drops the rest of its line. If the file is missing the map is empty, and
// test_key then gets empty strings for its numbers.
std::map<std::string, std::string> key_values()
{
    std::ifstream in(test_data("ecc/rsa/rsa1024.txt"));
    std::map<std::string, std::string> values;
    std::string name, value;
    while (in >> name) {
        if (name[0] == '#') {
            std::getline(in, value);
            continue;
        }
        in >> value;
        values[name] = value;
    }
    return values;
}

struct test_key {
    // Must stay the first member: members are initialised in the order they are declared, and the
    // numbers below read from this map.
    std::map<std::string, std::string> v = key_values();
    longnumber e = hex(v["e"]), n = hex(v["n"]), d = hex(v["d"]), p = hex(v["p"]), q = hex(v["q"]);
};

// Takes the whole capacity, zero bytes at the top included, not just the significant part.
std::vector<unsigned char> bytes_of(const longnumber& x)
{
    return std::vector<unsigned char>(x.digits, x.digits + x.capacity);
}

// The first byte of the vector becomes the lowest digit, so a message keeps its byte order in
// memory.
longnumber from_vector(const std::vector<unsigned char>& b)
{
    longnumber x;
    x.from_bytes(b.data(), (int)b.size());
    return x;
}

// Numbers here are stored lowest byte first, while openssl takes raw RSA blocks highest byte
// first. The bytes 01 02 03 become 03 02 01.
std::string big_endian(const unsigned char* le, size_t n)
{
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = (char)le[n - 1 - i];
    return out;
}

} // namespace

TEST(rsa_key, self_tests_set_the_state)
{
    test_key k;
    // The arguments decide which state can be reached: 1 with e and n alone, 2 with d added, 3
    // with p and q. A private key that fails its self-test gets 0. The third argument is the block
    // size, and 0 lets a private key work it out from n.
    rsakey plain(wxT("id1"), wxT("holder"), 0, k.e, k.n, k.d);
    EXPECT_EQ(plain.state, 2);
    EXPECT_EQ(plain.blosiz, 127u); // bytes(n) - 1 for a 1024-bit n
    EXPECT_EQ(plain.selftest(), 1);

    // No n is passed to this constructor; the key has to form it from p and q, which the
    // comparison below checks.
    rsakey crt(wxT("id2"), wxT("holder"), 0, k.e, k.p, k.q, k.d);
    EXPECT_EQ(crt.state, 3);
    EXPECT_EQ(crt.n.compare(k.n), 0);
    EXPECT_EQ(crt.selftest_crt(), 1);

    longnumber wrong_d(k.d);
    // With d one too large, raising to e and then to d no longer gives back the test number, so
    // the constructor leaves the key at state 0.
    wrong_d.increment();
    rsakey broken(wxT("id3"), wxT("holder"), 0, k.e, k.n, wrong_d);
    EXPECT_EQ(broken.state, 0);

    rsakey pub(wxT("id4"), wxT("holder"), 0, k.e, k.n);
    EXPECT_EQ(pub.state, 1);
    // A public key given 0 keeps 0, unlike the private key above. The hybrid cipher refuses such a
    // key.
    EXPECT_EQ(pub.blosiz, 0u);

    rsakey placeholder;
    EXPECT_EQ(placeholder.state, 0);
    EXPECT_EQ(placeholder.blosiz, 0u);
}

TEST(rsa_key, a_modulus_below_the_test_number_fails)
{
    // n = 11 * 13 = 143, e = 7, d = 103 (7 * 103 = 721 = 6 * 120 + 1): a real
    // key pair, but 123,456,789 does not survive reduction mod 143.
    longnumber e, n, d;
    e.setint(7);
    n.setint(143);
    d.setint(103);
    // 123,456,789 = 143 * 863,334 + 27, so the round trip can give back 27 at best and never the
    // test number.
    rsakey small(wxT("s"), wxT("s"), 1, e, n, d);
    EXPECT_EQ(small.state, 0);
}

TEST(rsa_key, check_blosiz_mends_only_oversized_values)
{
    test_key k;
    rsakey key(wxT("id"), wxT("holder"), 50, k.e, k.n, k.d);
    EXPECT_EQ(key.blosiz, 50u); // a given value is stored as it is
    stdout_capture quiet;
    // The return value is the limit, not the stored size: 50 is below 127, so it stays as it is
    // and nothing is printed.
    EXPECT_EQ(key.check_blosiz(), 127u);
    EXPECT_EQ(quiet.text(), "");
    EXPECT_EQ(key.blosiz, 50u);
    // Above the limit of 127, so this time the field itself is changed and a message is printed.
    key.blosiz = 500;
    stdout_capture said;
    EXPECT_EQ(key.check_blosiz(), 127u);
    EXPECT_EQ(said.text(), "blosiz was defective \n and had to be resized!");
    EXPECT_EQ(key.blosiz, 127u);

    rsakey zero; // n = 0: the limit is the 16-bit one
    EXPECT_EQ(zero.check_blosiz(), 65535u);
}

TEST(rsa_key, assign_copies_the_key)
{
    test_key k;
    // The key with p and q is used because it has the most to copy; a state of 3 without them
    // would be unusable.
    rsakey crt(wxT("id2"), wxT("holder"), 0, k.e, k.p, k.q, k.d);
    rsakey copy;
    copy.assign(crt);
    EXPECT_EQ(copy.state, 3);
    EXPECT_EQ(copy.id, wxT("id2"));
    EXPECT_EQ(copy.n.compare(k.n), 0);
    EXPECT_EQ(copy.d.compare(k.d), 0);
    EXPECT_EQ(copy.p.compare(k.p), 0);
    EXPECT_EQ(copy.blosiz, 127u);
    // The mark on the private exponent has to travel with the value, or the copy would be handled
    // as an ordinary number.
    EXPECT_TRUE(copy.d.secret);
}

TEST(rsa_padding, refuses_too_much_padding)
{
    struct refusal {
        uint32_t block, pad;
    } cases[] = {{10, 6}, {4, 0}, {3, 3}, {0, 0}, {5, 1}};
    // Every pair leaves fewer than 5 bytes per block after the padding: 10 - 6 = 4, 5 - 1 = 4, 3 -
    // 3 = 0. Four bytes would hold the length word and nothing more. The smallest payload area
    // that works, 5 bytes, is tested further down.
    for (const refusal& c : cases) {
        longnumber m;
        m.setint(0x123456);
        stdout_capture out;
        EXPECT_EQ(prep_rsa(m, c.block, c.pad), -1) << c.block << " " << c.pad;
        EXPECT_EQ(out.text(), "too much padding error! \n nothing left for codin!");
        // A refused call must leave the message alone, so it is still the three bytes of 0x123456.
        EXPECT_EQ(m.setsize(1), 3u);
    }
}

TEST(rsa_padding, small_worked_case)
{
    longnumber m;
    const unsigned char msg[3] = {0xa1, 0xb2, 0xc3};
    m.from_bytes(msg, 3);
    // Each block has 10 - 2 = 8 payload bytes. The length word takes 4 and the message 3, and 7
    // fit into one block.
    EXPECT_EQ(prep_rsa(m, 10, 2), 1);
    ASSERT_EQ(m.capacity, 10u);
    // The length 3 as four bytes, lowest first, then the message. The last three bytes of the
    // block are random filler and cannot be compared.
    const unsigned char head[7] = {3, 0, 0, 0, 0xa1, 0xb2, 0xc3};
    EXPECT_EQ(std::vector<unsigned char>(m.digits, m.digits + 7),
              std::vector<unsigned char>(head, head + 7));
    // The length word tells where the message ends, so the filler byte inside the payload area is
    // not returned.
    EXPECT_EQ(clean_rsa(m, 10, 2), 3u);
    EXPECT_EQ(std::vector<unsigned char>(m.digits, m.digits + 3),
              std::vector<unsigned char>(msg, msg + 3));
}

TEST(rsa_padding, five_payload_bytes_per_block)
{
    std::vector<unsigned char> msg(23);
    for (size_t i = 0; i < msg.size(); ++i)
        msg[i] = (unsigned char)(i + 1);
    longnumber m = from_vector(msg);
    // 27 stream bytes in 5-byte payload areas: 6 blocks, 5 padding areas filled
    // while payload remained, then one closing random stretch.
    EXPECT_EQ(prep_rsa(m, 10, 5), 6);
    ASSERT_EQ(m.capacity, 60u);
    EXPECT_EQ(m.digits[0], 23);
    // Bytes 0 to 3 are the length word, which leaves a single payload byte in block 1. Padding
    // follows in bytes 5 to 9.
    EXPECT_EQ(m.digits[4], 1);  // first message byte ends block 1's payload
    EXPECT_EQ(m.digits[10], 2); // block 2 starts after five padding bytes
    EXPECT_EQ(clean_rsa(m, 10, 5), 23u);
    EXPECT_EQ(std::vector<unsigned char>(m.digits, m.digits + 23), msg);
}

TEST(rsa_padding, padding_differs_between_calls)
{
    longnumber a, b;
    a.setint(0x77);
    b.setint(0x77);
    // Only 5 of the 40 bytes are fixed, the length word and the 0x77. The other 35 are random, so
    // two equal results by chance are out of the question in practice.
    prep_rsa(a, 40, 30);
    prep_rsa(b, 40, 30);
    EXPECT_NE(bytes_of(a), bytes_of(b));
}

TEST(rsa_padding, clean_refuses_bad_input)
{
    // 15 bytes are not a whole number of 10-byte blocks. The number must come back with its size
    // unchanged.
    longnumber odd(15);
    stdout_capture out;
    EXPECT_EQ(clean_rsa(odd, 10, 2), 0u);
    EXPECT_EQ(out.text(), "Inconsisten Blocklength \n -> aborting clean_rsa()");
    EXPECT_EQ(odd.capacity, 15u);

    // A length word larger than the blocks hold.
    std::vector<unsigned char> blocks(20, 0);
    // Two blocks of 10 with 2 padding bytes each carry 16 payload bytes, 12 of them after the
    // length word. A claimed length of 200 would read past the end, so it has to be refused before
    // anything is copied.
    blocks[0] = 200;
    longnumber padded = from_vector(blocks);
    stdout_capture out2;
    EXPECT_EQ(clean_rsa(padded, 10, 2), 0u);
    EXPECT_NE(out2.text().find("length word exceeds"), std::string::npos);
    EXPECT_EQ(padded.capacity, 20u);
}

TEST(rsa_transform, private_blocks_open_with_openssl)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "openssl not installed";
    test_key k;
    rsakey key(wxT("id"), wxT("holder"), 0, k.e, k.n, k.d);
    ASSERT_EQ(key.state, 2);
    std::vector<unsigned char> msg(300);
    for (size_t i = 0; i < msg.size(); ++i)
        msg[i] = (unsigned char)(i * 7 + 1);
    longnumber m = from_vector(msg);
    ASSERT_EQ(enciph_rsa(m, key), 1);
    // Each block grows by one byte: 127 padded bytes go in, and a result below the 1024-bit n
    // needs 128.
    ASSERT_EQ(m.capacity % 128, 0u);

    // openssl raises every block to e; the results must be our padded blocks.
    temp_dir dir;
    std::vector<unsigned char> padded;
    for (uint32_t b = 0; b < m.capacity / 128; ++b) {
        write_bytes(dir.file("c.bin"), big_endian(m.digits + b * 128, 128));
        int status = 0;
        run_command("openssl pkeyutl -encrypt -pubin -inkey " + test_data("ecc/rsa/rsa1024_pub.pem") +
                        " -pkeyopt rsa_padding_mode:none -in " + dir.file("c.bin") + " -out " +
                        dir.file("p.bin"),
                    &status);
        ASSERT_EQ(status, 0);
        const std::string be = read_bytes(dir.file("p.bin"));
        ASSERT_EQ(be.size(), 128u);
        EXPECT_EQ(be[0], '\0'); // the padded block is below 256^127
        // Turns the block round again and leaves out be[0], the zero byte just checked. i = 0
        // takes be[127], the lowest byte, and i = 126 takes be[1].
        for (size_t i = 0; i < 127; ++i)
            padded.push_back((unsigned char)be[127 - i]);
    }
    longnumber joined = from_vector(padded);
    // The block length of 127 and padding of 2 must match what enciph_rsa used. The 300 bytes and
    // the length word make 304, which at 125 payload bytes per block fill three blocks.
    EXPECT_EQ(clean_rsa(joined, 127, 2), 300u);
    EXPECT_EQ(std::vector<unsigned char>(joined.digits, joined.digits + 300), msg);
}

TEST(rsa_transform, round_trip_in_both_states)
{
    test_key k;
    rsakey plain(wxT("id"), wxT("holder"), 0, k.e, k.n, k.d);
    rsakey crt(wxT("id"), wxT("holder"), 0, k.e, k.p, k.q, k.d);
    for (const rsakey* key : {&plain, &crt}) {
        // A block carries 125 payload bytes, so at most 121 message bytes fit beside the length
        // word. Size 1 takes one block, 122 and 123 take two, and 500 takes five.
        for (size_t size : {1, 122, 123, 500}) {
            std::vector<unsigned char> msg(size);
            for (size_t i = 0; i < size; ++i)
                msg[i] = (unsigned char)(i * 13 + 5);
            // The result is measured with setsize(1), which does not count zero bytes at the top.
            // A message ending in zero would seem to have lost its last byte.
            msg.back() = 0x5a;
            longnumber m = from_vector(msg);
            ASSERT_EQ(enciph_rsa(m, *key), 1);
            ASSERT_EQ(deciph_e_rsa(m, *key), 1);
            EXPECT_EQ(std::vector<unsigned char>(m.digits, m.digits + m.setsize(1)), msg)
                << "state " << key->state << " size " << size;
        }
    }
}

TEST(rsa_transform, refusals)
{
    test_key k;
    // Enough for deciph_e_rsa, which needs only e and n, so the later calls get as far as the
    // checks on the data. enciph_rsa needs d and stops at once.
    rsakey pub(wxT("id"), wxT("holder"), 0, k.e, k.n);
    longnumber m;
    m.setint(42);
    stdout_capture out;
    EXPECT_EQ(enciph_rsa(m, pub), 0);
    EXPECT_EQ(out.text(), "signature needs private key!!?!");

    // 261 bytes: two whole blocks of 128 and 5 left over.
    longnumber odd(128 * 2 + 5);
    stdout_capture out2;
    EXPECT_EQ(deciph_e_rsa(odd, pub), 0);
    EXPECT_EQ(out2.text(), "inconsistent length in deciph\n out Blockmodulus!");

    // A block whose e-th power has a non-zero top byte.
    std::vector<unsigned char> junk(128, 0xee);
    // Digit 127 is the top byte. A 1024-bit n has a top byte of at least 0x80, so 0x10 keeps the
    // block below the modulus and the refusal comes from the result, not from the input's size.
    junk[127] = 0x10;
    longnumber bad = from_vector(junk);
    stdout_capture out3;
    EXPECT_EQ(deciph_e_rsa(bad, pub), 0);
    EXPECT_EQ(out3.text(), "error in deciph_e_rsa \n hibyte not zero");
}

TEST(rsa_files, export_and_signature_text)
{
    test_key k;
    temp_dir dir;
    // The id doubles as the path of the exported file, with ".r_exp" added. That is why the folder
    // appears in the expected text as well.
    rsakey key(wxString::FromUTF8((dir.path() + "/alice").c_str()), wxT("Alice"), 0, k.e, k.n, k.d);
    ASSERT_EQ(key.export_pub(), 1);
    wxString n_dec;
    k.n.to_decimal(n_dec);
    EXPECT_EQ(read_bytes(dir.file("alice.r_exp")),
              "id: " + dir.path() + "/alice  Name: Alice  \n e: 65537  n: " +
                  std::string(n_dec.utf8_str()) + " ");

    // A default key has state 0, and only a key that has passed its check may be exported.
    rsakey unverified;
    stdout_capture out;
    EXPECT_EQ(unverified.export_pub(), 0);
    EXPECT_EQ(out.text(), "Key not verfied, cannot export!");

    longnumber s;
    s.setint(1234567);
    ASSERT_EQ(write_rsg(wxString::FromUTF8(dir.file("s.rsg").c_str()), s), 1);
    EXPECT_EQ(read_bytes(dir.file("s.rsg")), "rsg: 1234567");
    stdout_capture out2;
    // The folder "missing" does not exist, so the file cannot be opened and the call has to say
    // so.
    EXPECT_EQ(write_rsg(wxString::FromUTF8(dir.file("missing/s.rsg").c_str()), s), 0);
    EXPECT_EQ(out2.text(), "sig_text \n not opened error");
}

TEST(rsa_files, hybrid_round_trip)
{
    test_key k;
    rsakey plain(wxT("id"), wxT("holder"), 0, k.e, k.n, k.d);
    rsakey crt(wxT("id"), wxT("holder"), 0, k.e, k.p, k.q, k.d);
    temp_dir dir;
    struct trip {
        size_t size;
        int c;
        const rsakey* key;
    } trips[] = {{0, 26, &plain}, {3, 26, &crt}, {1, 40, &plain}, {10000, 64, &crt}, {50, 26, &plain}};
    // The sizes cover an empty file, files shorter than a block and one of many blocks, with both
    // kinds of private key.
    for (const trip& t : trips) {
        std::string content(t.size, '\0');
        for (size_t i = 0; i < t.size; ++i)
            content[i] = (char)(i * 31 + t.c);
        const std::string path = dir.file("plain" + std::to_string(t.size) + ".txt");
        write_bytes(path, content);
        // Passed by reference: each call replaces it with the name of the file it wrote. The
        // decipherer is therefore given the "_rsa" name and turns it into "_p".
        std::string name = path;
        ASSERT_EQ(rsa_enciph_file(name, *t.key, 4, 2, t.c), 1) << t.size;
        EXPECT_EQ(name, path + "_rsa");
        const std::string cipher = read_bytes(name);
        const size_t block = 2 * t.c;
        // The content plus 50 extra bytes, rounded up to whole blocks of 2 * c bytes. Size 0 with
        // c = 26 gives 50 bytes and one block of 52; size 3 gives 53 and needs two; 10000 with c =
        // 64 gives 10050 and 79 blocks of 128.
        const size_t blocks = (t.size + 50 + block - 1) / block;
        ASSERT_EQ(cipher.compare(0, 5, "rsa: "), 0);
        const size_t colon = cipher.find(':', 5);
        const int count = std::stoi(cipher.substr(5, colon - 5));
        // The file is "rsa: ", a decimal count, a colon, that many bytes, and then the blocks.
        // Nothing may follow them.
        EXPECT_EQ(cipher.size(), colon + 1 + count + blocks * block);
        // A shorter piece could turn up in the cipher text by chance, and an empty one is found in
        // every string.
        if (t.size >= 16) {
            EXPECT_EQ(cipher.find(content.substr(0, 16)), std::string::npos);
        }
        // Deciphering takes the same round number with its sign turned; the remaining parameters
        // must be the ones used to encipher.
        ASSERT_EQ(rsa_deciph_file(name, *t.key, -4, 2, t.c), 1) << t.size;
        EXPECT_EQ(name, path + "_p");
        EXPECT_EQ(read_bytes(name), content) << t.size;
    }
}

TEST(rsa_files, hybrid_refusals_leave_no_output)
{
    test_key k;
    rsakey key(wxT("id"), wxT("holder"), 0, k.e, k.n, k.d);
    rsakey pub(wxT("id"), wxT("holder"), 0, k.e, k.n);
    temp_dir dir;
    const std::string path = dir.file("doc.txt");
    write_bytes(path, "some text to encipher");
    std::string name = path;
    // One below the smallest c used in the round trips, 26.
    EXPECT_EQ(rsa_enciph_file(name, key, 4, 2, 25), 0);
    name = std::string(199, 'x');
    EXPECT_EQ(rsa_enciph_file(name, key, 4, 2, 26), 0);
    stdout_capture no_length;
    name = path;
    EXPECT_EQ(rsa_enciph_file(name, pub, 4, 2, 26), 0); // public key with no blosiz
    EXPECT_NE(no_length.text().find("unusable session-key length"), std::string::npos);
    // None of the refused calls above may have created the output file.
    EXPECT_FALSE(file_exists(path + "_rsa"));

    name = path;
    ASSERT_EQ(rsa_enciph_file(name, key, 4, 2, 26), 1);
    stdout_capture out;
    // A copy, because the call takes the name by reference and the cipher file is read through
    // name again below.
    std::string cname = name;
    EXPECT_EQ(rsa_deciph_file(cname, pub, -4, 2, 26), 0);
    EXPECT_EQ(out.text(), "cannot decipher, unknown private key!");

    // Damaged files: a truncated body, a broken count, a wrong round count.
    const std::string good = read_bytes(name);
    struct damage {
        std::string bytes;
        int rounds;
    } damages[] = {
        {good.substr(0, good.size() - 1), -4},
        {"rsa: 99999999999 :" + good.substr(good.find(':', 5) + 1), -4},
        {"rsa: -5 :" + good.substr(good.find(':', 5) + 1), -4},
        {"rsb" + good.substr(3), -4},
        {good, -3},
    };
    for (const damage& d : damages) {
        write_bytes(dir.file("bad.txt_rsa"), d.bytes);
        std::string bname = dir.file("bad.txt_rsa");
        stdout_capture said;
        EXPECT_EQ(rsa_deciph_file(bname, key, d.rounds, 2, 26), 0);
        // All five give the same message, so the user is not told which check failed.
        EXPECT_NE(said.text().find("wrong key or damaged rsa file"), std::string::npos);
        EXPECT_FALSE(file_exists(dir.file("bad.txt_p")));
    }
}

namespace {

struct rsa_scene {
    const char* what;
    // Prepares the output's name in the folder (which holds "doc.txt" and
    // "doc.txt_rsa"); the decipherer's output is "doc.txt_p".
    void (*setup)(const temp_dir& dir);
    // False for the scenes whose cipher file is good, so that only the output name can be the
    // reason for the refusal.
    bool damaged; // the cipher file is cut short
    const char* said;
};

} // namespace

// A hybrid run that fails or is refused leaves every file as it was: the
// output's name is written only by a run that succeeded, never through a link.
TEST(rsa_files, a_failed_or_refused_run_leaves_everything_as_it_was)
{
    test_key k;
    rsakey key(wxT("id"), wxT("holder"), 0, k.e, k.n, k.d);
    temp_dir made;
    write_bytes(made.file("doc.txt"), "the document");
    std::string name = made.file("doc.txt");
    ASSERT_EQ(rsa_enciph_file(name, key, 4, 2, 26), 1);
    // Made once and written into a new folder for each scene, so the scenes cannot affect each
    // other.
    const std::string cipher = read_bytes(name);
    const char* const special = "the output file name is taken by a link or special file!\nDo Nothing.";
    // The first scene fails while deciphering, with an ordinary file at the output name that must
    // survive. The others have a good cipher file and fail because of what stands at that name.
    // The hard link is an ordinary file too and has its own message: writing to it would destroy
    // the input.
    const rsa_scene scenes[] = {
        {"an existing file, damaged cipher file",
         [](const temp_dir& d) { write_bytes(d.file("doc.txt_p"), "an older plain file"); }, true,
         "cannot decipher:\nwrong key or damaged rsa file!"},
        {"a hard link to the cipher file",
         [](const temp_dir& d) { EXPECT_EQ(::link(d.file("doc.txt_rsa").c_str(), d.file("doc.txt_p").c_str()), 0); },
         false, "the output file would overwrite the input file!\nDo Nothing."},
        {"a link to another file",
         [](const temp_dir& d) {
             // The link's target exists and could be written, so following the link would do real
             // damage that the folder comparison shows.
             write_bytes(d.file("victim"), "must not be truncated");
             EXPECT_EQ(::symlink("victim", d.file("doc.txt_p").c_str()), 0);
         },
         false, special},
        {"a dangling link", [](const temp_dir& d) { EXPECT_EQ(::symlink("nowhere", d.file("doc.txt_p").c_str()), 0); },
         false, special},
        {"a FIFO", [](const temp_dir& d) { EXPECT_EQ(::mkfifo(d.file("doc.txt_p").c_str(), 0600), 0); }, false,
         special},
        {"a folder", [](const temp_dir& d) { EXPECT_EQ(::mkdir(d.file("doc.txt_p").c_str(), 0700), 0); }, false,
         special},
    };
    for (const rsa_scene& s : scenes) {
        temp_dir dir;
        write_bytes(dir.file("doc.txt"), "the document");
        write_bytes(dir.file("doc.txt_rsa"), s.damaged ? cipher.substr(0, cipher.size() - 1) : cipher);
        s.setup(dir);
        // Taken after the setup, so that the link, FIFO or folder is itself part of what has to
        // stay unchanged.
        const std::string before = folder_state(dir.path());
        std::string cname = dir.file("doc.txt_rsa");
        stdout_capture out;
        EXPECT_EQ(rsa_deciph_file(cname, key, -4, 2, 26), 0) << s.what;
        EXPECT_EQ(out.text(), s.said) << s.what;
        EXPECT_EQ(folder_state(dir.path()), before) << s.what;
    }

    // The encipherer likewise: its output name a link to the document itself.
    temp_dir dir;
    write_bytes(dir.file("doc.txt"), "the document");
    // Following this link would overwrite the document while it is being read.
    ASSERT_EQ(::symlink("doc.txt", dir.file("doc.txt_rsa").c_str()), 0);
    const std::string before = folder_state(dir.path());
    std::string pname = dir.file("doc.txt");
    stdout_capture out;
    EXPECT_EQ(rsa_enciph_file(pname, key, 4, 2, 26), 0);
    EXPECT_EQ(out.text(), special);
    EXPECT_EQ(folder_state(dir.path()), before);
}

TEST(rsa_files, an_existing_output_is_replaced_only_on_success)
{
    test_key k;
    rsakey key(wxT("id"), wxT("holder"), 0, k.e, k.n, k.d);
    temp_dir dir;
    write_bytes(dir.file("doc.txt"), "the document");
    write_bytes(dir.file("doc.txt_rsa"), "an old cipher file");
    std::string name = dir.file("doc.txt");
    ASSERT_EQ(rsa_enciph_file(name, key, 4, 2, 26), 1);
    // An ordinary file at the output name is no reason to refuse, unlike a link or a folder; a
    // successful run replaces it.
    EXPECT_NE(read_bytes(name), "an old cipher file");
    ASSERT_EQ(rsa_deciph_file(name, key, -4, 2, 26), 1);
    EXPECT_EQ(read_bytes(name), "the document");
    EXPECT_EQ(listing(dir.path()), "doc.txt\ndoc.txt_p\ndoc.txt_rsa\n"); // no temporary file left
}
