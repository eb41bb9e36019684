// The domain-list file: byte-exact writer, tolerant reader, and the malformed
// inputs it refuses.
#include "ecc/domains/domain_files.h"
#include "ecc/domains/domain_list_file.h"

#include "tests/ecc/domfile_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

namespace {

// Adds the domains in the order of builtin_names(); tests below rely on that order when they index
// items. Each d ends with its loop pass, yet the tests read the items afterwards, so they depend
// on the list not holding on to &d.
void fill_builtins(domainlist& list)
{
    for (const std::string& name : builtin_names()) {
        const ellipdomain d = builtin_domain(name);
        list.add(&d, false);
    }
}
// One record as the writer lays it out, with a blank before each newline and a blank line to close
// it. The values are hex: p = 0x2717 = 10007, A = 4896, B = 354, q = 10067. The base point (2,
// 332) lies on the curve: 8 + 2 * 4896 + 354 = 10154 and 332^2 = 110224 both leave 147 mod p.
const char* const toy_record = "ID: toy_10007 \nMODUL: 2717 \ncoeff_A: 1320 \ncoeff_B: 0162 \n"
                               "q_MODUL: 2753 \nX0: 02 \nY0: 014c \n \n";

std::string toy_named(const std::string& name)
{
    // Works on a copy, so toy_record stays the same for every caller. The 9 is the length of
    // "toy_10007"; if the name in toy_record changes, both must follow, since replace() throws
    // when find() comes back with npos.
    std::string r = toy_record;
    return r.replace(r.find("toy_10007"), 9, name);
}

} // namespace

TEST(domain_list_file, writes_the_builtins_byte_exact)
{
    // The fixture holds brainpoolP256r1 as openssl prints it and the other
    // built-ins from their published tables, A and B reduced mod p.
    domainlist list;
    fill_builtins(list);
    temp_dir dir;
    ASSERT_EQ(write_list(list, wx(dir.file("ellipse_list.els"))), 1);
    EXPECT_EQ(read_bytes(dir.file("ellipse_list.els")),
              read_bytes(test_data("ecc/domains/builtin_list.els")));
}

// Reads the same fixture the writer is compared with, so reader and writer are held to one set of
// bytes. Writing the list out again then shows that nothing the writer needs was lost in reading.
TEST(domain_list_file, reads_back_what_it_wrote)
{
    domainlist list;
    stdout_capture out;
    EXPECT_EQ(read_list(list, wx(test_data("ecc/domains/builtin_list.els")), true), 4);
    EXPECT_EQ(out.text(), "ellipse list file read properly");
    // Stops the test here on a mismatch, because the loop and the checks below index items 0 to 3.
    ASSERT_EQ(list.count, 4u);
    domainlist builtins;
    fill_builtins(builtins);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_TRUE(same_domain(*list.items[i], *builtins.items[i])) << i;
    // The reader leaves mark and lean form to the list: velmor_768_1 gets its mark back.
    EXPECT_EQ(list.items[2]->name, wxT("velmor_768_1"));
    EXPECT_EQ(list.items[2]->a_minus3, 1);
    EXPECT_EQ(list.items[1]->a_minus3, 0);

    temp_dir dir;
    ASSERT_EQ(write_list(list, wx(dir.file("again.els"))), 1);
    EXPECT_EQ(read_bytes(dir.file("again.els")), read_bytes(test_data("ecc/domains/builtin_list.els")));
}

