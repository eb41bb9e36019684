// "Do Encipher" as a plain function: round trips through an independent
// reader, the outside reference, and every refusal before a file is made.
#include "pkcipher/ell_encipher.h"

#include "bignum/longnumber.h"
#include "core/messages.h"
#include "ecc/curve/ellpoint.h"
#include "ecc/globals.h"
#include "pkcipher/cipher_formats.h"
#include "pkcipher/pk_questions.h"
#include "tests/ecc/ecc_test_util.h"
#include "tests/pkcipher/pk_test_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

std::string pattern(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xff);
    return s;
}

class Encipher : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_pk_seams();
        who_ = make_recipient(cur_domain, "bob_01");
        plain_dir_ = dir_.file("plain");
        cipher_dir_ = dir_.file("ciph");
        ASSERT_EQ(mkdir(plain_dir_.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(cipher_dir_.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        reset_pk_seams();
        set_ephemeral_scalar_hook(nullptr);
    }
    encipher_request request(const std::string& plain, const std::string& output, int cipher, bool cap = false)
    {
        encipher_request rq;
        rq.plain_path = wxString::FromUTF8(plain);
        rq.output_path = wxString::FromUTF8(output);
        rq.cipher_index = cipher;
        rq.domain_name = who_.pub.domname;
        who_.pub.a.x.to_hex(rq.ax, 0);
        who_.pub.a.y.to_hex(rq.ay, 0);
        rq.nada_cap = cap;
        rq.recipient = &who_.pub;
        return rq;
    }
    encipher_result run(const encipher_request& rq)
    {
        wxString plain;
        ellipdomain dom;
        return elliptic_encipher_file(rq, plain, dom);
    }
    void answer_cap(const std::string& word, bool legacy)
    {
        pk_seams().cap_question = [word, legacy](wxWindow*, const wxString&, wxString& k, bool& l) {
            EXPECT_EQ(k, "intrinsic"); // the preset
            k = wxString::FromUTF8(word);
            l = legacy;
            return 1;
        };
    }

    armed_session session_;
    temp_dir dir_;
    std::string plain_dir_, cipher_dir_;
    test_recipient who_;
};

} // namespace

TEST_F(Encipher, EveryCipherEverySizeUncapped)
{
    const size_t sizes[] = {0, 1, 30, 4095, 4096, 4097, size_t(1) << 20};
    for (int c = 0; c < encipher_cipher_count; ++c) {
        for (size_t n : sizes) {
            SCOPED_TRACE(std::string(encipher_cipher_name(c).utf8_str()) + " " + std::to_string(n));
            const std::string plain = plain_dir_ + "/my data X: file.b n";
            const std::string bytes = pattern(n, unsigned(c));
            write_bytes(plain, bytes);
            const std::string out = cipher_dir_ + "/c" + std::to_string(c) + "_" + std::to_string(n);
            ASSERT_EQ(run(request(plain, out, c)), encipher_result::done);
            const test_restore r = restore_for_test(out, who_, cur_domain);
            ASSERT_TRUE(r.ok) << r.why;
            EXPECT_EQ(r.name, "my_data_X__file.b_n");
            EXPECT_TRUE(r.bytes == bytes);
            EXPECT_EQ(r.header.rfind("kid: bob_01 domnam: p256r1\n Bx: ", 0), 0u);
            std::remove((cipher_dir_ + "/my_data_X__file.b_n").c_str());
            std::remove(out.c_str());
        }
    }
    EXPECT_EQ(folder_names(cipher_dir_), std::set<std::string>());
    EXPECT_EQ(folder_names(plain_dir_), std::set<std::string>({"my data X: file.b n"}));
}

