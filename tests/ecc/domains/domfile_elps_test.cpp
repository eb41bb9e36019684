// Single-domain files: readhex_rev, the ".elps" reader with its repair of a
// broken base point, load_domfile and the ".ell" writer.
#include "ecc/domains/domain_files.h"
#include "ecc/globals.h"

#include "tests/ecc/domfile_util.h"
#include "tests/support/test_util.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One input for readhex_rev with its byte limit n. The expected rest matters because the caller
// goes on reading the same file from where readhex_rev stopped.
struct hex_case {
    std::string text;
    int n;
    std::vector<unsigned char> bytes; // little-endian, as stored
    std::string rest;                 // what the file still holds afterwards
};

} // namespace

// The reader takes tokens of at most two characters and skips white space before each. A token
// that is not two hex digits ends the number and is used up. In "0a0b0c ;\nrest" the tokens are
// 0a, 0b, 0c and ";", which leaves "\nrest" in the file and 0c 0b 0a in the buffer, last byte
// first. Reaching n ends the number too, but then nothing more is taken: with n = 4, "0506" stays
// in the file.
TEST(readhex_rev, reads_byte_tokens)
{
    const hex_case cases[] = {
        {"0a0b0c ;\nrest", 199, {0x0c, 0x0b, 0x0a}, "\nrest"},
        {"0a0b0c ;rest", 199, {0x0c, 0x0b, 0x0a}, "est"}, // ";r" is one token
        {"0a 0b\n0c ; rest", 199, {0x0c, 0x0b, 0x0a}, " rest"},
        {"  A1b2C3", 199, {0xc3, 0xb2, 0xa1}, ""},
        {"0a0b0 x", 199, {0x0b, 0x0a}, " x"},     // the lone last digit is lost
        {"0a0b0", 199, {0x0b, 0x0a}, ""},
        {"zz0a", 199, {}, "0a"},                  // the bad token is consumed
        {"", 199, {}, ""},
        {"010203040506", 4, {0x04, 0x03, 0x02, 0x01}, "0506"},
        {"0g11", 199, {}, "11"},
    };
    for (const hex_case& c : cases) {
        temp_dir dir;
        write_bytes(dir.file("h"), c.text);
        FILE* f = std::fopen(dir.file("h").c_str(), "r");
        ASSERT_NE(f, nullptr);
        // The buffer is one byte longer than the largest n, 199, so dst[got] can be checked even
        // after a full read; the 0xee filling shows any byte written too far.
        std::vector<unsigned char> dst(200, 0xee);
        const int got = readhex_rev(f, dst.data(), c.n);
        std::string rest;
        int ch;
        // Collects what the reader left, which shows exactly how much it consumed.
        while ((ch = std::fgetc(f)) != EOF)
            rest.push_back((char)ch);
        std::fclose(f);
        EXPECT_EQ(got, (int)c.bytes.size()) << c.text;
        EXPECT_EQ(std::vector<unsigned char>(dst.begin(), dst.begin() + got), c.bytes) << c.text;
        EXPECT_EQ(dst[got], 0xee) << c.text; // nothing written past the bytes read
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

// The same curve is written once as separate byte pairs and once as unbroken runs of digits; both
// files must give the built-in p256r1 without any output.
TEST(read_domfile, pairs_and_runs_read_alike)
{
    ellipdomain builtin;
    for (const char* file : {"ecc/domains/p256r1_pairs.elps", "ecc/domains/p256r1_run.elps"}) {
        ellipdomain target;
        // Filled with another domain first, since a default ellipdomain already is p256r1 and
        // would hide a field that the reader failed to set.
        target.set_stretchdom_253();
        stdout_capture out;
        EXPECT_EQ(read_domfile(target, wx(test_data(file))), 1) << file;
        EXPECT_EQ(out.text(), "");
        EXPECT_EQ(target.name, wxT("p256r1"));
        EXPECT_EQ(target.modul.compare(builtin.modul), 0);
        EXPECT_EQ(target.coeff_a.compare(builtin.coeff_a), 0);
        EXPECT_EQ(target.coeff_b.compare(builtin.coeff_b), 0);
        EXPECT_EQ(target.q_modul.compare(builtin.q_modul), 0);
        EXPECT_EQ(target.d0.x.compare(builtin.d0.x), 0);
        EXPECT_EQ(target.d0.y.compare(builtin.d0.y), 0);
        EXPECT_EQ(target.d0.neutral, 0);
        EXPECT_EQ(target.a_minus3, 0);
    }
}

// A base point that is off the curve does not by itself make the read fail: once a replacement y
// is found the result is 1, and the printed text is the sign that the domain differs from its
// file.
TEST(read_domfile, a_broken_base_point_is_repaired)
{
    // y one unit off: get_point finds the smaller root of the same x again.
    ellipdomain target;
    stdout_capture out;
    EXPECT_EQ(read_domfile(target, wx(test_data("ecc/domains/p256r1_bad_y.elps"))), 1);
    EXPECT_EQ(out.text(), "wrong domain parameters or incomplete definition of Do! \nsupposedly primitive point d0 "
                          "is not on curve\n please load valid Domain!"
                          "trying to evaluate suggestion for primitive point.\nmight try manually edit elps "
                          "file afterwards");
    ellipdomain builtin;
    EXPECT_EQ(target.name, wxT("p256r1_bad"));
    EXPECT_EQ(target.d0.y.compare(builtin.d0.y), 0);
    EXPECT_TRUE(target.d0.on_curve(target));
}

// With p = 3 mod 4 a square root of s is s^((p + 1) / 4) mod p, as for p = 10007 with the exponent
// 2502. For p = 1 mod 4 that exponent is not a whole number, so the base point cannot be repaired
// this way and the file is refused.
TEST(read_domfile, repair_needs_p_3_mod_4)
{
    ellipdomain target;
    ellipdomain before;
    stdout_capture out;
    EXPECT_EQ(read_domfile(target, wx(test_data("ecc/domains/p_1mod4_bad_point.elps"))), 0);
    const std::string said = out.text();
    // Searched for as a part of the output, because other messages may stand around it.
    EXPECT_NE(said.find("module is not 3 mod4"), std::string::npos);
    EXPECT_TRUE(same_domain(target, before)); // nothing half-read is left behind
}

// Short numbers are unusual but legal, so the warnings do not change the result of 1. The toy
// curve has p = 10007, A = 4896, B = 354 and the point (2, 332): 8 + 9792 + 354 = 10154, which is
// 147 mod p, and 332^2 = 110224 is 147 mod p as well. The point is on the curve and no repair text
// joins the warnings.
TEST(read_domfile, low_byte_counts_warn_and_go_on)
{
    ellipdomain target;
    stdout_capture out;
    EXPECT_EQ(read_domfile(target, wx(test_data("ecc/domains/toy_10007.elps"))), 1);
    // p, A, B, q warn; x and y too (one and two bytes).
    EXPECT_EQ(out.text(), "Warning, insufficient byte-# readWarning, insufficient byte-# read"
                          "Warning, insufficient byte-# readWarning, insufficient byte-# read"
                          "Warning, very low byte-# readWarning, very low byte-# read");
    EXPECT_EQ(target.name, wxT("toy_10007"));
    EXPECT_EQ(hexof(target.modul), "2717");
    // 332 is 0x14c; hexof writes whole bytes, hence the leading zero.
    EXPECT_EQ(hexof(target.d0.y), "014c");
}

// One damaged file for the table below; what also supplies the name of the test case.
struct malformed_elps {
    const char* what;
    std::string text;
    const char* message; // must appear in what is printed
};

// Needs no members of its own: it ties the parameter type to the TEST_P body and to the table that
// is instantiated for it.
class read_domfile_malformed : public ::testing::TestWithParam<malformed_elps> {};

// Runs once for each table row. A refusal means a result of 0, the row's message somewhere in the
// output, and a target that still equals its state before the call.
TEST_P(read_domfile_malformed, refused_and_target_unchanged)
{
    const malformed_elps& c = GetParam();
    temp_dir dir;
    write_bytes(dir.file("bad.elps"), c.text);
    ellipdomain target;
    // Both domains start as stretchdom_253 and not as the default, so a reader that reset its
    // target to a fresh ellipdomain on failure would be noticed.
    target.set_stretchdom_253();
    ellipdomain before;
    before.set_stretchdom_253();
    stdout_capture out;
    EXPECT_EQ(read_domfile(target, wx(dir.file("bad.elps"))), 0);
    EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
    EXPECT_TRUE(same_domain(target, before));
}

namespace {
// The lines of a valid toy file, kept apart so that a row can drop or replace a single one.
// Strings at namespace scope in one source file are initialised in the order they are written, so
// these have to stand before toy_body and before the table.
const std::string toy_p = "MODUL: 27 17 ;\n", toy_a = "coeff_A: 13 20 ;\n", toy_b = "coeff_B: 01 62 ;\n",
                  toy_q = "q_MODUL: 27 53 ;\n", toy_x = "X0: 02 ;\n", toy_y = "Y0: 01 4c\n";
const std::string toy_body = toy_p + toy_a + toy_b + toy_q + toy_x + toy_y;
// Gives the toy file with one line cut out. The argument has to be one of the pieces above: for
// other text find returns npos, and erase then throws std::out_of_range.
std::string without(const std::string& line)
{
    std::string s = "ID: toy\n" + toy_body;
    return s.erase(s.find(line), line.size());
}
} // namespace

// Missing lines show up at the field that was being looked for, since the fields are read in file
// order: name, p, A, B, q, x, y. The file that stops after "q_MODUL: 27" still yields a one-byte
// q, so its error is about X0. In the length rows 398 digits f and "f1" make 400 digits, or 200
// bytes, one more than allowed. The 301-byte name is reported as a missing p. gtest wants unique
// test names, so each row needs its own description.
INSTANTIATE_TEST_SUITE_P(
    table, read_domfile_malformed,
    ::testing::Values(
        malformed_elps{"leading blank", " ID: toy\n" + toy_body, "error, could not read name"},
        malformed_elps{"leading blank line", "\nID: toy\n" + toy_body, "error, could not read name"},
        malformed_elps{"empty file", "", "error, could not read name"},
        malformed_elps{"name only", "ID:", "error, could not read name"},
        malformed_elps{"name not UTF-8", "ID: \xff\xfe\n" + toy_body, "error, could not read name"},
        malformed_elps{"name holding a zero byte", "ID: to" + std::string(1, '\0') + "y\n" + toy_body,
                       "error, could not read name"},
        malformed_elps{"no p", without(toy_p), "error, could not read Modul p"},
        malformed_elps{"no A", without(toy_a), "error, could not Coefficient a"},
        malformed_elps{"no B", without(toy_b), "error, could not read coefficient b"},
        malformed_elps{"no q", without(toy_q), "error, could not read Group order q"},
        malformed_elps{"no x", without(toy_x), "error, could not read Point X0"},
        malformed_elps{"no y", without(toy_y), "error, could not read Point Y0"},
        malformed_elps{"truncated after q", "ID: toy\n" + toy_p + toy_a + toy_b + "q_MODUL: 27",
                       "error, could not read Point X0"},
        malformed_elps{"number over 199 bytes", "ID: toy\nMODUL: " + std::string(398, 'f') + "f1 ;\n" + toy_a +
                                                    toy_b + toy_q + toy_x + toy_y,
                       "error, a number is longer than 199 bytes"},
        malformed_elps{"200 bytes right before the keyword", "ID: toy\nMODUL: " + std::string(398, 'f') + "f1" +
                                                                 toy_a + toy_b + toy_q + toy_x + toy_y,
                       "error, a number is longer than 199 bytes"},
        malformed_elps{"last number over 199 bytes", "ID: toy\n" + toy_p + toy_a + toy_b + toy_q + toy_x +
                                                         "Y0: " + std::string(400, '1') + "\n",
                       "error, a number is longer than 199 bytes"},
        malformed_elps{"name over 300 bytes", "ID: " + std::string(301, 'n') + "\n" + toy_body,
                       "error, could not read Modul p"},
        malformed_elps{"zero modulus", "ID: toy\nMODUL: 00 ;\n" + toy_a + toy_b + toy_q + toy_x + toy_y,
                       "modulus p or group order q unusable"},
        malformed_elps{"even modulus", "ID: toy\nMODUL: 27 18 ;\n" + toy_a + toy_b + toy_q + toy_x + toy_y,
                       "modulus p or group order q unusable"},
        malformed_elps{"name with a slash", "ID: ../toy\n" + toy_body, "the domain name cannot be a file name"},
        malformed_elps{"name dot", "ID: .\n" + toy_body, "the domain name cannot be a file name"},
        malformed_elps{"name dot dot", "ID: ..\n" + toy_body, "the domain name cannot be a file name"},
        malformed_elps{"name with a control character", "ID: to\x01y\n" + toy_body,
                       "the domain name cannot be a file name"},
        malformed_elps{"name with an escape", "ID: to\x1b[2Jy\n" + toy_body, "the domain name cannot be a file name"},
        malformed_elps{"name with a C1 control", "ID: to\xc2\x9by\n" + toy_body,
                       "the domain name cannot be a file name"},
        malformed_elps{"zero group order", "ID: toy\n" + toy_p + toy_a + toy_b + "q_MODUL: 00 ;\n" + toy_x + toy_y,
                       "modulus p or group order q unusable"}),
    [](const ::testing::TestParamInfo<malformed_elps>& info) { return case_name(info.param.what); });

// A file that cannot be opened gives 0 and one message, to which load_domfile adds its own in the
// next test.
TEST(read_domfile, missing_file)
{
    ellipdomain target;
    stdout_capture out;
    EXPECT_EQ(read_domfile(target, wxT("/nonexistent/x.elps")), 0);
    EXPECT_EQ(out.text(), "could not open elliptic-domain-file");
}

// The loader hands back an object even on failure, so callers can use the pointer but have to
// recognise failure by the name "empty" and the neutral base point.
TEST(load_domfile, reports_what_it_loaded)
{
    stdout_capture out;
    std::unique_ptr<ellipdomain> d = load_domfile(wx(test_data("ecc/domains/p256r1_pairs.elps")));
    EXPECT_EQ(out.text(), "Loaded elliptic domain: p256r1");
    EXPECT_EQ(d->name, wxT("p256r1"));

    stdout_capture out2;
    std::unique_ptr<ellipdomain> e = load_domfile(wxT("/nonexistent/x.elps"));
    // Two messages run together without a line break: the first comes from read_domfile, the
    // second from load_domfile.
    EXPECT_EQ(out2.text(), "could not open elliptic-domain-fileElliptic domain parameter file not found");
    EXPECT_EQ(e->name, wxT("empty"));
    EXPECT_EQ(e->modul.setsize(1), 0u);
    EXPECT_EQ(e->d0.neutral, 1);
}

TEST(write_domfile, writes_the_ell_form_into_the_key_tray)
{
    temp_dir dir;
    // The folder is a global that other tests use as well, so it is put back at the end; otherwise
    // they would write into a temporary folder that is gone.
    const wxString saved = key_tray_dir;
    key_tray_dir = wx(dir.path() + "/");
    ellipdomain toy = toy_10007();
    EXPECT_EQ(write_domfile(toy), 1);
    // The exported form has no semicolons: a blank and the line end close each number, and the
    // digits are in whole bytes, so x = 2 is written as 02.
    EXPECT_EQ(read_bytes(dir.file("toy_10007.ell")),
              "ID: toy_10007 \nMODUL:    2717 \ncoeff_A:  1320 \ncoeff_B:  0162 \nq_MODUL:  2753 \n"
              "X0:       02 \nY0:       014c \n");

    // A name of 800 characters is refused for its length, before a file is made.
    toy.name = wxString('n', 800);
    stdout_capture out;
    EXPECT_EQ(write_domfile(toy), 0);
    // rfind with position 0 can match just at the start, so this tests a prefix.
    EXPECT_EQ(out.text().rfind("Filename unreasonably long\naborting!\n", 0), 0u);

    // A folder that does not exist gives 0 with no message, which leaves the return value as the
    // caller's one sign of failure.
    key_tray_dir = wxT("/nonexistent/");
    toy.name = wxT("toy");
    stdout_capture out2;
    EXPECT_EQ(write_domfile(toy), 0);
    EXPECT_EQ(out2.text(), "");
    key_tray_dir = saved;
}

// A file cut short inside its base point is damaged: refused, never "repaired"
// into a domain with another generator.
TEST(read_domfile, a_file_cut_inside_its_base_point_is_refused)
{
    const std::string pairs = read_bytes(test_data("ecc/domains/p256r1_pairs.elps"));
    const std::string run = read_bytes(test_data("ecc/domains/p256r1_run.elps"));
    // The keyword positions anchor the cuts, so they do not depend on the length of the numbers
    // that come before.
    const size_t py = pairs.find("Y0:"), ry = run.find("Y0:");
    const size_t px = pairs.find("X0:");
    // The offsets count from the keyword. "Y0: " takes four characters, and in the pairs file each
    // byte takes three, so py + 11 ends after the first digit of the third pair and py + 13 after
    // the blank behind that pair. In the run file ry + 20 keeps 16 digits, which are 8 whole
    // bytes, and ry + 21 adds half a byte.
    struct cut {
        const char* what;
        std::string text;
        const char* message;
    } cuts[] = {
        {"inside x", pairs.substr(0, px + 20), "error, could not read Point Y0"},
        {"right after the Y0 keyword", pairs.substr(0, py + 3), "error, could not read Point Y0"},
        {"after the Y0 keyword and a blank", pairs.substr(0, py + 4), "error, could not read Point Y0"},
        {"after a blank between byte pairs", pairs.substr(0, py + 13), "error, could not read Point Y0"},
        {"inside a byte pair", pairs.substr(0, py + 11), "error, could not read Point Y0"},
        {"at a byte boundary of a run", run.substr(0, ry + 20), "error, could not read Point Y0"},
        {"inside a byte of a run", run.substr(0, ry + 21), "error, could not read Point Y0"},
    };
    for (const cut& c : cuts) {
        temp_dir dir;
        write_bytes(dir.file("cut.elps"), c.text);
        ellipdomain target, before;
        stdout_capture out;
        EXPECT_EQ(read_domfile(target, wx(dir.file("cut.elps"))), 0) << c.what;
        const std::string said = out.text();
        EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
        // A shortened y would nearly always miss the curve and set off the repair, which would
        // then choose a y itself. The refusal has to come before that step.
        EXPECT_EQ(said.find("trying to evaluate suggestion"), std::string::npos) << c.what;
        EXPECT_TRUE(same_domain(target, before)) << c.what;
    }

    // The last number may still end at the end of the file.
    temp_dir dir;
    // Drops the final line break, so y ends with the file. Ending there is no reason for refusal
    // in itself: the 8-byte cut above is refused, the complete y is accepted.
    write_bytes(dir.file("no_newline.elps"), run.substr(0, run.size() - 1));
    ellipdomain target;
    stdout_capture out;
    EXPECT_EQ(read_domfile(target, wx(dir.file("no_newline.elps"))), 1);
    EXPECT_EQ(out.text(), "");
}

// 199 bytes is the longest number a ".elps" file holds, whatever ends it.
TEST(read_domfile, numbers_of_199_bytes_are_read)
{
    // y^2 = x^3 + x over an odd p of 199 bytes; (0, 0) lies on it.
    const std::string p199 = std::string(396, 'f') + "f1";
    // (0, 0) satisfies the equation since B is 0. That matters here because p ends in the byte f1,
    // which makes it 1 mod 4, so a base point off the curve could not be repaired and the read
    // would fail.
    const std::string rest = "coeff_A: 01 ;\ncoeff_B: 00 ;\nq_MODUL: 03 ;\nX0: 00 ;\n";
    // The forms differ just in what follows the 199th byte. In the glued one the next character is
    // the c of coeff_A, itself a hex digit; the reader must neither count it as a 200th byte nor
    // lose the keyword.
    struct form {
        const char* what;
        std::string text;
    } forms[] = {
        {"followed by a semicolon", "ID: big\nMODUL: " + p199 + ";\n" + rest + "Y0: 00\n"},
        {"followed by a blank and a semicolon", "ID: big\nMODUL: " + p199 + " ;\n" + rest + "Y0: 00\n"},
        {"followed by the next keyword", "ID: big\nMODUL: " + p199 + "\n" + rest + "Y0: 00\n"},
        {"glued to the next keyword", "ID: big\nMODUL: " + p199 + rest + "Y0: 00\n"},
    };
    for (const form& f : forms) {
        temp_dir dir;
        write_bytes(dir.file("big.elps"), f.text);
        ellipdomain target;
        stdout_capture out;
        EXPECT_EQ(read_domfile(target, wx(dir.file("big.elps"))), 1) << f.what << ": " << out.text();
        EXPECT_EQ(hexof(target.modul), p199) << f.what;
    }
    // The same as the last number, at the end of the file.
    temp_dir dir;
    // 398 zeros are 199 bytes with the value 0, so the point is still (0, 0) while its y has the
    // full permitted length.
    write_bytes(dir.file("last.elps"), "ID: big\nMODUL: " + p199 + " ;\ncoeff_A: 01 ;\ncoeff_B: 00 ;\n"
                                       "q_MODUL: 03 ;\nX0: 00 ;\nY0: " + std::string(398, '0'));
    ellipdomain target;
    stdout_capture out;
    EXPECT_EQ(read_domfile(target, wx(dir.file("last.elps"))), 1) << out.text();
}

namespace {

// The toy curve with A = 0 (B chosen so that (2, 332) stays on it): its A is
// written as the single digit "0".
ellipdomain toy_a0()
{
    ellipdomain d = toy_10007();
    // The export file is named after the domain, so this one gets a file of its own, toy_a0.ell.
    d.name = wxT("toy_a0");
    d.coeff_a.setint(0);
    // At x = 2 the right side is 8 + 139 = 147, the same value as with the first toy curve, so y =
    // 332 still fits.
    d.coeff_b.setint(139);
    return d;
}

} // namespace

// What write_domfile exports, read_domfile reads back.
TEST(write_domfile, the_ell_form_reads_back_through_read_domfile)
{
    temp_dir dir;
    const wxString saved = key_tray_dir;
    key_tray_dir = wx(dir.path() + "/");
    std::vector<ellipdomain> domains = {toy_10007(), toy_a0()};
    for (const std::string& name : builtin_names())
        domains.push_back(builtin_domain(name));
    for (const ellipdomain& d : domains) {
        const std::string name = (const char*)d.name.utf8_str();
        ellipdomain check;
        check.assign(d);
        // Checked before the export, because a point off the curve would send read_domfile into
        // its repair and the round trip would no longer compare like with like.
        ASSERT_TRUE(check.d0.on_curve(check)) << name;
        EXPECT_EQ(write_domfile(d), 1) << name;
        ellipdomain back;
        back.set_stretchdom_253();
        stdout_capture out;
        EXPECT_EQ(read_domfile(back, wx(dir.file(name + ".ell"))), 1) << name << ": " << out.text();
        // Compares the whole domain, so a number changed by either the writer or the reader is
        // caught.
        EXPECT_TRUE(same_domain(back, d)) << name;
    }
    key_tray_dir = saved;
}

// A domain name that write_domfile must not turn into a path, with a label for the failure output.
struct tray_name_case {
    const char* what;
    wxString name;
};

// Names that would put the file anywhere but in the key tray are refused.
TEST(write_domfile, refuses_names_that_leave_the_key_tray)
{
    // The names fall into three groups: those with a separator, those that are empty or stand for
    // a folder, and those with control characters, among them delete (0x7f).
    const tray_name_case cases[] = {
        {"parent folder", wxT("../escape")},
        {"inner separator", wxT("a/b")},
        {"dot dot", wxT("..")},
        {"dot", wxT(".")},
        {"empty", wxT("")},
        {"line feed", wxT("a\nb")},
        {"escape", wxT("a\x1b[2Jb")},
        {"delete", wxT("a\x7f")},
    };
    temp_dir dir;
    // The tray is a folder inside the temporary one, so a file written for "../escape" would land
    // in dir.path(), where the first listing would show it.
    ASSERT_EQ(::mkdir(dir.file("tray").c_str(), 0700), 0);
    const wxString saved = key_tray_dir;
    key_tray_dir = wx(dir.file("tray") + "/");
    for (const tray_name_case& c : cases) {
        ellipdomain d = toy_10007();
        d.name = c.name;
        stdout_capture out;
        EXPECT_EQ(write_domfile(d), 0) << c.what;
        EXPECT_EQ(out.text(), "the domain name cannot be a file name:\nnothing written.") << c.what;
        // Nothing may appear beside the tray or inside it: the refusal has to come before any file
        // is created.
        EXPECT_EQ(listing(dir.path()), "tray\n") << c.what;
        EXPECT_EQ(listing(dir.file("tray")), "") << c.what;
    }
    key_tray_dir = saved;
}

TEST(write_domfile, replaces_a_link_and_never_writes_through_it)
{
    temp_dir dir;
    write_bytes(dir.file("outside"), "not to be touched");
    // The link sits exactly where the export goes. Opening that path for writing in the ordinary
    // way would follow it and overwrite "outside".
    ASSERT_EQ(::symlink(dir.file("outside").c_str(), dir.file("toy_10007.ell").c_str()), 0);
    const wxString saved = key_tray_dir;
    key_tray_dir = wx(dir.path() + "/");
    EXPECT_EQ(write_domfile(toy_10007()), 1);
    key_tray_dir = saved;
    EXPECT_EQ(read_bytes(dir.file("outside")), "not to be touched");
    struct stat st;
    // lstat looks at the entry itself, where stat would follow a link and report a regular file in
    // either case.
    ASSERT_EQ(::lstat(dir.file("toy_10007.ell").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_bytes(dir.file("toy_10007.ell")).rfind("ID: toy_10007 \n", 0), 0u);
    // The listing also shows that no helper file stays behind after a successful write.
    EXPECT_EQ(listing(dir.path()), "outside\ntoy_10007.ell\n");
}

TEST(write_domfile, a_failed_write_keeps_the_old_file_and_says_so)
{
    temp_dir dir;
    const std::string old = "the old export, kept whole";
    write_bytes(dir.file("toy_10007.ell"), old);
    const wxString saved = key_tray_dir;
    key_tray_dir = wx(dir.path() + "/");
    int result;
    std::string said;
    {
        stdout_capture out;
        {
            // 80 bytes lie between the message, 57 bytes, and the export, 109 bytes, so the export
            // breaks off part way while the captured message still goes through. The inner block
            // ends the limit before the output is read back.
            file_size_limit limit(80); // the export is 109 bytes, the message fits
            result = write_domfile(toy_10007());
        }
        said = out.text();
    }
    key_tray_dir = saved;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(said, "could not write elliptic-domain-file\nthe old file is kept");
    // The old content must survive whole, so the new export may take the file's place just after
    // it has been written completely.
    EXPECT_EQ(read_bytes(dir.file("toy_10007.ell")), old);
    // A failed write must not leave its partial output in the tray either.
    EXPECT_EQ(listing(dir.path()), "toy_10007.ell\n");
}