// Goes through the list's own write_list and read_list members, for a list of one domain.
TEST(domain_list_file, single_domain_export_round_trips)
{
    domainlist one;
    ellipdomain s253;
    s253.set_stretchdom_253();
    one.add(&s253, false);
    temp_dir dir;
    ASSERT_EQ(one.write_list(wx(dir.file("stretchdom_253.els"))), 1);
    const std::string bytes = read_bytes(dir.file("stretchdom_253.els"));
    // The file opens with a blank and a newline ahead of the first record; 20 is the length of
    // this expected prefix.
    EXPECT_EQ(bytes.substr(0, 20), " \nID: stretchdom_253");
    // The last 9 bytes are the record's closing " \n \n" followed by " END ", the same frame the
    // tests below build by hand around toy_named().
    EXPECT_EQ(bytes.substr(bytes.size() - 9), " \n \n END ");

    domainlist back;
    EXPECT_EQ(back.read_list(wx(dir.file("stretchdom_253.els")), false), 1);
    ASSERT_EQ(back.count, 1u);
    EXPECT_TRUE(same_domain(*back.items[0], s253));
    EXPECT_EQ(back.items[0]->coeff_a.compare(s253.coeff_a), 0); // A stays reduced
}

// Shows how far a file may stray from the writer's layout: any white space between tokens, free
// text outside records, upper-case hex digits.
TEST(domain_list_file, tolerant_reader)
{
    // "ID:" opens a record just when white space follows it, so "ID:is_not_a_record" is skipped as
    // a comment. Inside a record a value may touch its keyword, as in "coeff_A:1320". The text
    // after END holds the start of an incomplete record, which would bring the error message if it
    // were read.
    const std::string loose =
        "comments before the first record are skipped\n ID:is_not_a_record\n"
        "ID:\n  spaced_out\n\tMODUL:\n\n2717   coeff_A:1320 coeff_B: 0162\nq_MODUL: 2753 X0: 02 Y0:\n014C\n"
        "a comment line between records\n"
        "ID: upper_case MODUL: 2717 coeff_A: 1320 coeff_B: 0162 q_MODUL: 2753 X0: 02 Y0: 014C\n"
        "END and everything after it ID: ignored MODUL: 1 ";
    temp_dir dir;
    write_bytes(dir.file("loose.els"), loose);
    domainlist list;
    stdout_capture out;
    EXPECT_EQ(read_list(list, wx(dir.file("loose.els")), true), 2);
    EXPECT_EQ(out.text(), "ellipse list file read properly");
    ASSERT_EQ(list.count, 2u);
    EXPECT_EQ(list.items[0]->name, wxT("spaced_out"));
    EXPECT_EQ(list.items[1]->name, wxT("upper_case"));
    // The file has 014C; the value compares equal in lower case because it went through a number.
    EXPECT_EQ(hexof(list.items[1]->d0.y), "014c");
    EXPECT_EQ(hexof(list.items[0]->modul), "2717");
    // The base point read from X0 and Y0 has to be marked as an ordinary point, not the neutral
    // one.
    EXPECT_EQ(list.items[0]->d0.neutral, 0);
}

TEST(domain_list_file, duplicates_are_refused_and_reading_goes_on)
{
    // The middle record carries the name p256r1 but the toy curve's numbers, so overwriting the
    // existing entry would show up in same_domain below.
    const std::string text = " \n" + toy_named("toy_a") + toy_named("p256r1") + toy_named("toy_b") + " END ";
    temp_dir dir;
    write_bytes(dir.file("dup.els"), text);
    domainlist list;
    ellipdomain p256;
    list.add(&p256, false);
    stdout_capture out;
    // The result is the size of the list after reading, not the number of records imported: p256r1
    // was there before, and toy_a and toy_b join it.
    EXPECT_EQ(read_list(list, wx(dir.file("dup.els")), true), 3);
    EXPECT_EQ(out.text(), "domain named : \"p256r1\" \nis already in domain list.\nnot imported."
                          "ellipse list file read properly");
    ASSERT_EQ(list.count, 3u);
    EXPECT_TRUE(same_domain(*list.items[0], p256)); // the entry is unchanged
    EXPECT_EQ(list.items[2]->name, wxT("toy_b"));
}

// One row of the table below. In each row result equals count, even where reading breaks off, so a
// caller can't tell an aborted read from a complete one by the number; the message makes the
// difference.
struct malformed_list {
    // Becomes the test's name through case_name, and googletest needs those names to be distinct
    // within the suite.
    const char* what;
    // A std::string and not a C string, because one row has a zero byte inside the name.
    std::string text;
    int result;           // read_list's result
    uint32_t count;       // domains in the list afterwards
    const char* message;  // printed, in full
};