TEST_F(Encipher, EveryCipherCapped)
{
    // The cap covers the header only, whatever the body's cipher: "intrinsic"
    // runs the whole table; the password stretching is slow, so each
    // password form runs once (a counter mode, a block mode).
    struct cap { const char* word; bool legacy; size_t prefix; std::vector<int> ciphers; std::vector<size_t> sizes; };
    const std::vector<size_t> all_sizes = {0, 1, 30, 4095, 4096, 4097, size_t(1) << 20};
    std::vector<int> all_ciphers;
    for (int c = 0; c < encipher_cipher_count; ++c)
        all_ciphers.push_back(c);
    const cap caps[] = {{"intrinsic", false, 512, all_ciphers, all_sizes},
                        {"pass word", false, 768, {5}, {4097}},
                        {"Intrinsic", true, 768, {3}, {1}}};
    for (const cap& k : caps) {
        for (int c : k.ciphers) {
            for (size_t n : k.sizes) {
                SCOPED_TRACE(std::string(k.word) + " " + std::string(encipher_cipher_name(c).utf8_str()) + " " +
                             std::to_string(n));
                const std::string plain = plain_dir_ + "/doc.txt";
                const std::string bytes = pattern(n, unsigned(c) + 3);
                write_bytes(plain, bytes);
                const std::string out = cipher_dir_ + "/capped";
                answer_cap(k.word, k.legacy);
                ASSERT_EQ(run(request(plain, out, c, true)), encipher_result::done);
                const std::string file = read_bytes(out);
                EXPECT_EQ(file.find("kid: "), std::string::npos);
                const test_restore r = restore_for_test(out, who_, cur_domain, k.word, k.legacy);
                ASSERT_TRUE(r.ok) << r.why;
                EXPECT_EQ(r.name, "doc.txt");
                EXPECT_TRUE(r.bytes == bytes);
                // The capped header is exactly as long as the header.
                EXPECT_EQ(r.body_offset, k.prefix + r.header.size());
                std::remove((cipher_dir_ + "/doc.txt").c_str());
                std::remove(out.c_str());
            }
        }
    }
}

TEST_F(Encipher, WrongCapKeyDoesNotDecap)
{
    const std::string plain = plain_dir_ + "/doc.txt";
    write_bytes(plain, "secret");
    answer_cap("right", false);
    ASSERT_EQ(run(request(plain, cipher_dir_ + "/c", 3, true)), encipher_result::done);
    EXPECT_FALSE(restore_for_test(cipher_dir_ + "/c", who_, cur_domain, "wrong").ok);
    EXPECT_FALSE(restore_for_test(cipher_dir_ + "/c", who_, cur_domain, "intrinsic").ok);
}

TEST_F(Encipher, OpensslReference)
{
    if (!have_command("openssl"))
        GTEST_SKIP() << "no openssl";
    longnumber k = seeded_scalar(77, 250);
    set_ephemeral_scalar_hook([&](longnumber& out, const longnumber&) { out.assign(k, 0); });
    const std::string plain = plain_dir_ + "/ref.bin";
    write_bytes(plain, pattern(5000, 9));
    ASSERT_EQ(run(request(plain, cipher_dir_ + "/ref", 5)), encipher_result::done);
    ell_header_tokens t;
    ASSERT_EQ(read_ell_header_file(cipher_dir_ + "/ref", t), 5);

    longnumber kd(k);
    kd.multmodul_s(who_.d, cur_domain.q_modul);
    std::string vx, vy, rx, ry;
    ASSERT_TRUE(openssl_public_point(cur_domain, kd, vx, vy));
    ASSERT_TRUE(openssl_public_point(cur_domain, k, rx, ry));
    EXPECT_EQ(hexof(hexnum(t.bx)), hexof(hexnum(vx)));
    EXPECT_EQ(hexof(hexnum(t.by)), hexof(hexnum(vy)));
    // The body key is openssl's x of k G, least significant byte first.
    longnumber x = hexnum(rx);
    const uint32_t n = x.setsize(1);
    const std::string key(reinterpret_cast<const char*>(x.digits), n);
    const test_restore r = restore_for_test(cipher_dir_ + "/ref", who_, cur_domain, "", false, &key);
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.bytes, pattern(5000, 9));
    // A body key one bit off does not give the file back.
    std::string wrong = key;
    wrong[0] ^= 1;
    std::remove((cipher_dir_ + "/ref.bin").c_str());
    const test_restore bad = restore_for_test(cipher_dir_ + "/ref", who_, cur_domain, "", false, &wrong);
    EXPECT_FALSE(bad.ok && bad.bytes == pattern(5000, 9));
}

TEST_F(Encipher, TwoRunsDifferEverywhere)
{
    const std::string plain = plain_dir_ + "/same.txt";
    write_bytes(plain, pattern(2000, 1));
    ASSERT_EQ(run(request(plain, cipher_dir_ + "/a", 6)), encipher_result::done);
    ASSERT_EQ(run(request(plain, cipher_dir_ + "/b", 6)), encipher_result::done);
    ell_header_tokens a, b;
    ASSERT_EQ(read_ell_header_file(cipher_dir_ + "/a", a), 5);
    ASSERT_EQ(read_ell_header_file(cipher_dir_ + "/b", b), 5);
    EXPECT_NE(a.bx, b.bx);
    const std::string fa = read_bytes(cipher_dir_ + "/a"), fb = read_bytes(cipher_dir_ + "/b");
    const size_t ha = fa.find("X:") + 2, hb = fb.find("X:") + 2;
    EXPECT_NE(fa.substr(ha, 64), fb.substr(hb, 64));
}

TEST_F(Encipher, RefusalsMakeNoFile)
{
    const std::string plain = plain_dir_ + "/in.txt";
    write_bytes(plain, "payload");
    const std::string out = cipher_dir_ + "/out";
    write_bytes(out, "an older file of that name");
    struct tcase {
        const char* label;
        std::function<void(encipher_request&)> change;
        encipher_result expected;
    };
    ell_pubkey spaced(who_.pub), marked(who_.pub), longid(who_.pub);
    spaced.id = "bob 01";
    marked.id = "bobX:01";
    longid.id = wxString('a', 201);
    const tcase cases[] = {
        {"missing input", [&](encipher_request& r) { r.plain_path = wxString::FromUTF8(plain + "x"); },
         encipher_result::no_file},
        {"folder as input", [&](encipher_request& r) { r.plain_path = wxString::FromUTF8(plain_dir_); },
         encipher_result::no_file},
        {"no cipher", [](encipher_request& r) { r.cipher_index = -1; }, encipher_result::no_cipher},
        {"cipher past the list", [](encipher_request& r) { r.cipher_index = 10; }, encipher_result::no_cipher},
        {"output is input", [&](encipher_request& r) { r.output_path = wxString::FromUTF8(plain); },
         encipher_result::is_input},
        {"output is input, other spelling",
         [&](encipher_request& r) { r.output_path = wxString::FromUTF8(plain_dir_ + "/./in.txt"); },
         encipher_result::is_input},
        {"unknown domain", [](encipher_request& r) { r.domain_name = "nodomain"; }, encipher_result::unknown_domain},
        {"Ax not hex", [](encipher_request& r) { r.ax = "zz"; }, encipher_result::bad_point},
        {"Ay empty", [](encipher_request& r) { r.ay = ""; }, encipher_result::bad_point},
        {"point off the curve", [](encipher_request& r) { r.ay += "1"; }, encipher_result::bad_point},
        {"the base point",
         [](encipher_request& r) {
             cur_domain.d0.x.to_hex(r.ax, 0);
             cur_domain.d0.y.to_hex(r.ay, 0);
         },
         encipher_result::bad_point},
        {"the negated base point",
         [](encipher_request& r) {
             longnumber y(8);
             y.subtrmodul(cur_domain.d0.y, cur_domain.modul);
             cur_domain.d0.x.to_hex(r.ax, 0);
             y.to_hex(r.ay, 0);
         },
         encipher_result::bad_point},
        {"x not reduced",
         [](encipher_request& r) {
             wxString p;
             cur_domain.modul.to_hex(p, 0);
             r.ax = wxString(hex_sum(r.ax.utf8_string(), p.utf8_string()));
         },
         encipher_result::bad_point},
        {"key ID with a blank", [&](encipher_request& r) { r.recipient = &spaced; }, encipher_result::bad_header},
        {"key ID with X:", [&](encipher_request& r) { r.recipient = &marked; }, encipher_result::bad_header},
        {"key ID too long", [&](encipher_request& r) { r.recipient = &longid; }, encipher_result::bad_header},
        {"cap question aborted", [](encipher_request& r) { r.nada_cap = true; }, encipher_result::cap_aborted},
    };
    // The checks before the replace question are run on a name that is
    // taken; the cap question comes after it.
    scripted_asker user;
    user.yes("The cipher file exists already:\n" + wxString::FromUTF8(out) + "\nReplace it?",
             scripted_asker::maybe);
    std::vector<std::string> boxes;
    pk_seams().message_box = [&](const wxString& caption, const wxString& text) {
        boxes.push_back(std::string((caption + "|" + text).utf8_str()));
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.label);
        encipher_request rq = request(plain, out, 3);
        c.change(rq);
        message_log log;
        boxes.clear();
        EXPECT_EQ(run(rq), c.expected);
        if (c.expected == encipher_result::bad_point) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0], "Message|Public key is incompatible with current domain\n will not encipher");
        } else {
            EXPECT_FALSE(log.lines().empty());
        }
        EXPECT_EQ(read_bytes(out), "an older file of that name");
        EXPECT_EQ(folder_names(cipher_dir_), std::set<std::string>({"out"}));
        EXPECT_EQ(folder_names(plain_dir_), std::set<std::string>({"in.txt"}));
    }
}