// Adds nothing to the base class; it ties the parameter type to the suite. Each row runs as its
// own test, with a fresh directory and list.
class domain_list_malformed : public ::testing::TestWithParam<malformed_list> {};

TEST_P(domain_list_malformed, refused_with_its_message)
{
    const malformed_list& c = GetParam();
    temp_dir dir;
    write_bytes(dir.file("bad.els"), c.text);
    domainlist list;
    stdout_capture out;
    EXPECT_EQ(read_list(list, wx(dir.file("bad.els")), true), c.result);
    EXPECT_EQ(out.text(), c.message);
    EXPECT_EQ(list.count, c.count);
    // The count alone would not show which records got in. Acceptable records in the table are
    // named good1 or good2 and refused ones otherwise, so the prefix exposes a wrong one.
    for (uint32_t i = 0; i < list.count; ++i)
        EXPECT_TRUE(list.items[i]->name.StartsWith("good")) << list.items[i]->name;
}

// Rows store c_str() pointers into these two strings, which therefore have to live, unchanged, as
// long as the tests run.
const std::string err = "error reading ellipse list file.\naborting";
const std::string ok = "ellipse list file read properly";

// Two kinds of fault. A broken structure (missing END, wrong keyword, a blank in a name, an
// overlong token) ends the reading with err, and the records before it stay. A well-formed record
// with unusable content is refused with its own message and reading goes on to ok. Keywords are
// case-sensitive: coeff_a is not coeff_A. An END ahead of the first record is passed over, as the
// last row shows, which is why a list without records counts as an error.
INSTANTIATE_TEST_SUITE_P(
    table, domain_list_malformed,
    ::testing::Values(
        malformed_list{"empty list", " \n END ", 0, 0, err.c_str()},
        malformed_list{"empty file", "", 0, 0, err.c_str()},
        malformed_list{"no END after the last record", " \n" + toy_named("good1") + toy_named("good2"), 2, 2,
                       err.c_str()},
        malformed_list{"misspelled keyword", " \n" + toy_named("good1") +
                                                 "ID: bad MODUL: 2717 coeff_a: 1320 coeff_B: 0162 q_MODUL: "
                                                 "2753 X0: 02 Y0: 014c END ",
                       1, 1, err.c_str()},
        malformed_list{"name with a blank", " \nID: two words MODUL: 2717 coeff_A: 1 coeff_B: 1 q_MODUL: 5 "
                                            "X0: 1 Y0: 1 END ",
                       0, 0, err.c_str()},
        malformed_list{"truncated inside a record", " \n" + toy_named("good1") + "ID: bad MODUL: 2717 coeff_A:",
                       1, 1, err.c_str()},
        malformed_list{"value token over 498 characters", " \nID: bad MODUL: " + std::string(499, 'a') +
                                                              " coeff_A: 1 coeff_B: 1 q_MODUL: 5 X0: 1 Y0: 1 END ",
                       0, 0, err.c_str()},
        malformed_list{"name over 498 bytes", " \nID: " + std::string(499, 'n') +
                                                  " MODUL: 2717 coeff_A: 1 coeff_B: 1 q_MODUL: 5 X0: 1 Y0: 1 END ",
                       0, 0, err.c_str()},
        malformed_list{"a value without hex digits", " \n" + toy_named("good1") +
                                                         "ID: nohex MODUL: 2717 coeff_A: xyz coeff_B: 0162 "
                                                         "q_MODUL: 2753 X0: 02 Y0: 014c \n" +
                                                         toy_named("good2") + " END ",
                       2, 2,
                       "domain named : \"nohex\" \nholds a value without hex digits.\nnot imported."
                       "ellipse list file read properly"},
        malformed_list{"an even modulus", " \nID: even MODUL: 2718 coeff_A: 1 coeff_B: 1 q_MODUL: 5 X0: 1 Y0: "
                                          "1 \n" + toy_named("good1") + " END ",
                       1, 1,
                       "domain named : \"even\" \nhas an unusable modulus p or group order q.\nnot imported."
                       "ellipse list file read properly"},
        malformed_list{"a zero group order", " \nID: zero MODUL: 2717 coeff_A: 1 coeff_B: 1 q_MODUL: 00 X0: 1 "
                                             "Y0: 1 END ",
                       0, 0,
                       "domain named : \"zero\" \nhas an unusable modulus p or group order q.\nnot imported."
                       "ellipse list file read properly"},
        malformed_list{"a name that is not UTF-8", " \nID: bad\xff\xfe MODUL: 2717 coeff_A: 1 coeff_B: 1 "
                                                   "q_MODUL: 5 X0: 1 Y0: 1 END ",
                       0, 0, "domain record with an unreadable name\nnot imported.ellipse list file read properly"},
        malformed_list{"a name holding a zero byte", " \nID: bad" + std::string(1, '\0') +
                                                         "x MODUL: 2717 coeff_A: 1 coeff_B: 1 q_MODUL: 5 X0: 1 Y0: 1 END ",
                       0, 0, "domain record with an unreadable name\nnot imported.ellipse list file read properly"},
        malformed_list{"a name with a path", " \nID: ../../x MODUL: 2717 coeff_A: 1 coeff_B: 1 q_MODUL: 5 X0: 1 "
                                             "Y0: 1 \n" + toy_named("good1") + " END ",
                       1, 1,
                       "domain named : \"../../x\" \nhas a name that cannot be a file name.\nnot imported."
                       "ellipse list file read properly"},
        malformed_list{"a name dot dot", " \nID: .. MODUL: 2717 coeff_A: 1 coeff_B: 1 q_MODUL: 5 X0: 1 Y0: 1 END ",
                       0, 0,
                       "domain named : \"..\" \nhas a name that cannot be a file name.\nnot imported."
                       "ellipse list file read properly"},
        malformed_list{"a name dot", " \nID: . MODUL: 2717 coeff_A: 1 coeff_B: 1 q_MODUL: 5 X0: 1 Y0: 1 END ",
                       0, 0,
                       "domain named : \".\" \nhas a name that cannot be a file name.\nnot imported."
                       "ellipse list file read properly"},
        malformed_list{"a name with a control character", " \nID: a\x01b MODUL: 2717 coeff_A: 1 coeff_B: 1 "
                                                          "q_MODUL: 5 X0: 1 Y0: 1 END ",
                       0, 0,
                       "domain named : \"a\x01b\" \nhas a name that cannot be a file name.\nnot imported."
                       "ellipse list file read properly"},
        malformed_list{"END before the first record", " END \n" + toy_named("good1") + " END ", 1, 1, ok.c_str()}),
    [](const ::testing::TestParamInfo<malformed_list>& info) { return case_name(info.param.what); });