TEST_F(Encipher, FailedBodyLeavesOldOutput)
{
    // "aes" refuses a payload past its size field before reading: a sparse file.
    const std::string plain = plain_dir_ + "/huge";
    ASSERT_EQ(truncate((write_bytes(plain, ""), plain.c_str()), 10000000001LL), 0);
    const std::string out = cipher_dir_ + "/out";
    write_bytes(out, "keep");
    scripted_asker user;
    user.yes("The cipher file exists already:\n" + wxString::FromUTF8(out) + "\nReplace it?");
    message_log log;
    EXPECT_EQ(run(request(plain, out, 3)), encipher_result::not_written);
    EXPECT_TRUE(log.has("T2:encipherin failed")) << log.all();
    EXPECT_EQ(read_bytes(out), "keep");
    EXPECT_EQ(folder_names(cipher_dir_), std::set<std::string>({"out"}));
    EXPECT_EQ(folder_names(plain_dir_), std::set<std::string>({"huge"}));
}

// A file of the output's name is replaced only after a yes to the question
// (default No); a no writes and says nothing.
TEST_F(Encipher, ExistingOutputReplacedOnlyAfterAYes)
{
    const std::string plain = plain_dir_ + "/in.txt";
    write_bytes(plain, "payload");
    const std::string out = cipher_dir_ + "/out";
    write_bytes(out, "old");
    const wxString question = "The cipher file exists already:\n" + wxString::FromUTF8(out) + "\nReplace it?";
    scripted_asker user;
    user.no(question).yes(question);
    {
        message_log log;
        EXPECT_EQ(run(request(plain, out, 0)), encipher_result::declined);
        EXPECT_TRUE(log.lines().empty()) << log.all();
        EXPECT_EQ(read_bytes(out), "old");
        EXPECT_EQ(folder_names(cipher_dir_), std::set<std::string>({"out"}));
    }
    message_log log;
    ASSERT_EQ(run(request(plain, out, 0)), encipher_result::done);
    EXPECT_TRUE(log.has("T2:enciphered")) << log.all();
    EXPECT_NE(read_bytes(out), "old");
    EXPECT_EQ(folder_names(cipher_dir_), std::set<std::string>({"out"}));
    ASSERT_EQ(user.asked().size(), 2u);
    EXPECT_TRUE(user.asked()[0].default_no);
}

// Nobody there to answer the question: the answer is no.
TEST_F(Encipher, ExistingOutputWithNobodyToAskStays)
{
    const std::string plain = plain_dir_ + "/in.txt";
    write_bytes(plain, "payload");
    const std::string out = cipher_dir_ + "/out";
    write_bytes(out, "old");
    user_asker* before = install_user_asker(nullptr);
    EXPECT_EQ(run(request(plain, out, 0)), encipher_result::declined);
    install_user_asker(before);
    EXPECT_EQ(read_bytes(out), "old");
}

// The field's caption, an empty field and a bare name: never a file in the
// working folder. The first two get a fresh name beside the document, a bare
// name is taken there; an existing file of a proposed name is never asked about.
TEST_F(Encipher, CaptionEmptyAndBareNamesLandBesideTheDocument)
{
    const std::string plain = plain_dir_ + "/in.txt";
    write_bytes(plain, "payload");
    for (const char* typed : {"Cipher Filename", "", "  Cipher Filename "}) {
        SCOPED_TRACE(typed);
        const std::set<std::string> before = folder_names(plain_dir_);
        ASSERT_EQ(run(request(plain, typed, 4)), encipher_result::done);
        const std::set<std::string> after = folder_names(plain_dir_);
        ASSERT_EQ(after.size(), before.size() + 1);
        std::string made;
        for (const std::string& n : after)
            if (!before.count(n))
                made = n;
        EXPECT_LE(made.size(), 12u);
        EXPECT_EQ(made.find_first_not_of("0123456789abcdef"), std::string::npos) << made;
        const test_restore r = restore_for_test(plain_dir_ + "/" + made, who_, cur_domain);
        ASSERT_TRUE(r.ok) << r.why;
        EXPECT_EQ(r.bytes, "payload");
    }
    ASSERT_EQ(run(request(plain, "bare.name", 4)), encipher_result::done);
    EXPECT_TRUE(file_exists(plain_dir_ + "/bare.name"));
    EXPECT_FALSE(file_exists("Cipher Filename"));
    EXPECT_FALSE(file_exists("bare.name"));
}

TEST_F(Encipher, RelativeInputIsMadeAbsolute)
{
    write_bytes(plain_dir_ + "/rel.txt", "relative");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(plain_dir_.c_str()), 0);
    wxString made;
    ellipdomain dom;
    const encipher_result res = elliptic_encipher_file(request("rel.txt", cipher_dir_ + "/c", 4), made, dom);
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_EQ(res, encipher_result::done);
    EXPECT_EQ(made, wxString::FromUTF8(plain_dir_ + "/rel.txt"));
    EXPECT_EQ(folder_names(plain_dir_), std::set<std::string>({"rel.txt"}));
    const test_restore r = restore_for_test(cipher_dir_ + "/c", who_, cur_domain);
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.bytes, "relative");
}

TEST_F(Encipher, HeaderPointFromFieldsCapFromRecord)
{
    // A second key's point in the fields: the header is for that point (the
    // second key's holder reads it), while the ID stays the record's.
    test_recipient other = make_recipient(cur_domain, "carol");
    const std::string plain = plain_dir_ + "/f.txt";
    write_bytes(plain, "to carol");
    encipher_request rq = request(plain, cipher_dir_ + "/c", 5);
    other.pub.a.x.to_hex(rq.ax, 0);
    other.pub.a.y.to_hex(rq.ay, 0);
    ASSERT_EQ(run(rq), encipher_result::done);
    const test_restore r = restore_for_test(cipher_dir_ + "/c", other, cur_domain);
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.bytes, "to carol");
    EXPECT_EQ(r.header.rfind("kid: bob_01 ", 0), 0u);
}

TEST(RunTag, TwelveHexDigitsMostly)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string t(run_tag().utf8_str());
        EXPECT_LE(t.size(), 12u);
        EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
        seen.insert(t);
    }
    EXPECT_GT(seen.size(), 45u);
}

TEST_F(Encipher, ListedDomainOtherThanCurrent)
{
    ellipdomain other = builtin_domain("velmor_768_1");
    ASSERT_EQ(domain_list.add(&other, false), 1);
    test_recipient far = make_recipient(other, "far_01");
    const std::string plain = plain_dir_ + "/f.txt";
    write_bytes(plain, pattern(10000, 4));
    encipher_request rq = request(plain, cipher_dir_ + "/c", 7, true);
    rq.domain_name = other.name;
    far.pub.a.x.to_hex(rq.ax, 0);
    far.pub.a.y.to_hex(rq.ay, 0);
    rq.recipient = &far.pub;
    answer_cap("intrinsic", false);
    wxString made;
    ellipdomain used;
    ASSERT_EQ(elliptic_encipher_file(rq, made, used), encipher_result::done);
    EXPECT_EQ(used.name, other.name);
    const test_restore r = restore_for_test(cipher_dir_ + "/c", far, other, "intrinsic");
    domain_list.remove_by_name(other.name);
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.bytes, pattern(10000, 4));
}