TEST(domain_list_file, missing_files)
{
    domainlist list;
    stdout_capture out;
    EXPECT_EQ(read_list(list, wxT("/nonexistent/ellipse_list.els"), true), 0);
    EXPECT_EQ(out.text(), "could not open domain-list file");

    // These four domains are written without complaint in the first test, so the 0 below comes
    // from the path.
    fill_builtins(list);
    stdout_capture out2;
    EXPECT_EQ(write_list(list, wxT("/nonexistent/ellipse_list.els")), 0);
    EXPECT_EQ(out2.text(), "could not open domain-list file for writing");
}

// The reader takes a blank as the end of a name, as the "name with a blank" row shows. One such
// domain stops the whole write, though the four built-ins beside it could be stored.
TEST(domain_list_file, a_domain_that_would_not_read_back_is_not_written)
{
    temp_dir dir;
    write_bytes(dir.file("ellipse_list.els"), "old contents");
    domainlist list;
    fill_builtins(list);
    ellipdomain spaced;
    spaced.name = wxT("two words");
    list.add(&spaced, false);
    stdout_capture out;
    EXPECT_EQ(write_list(list, wx(dir.file("ellipse_list.els"))), 0);
    EXPECT_EQ(out.text(), "domain named : \"two words\" \ncannot be stored in the domain-list file.\n"
                          "nothing written.");
    // The refusal has to come before the existing file is touched.
    EXPECT_EQ(read_bytes(dir.file("ellipse_list.els")), "old contents");
}

TEST(domain_list_file, writing_replaces_the_old_file_and_leaves_no_temporary)
{
    temp_dir dir;
    // Longer than the 7 bytes written next, so any remains of the old text would show in the
    // comparison.
    write_bytes(dir.file("ellipse_list.els"), "old contents that are longer than nothing");
    domainlist empty;
    ASSERT_EQ(write_list(empty, wx(dir.file("ellipse_list.els"))), 1);
    // An empty list can be written, but reading this same text back gives the error of the "empty
    // list" row.
    EXPECT_EQ(read_bytes(dir.file("ellipse_list.els")), " \n END ");
    int status = 0;
    // The -A makes ls show dot files too, so a hidden temporary would also be noticed.
    EXPECT_EQ(run_command("ls -A " + dir.path(), &status), "ellipse_list.els\n");
}

TEST(domain_list_file, reload_empties_the_list_first)
{
    domainlist list;
    fill_builtins(list);
    temp_dir dir;
    write_bytes(dir.file("toy.els"), " \n" + toy_named("toy") + " END ");
    stdout_capture out;
    // Without the emptying, the four built-ins would remain and the result would be 5.
    EXPECT_EQ(list.reload(wx(dir.file("toy.els"))), 1);
    ASSERT_EQ(list.count, 1u);
    EXPECT_EQ(list.items[0]->name, wxT("toy"));
}

// Long lists read in time proportional to their length (the speed itself is
// measured in bench_domains); here: every record arrives, in order, and a
// repeated name is still refused at the end of a long list.
TEST(domain_list_file, a_list_of_40000_records)
{
    const int n = 40000;
    std::string text = " \n";
    // A toy record is 93 bytes with its 9-character name and at most 90 with "d39999", so 100 for
    // each avoids regrowing the string.
    text.reserve(size_t(n) * 100);
    for (int i = 0; i < n; ++i)
        text += toy_named("d" + std::to_string(i));
    // The repeated name comes last, when the other 40000 are already in the list.
    text += toy_named("d17") + " END ";
    temp_dir dir;
    write_bytes(dir.file("long.els"), text);
    domainlist list;
    stdout_capture out;
    EXPECT_EQ(read_list(list, wx(dir.file("long.els")), true), n);
    EXPECT_EQ(out.text(), "domain named : \"d17\" \nis already in domain list.\nnot imported."
                          "ellipse list file read properly");
    ASSERT_EQ(list.count, uint32_t(n));
    // Samples from the start, the middle and the end; a lost or swapped record would shift the
    // names behind it.
    for (int i : {0, 1, 7, 9999, n - 1})
        EXPECT_EQ(list.items[i]->name, wx("d" + std::to_string(i)));
    EXPECT_EQ(list.index_of(wxT("d39998")), n - 2);
    // The name index follows removals and clearing.
    EXPECT_EQ(list.remove_by_name(wxT("d5")), 5);
    EXPECT_FALSE(list.contains(wxT("d5")));
    ellipdomain first;
    first.assign(*list.items[0]);
    // Like read_list, add returns the size of the list: a refused name leaves it at n - 1, where
    // an accepted one would give n.
    EXPECT_EQ(list.add(&first, false), n - 1); // "d0" is still there
    list.clear();
    EXPECT_FALSE(list.contains(wxT("d0")));
    ellipdomain toy = toy_10007();
    // A result of 1 shows that the list starts again from empty after clear().
    EXPECT_EQ(list.add(&toy, false), 1);
}
