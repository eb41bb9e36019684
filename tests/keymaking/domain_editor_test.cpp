// The domain editor's operations without a window: rows, sorting, moving,
// deleting, the default domain, import and export, analysis, the parameters,
// making the list permanent and discarding the session's changes.
#include "keymaking/domain_editor.h"

#include "bignum/longnumber.h"
#include "ecc/globals.h"
#include "ecc/sign/ell_sign.h"
#include "ecc/domains/domain_list_file.h"
#include "hashing/mac_file.h"
#include "session/domain_alarm.h"
#include "tests/ecc/domfile_util.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A domain whose group order has the given bit length (only q matters to the
// rows and the sorts).
ellipdomain sized(const std::string& name, int bits)
{
    // The top hex digit carries (bits - 1) % 4 and the zeros the rest, so q is the power of two
    // 2^(bits - 1). For 256 bits, 255 % 4 is 3, giving "8" and 63 zeros; for 255 bits, 254 % 4 is
    // 2, giving "4" and 63 zeros. bits must be at least 1.
    ellipdomain d;
    d.name = name;
    std::string hex(1, "1248"[(bits - 1) % 4]);
    hex += std::string((bits - 1) / 4, '0');
    d.q_modul.from_hex(hex);
    return d;
}

std::vector<std::string> names(const domainlist& list)
{
    std::vector<std::string> out;
    for (uint32_t i = 0; i < list.count; ++i)
        out.push_back(std::string(list.items[i]->name.utf8_str()));
    return out;
}

void fill(domainlist& list, const std::vector<std::pair<std::string, int>>& entries)
{
    list.clear();
    for (const auto& e : entries) {
        const ellipdomain d = sized(e.first, e.second);
        list.add(&d, false);
    }
}

void fill_builtins(domainlist& list)
{
    // The indices in the tests rely on this order: p256r1, stretchdom_253, velmor_768_1,
    // stretchdom_1024, at 0 to 3.
    list.clear();
    for (const std::string& name : builtin_names()) {
        const ellipdomain d = builtin_domain(name);
        list.add(&d, false);
    }
}

longnumber key_of(const char* hex)
{
    longnumber k;
    k.from_hex(hex);
    return k;
}

using names_t = std::vector<std::string>;

} // namespace

TEST(domain_rows, name_six_blanks_and_the_bits_of_q)
{
    domainlist list;
    fill_builtins(list);
    const std::vector<wxString> rows = domain_rows(list);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "p256r1      256 bit group order");
    EXPECT_EQ(domain_row(*list.items[3]), "stretchdom_1024      1024 bit group order");
    domainlist empty;
    EXPECT_TRUE(domain_rows(empty).empty());
}

TEST(domain_editor, accept_gives_a_valid_index_or_minus_one)
{
    domainlist list;
    EXPECT_EQ(domain_accept_result(list, 0), -1);
    fill(list, {{"a", 256}, {"b", 255}});
    EXPECT_EQ(domain_accept_result(list, 1), 1);
    EXPECT_EQ(domain_accept_result(list, 0), 0);
    EXPECT_EQ(domain_accept_result(list, -1), -1);
    EXPECT_EQ(domain_accept_result(list, 2), -1);
}

TEST(domain_editor, sorts_are_the_stable_bubble_sort)
{
    // The cases with equal sizes pin down stability: descending gives x256, y256, s255, t255, with
    // each pair still in its starting order, so it is not the ascending result read backwards.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, int>> start;
        bool ascending;
        names_t expected;
    } cases[] = {
        {"asc", {{"b256", 256}, {"a255", 255}, {"c384", 384}}, true, {"a255", "b256", "c384"}},
        {"desc", {{"b256", 256}, {"a255", 255}, {"c384", 384}}, false, {"c384", "b256", "a255"}},
        {"asc equal sizes", {{"x256", 256}, {"s255", 255}, {"y256", 256}, {"t255", 255}}, true,
         {"s255", "t255", "x256", "y256"}},
        {"desc equal sizes", {{"x256", 256}, {"s255", 255}, {"y256", 256}, {"t255", 255}}, false,
         {"x256", "y256", "s255", "t255"}},
        {"one", {{"only", 300}}, true, {"only"}},
        {"empty asc", {}, true, {}},
        {"empty desc", {}, false, {}},
    };
    for (const auto& c : cases) {
        domainlist list;
        fill(list, c.start);
        // -2 comes back even when nothing had to move, as with one entry or none; the opener takes
        // it as the sign to show the editor again.
        EXPECT_EQ(sort_domains(list, c.ascending), -2) << c.what;
        EXPECT_EQ(names(list), c.expected) << c.what;
    }
}

TEST(domain_editor, moves_as_to_front_and_to_back)
{
    domainlist list;
    fill(list, {{"a", 256}, {"b", 255}, {"c", 384}, {"d", 200}});
    // Entry c at index 2 goes to the front and a and b each step back one place; d stays. The next
    // call sends index 1, by then a, to the end, and b and d close up.
    EXPECT_EQ(move_domain_top(list, 2), -2);
    EXPECT_EQ(names(list), (names_t{"c", "a", "b", "d"}));
    EXPECT_EQ(move_domain_bottom(list, 1), -2);
    EXPECT_EQ(names(list), (names_t{"c", "b", "d", "a"}));
    // With four entries the valid indices are 0 to 3. A bad one leaves the order alone but still
    // returns -2, so the return value does not tell whether anything moved.
    for (int bad : {-1, 4, 100}) {
        EXPECT_EQ(move_domain_top(list, bad), -2);
        EXPECT_EQ(move_domain_bottom(list, bad), -2);
        EXPECT_EQ(names(list), (names_t{"c", "b", "d", "a"})) << bad;
    }
    domainlist empty;
    EXPECT_EQ(move_domain_top(empty, 0), -2);
    EXPECT_EQ(empty.count, 0u);
}

TEST(domain_editor, deleting_everything_keeps_the_default)
{
    domainlist list;
    fill_builtins(list);
    ellipdomain current;
    // current is a separate object that delete_domain is not handed; the check at the end shows
    // that emptying the list leaves it as it was.
    current.set_stretchdom_253();
    EXPECT_FALSE(delete_domain(list, 4));
    EXPECT_FALSE(delete_domain(list, -1));
    EXPECT_TRUE(delete_domain(list, 1));
    EXPECT_EQ(names(list), (names_t{"p256r1", "velmor_768_1", "stretchdom_1024"}));
    while (list.count)
        EXPECT_TRUE(delete_domain(list, 0));
    EXPECT_FALSE(delete_domain(list, 0));
    EXPECT_TRUE(same_domain(current, builtin_domain("stretchdom_253")));
}

TEST(domain_editor, set_default_copies_with_a_lean_p_and_says_so)
{
    domainlist list;
    fill_builtins(list);
    ellipdomain current;
    {
        stdout_capture out;
        EXPECT_FALSE(set_default_domain(list, 7, current));
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(current.name, "p256r1");
    for (int i : {1, 3}) {
        // With the lean form dropped from the list's p, the value found in current later cannot be
        // one that the entry had before the call.
        list.items[i]->modul.drop_lean();
        stdout_capture out;
        ASSERT_TRUE(set_default_domain(list, i, current));
        EXPECT_EQ(out.text(), "Domain \"" + std::string(list.items[i]->name.utf8_str()) +
                                  "\"\nset as new default domain ");
        EXPECT_TRUE(same_domain(current, *list.items[i]));
        // What makelean makes of the same p, on a copy of its own.
        longnumber p(list.items[i]->modul);
        p.makelean();
        EXPECT_EQ(current.modul.lean, p.lean) << i;
    }
}

class domain_files_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        tray_ = dir_.path() + "/key_tray/";
        mkdir(tray_.c_str(), 0700);
    }
    temp_dir dir_;
    std::string tray_;
};

TEST_F(domain_files_fixture, export_writes_a_one_domain_list_and_import_reads_it)
{
    domainlist list;
    fill_builtins(list);
    ellipdomain& p256 = *list.items[0];
    const std::string path = tray_ + "p256r1.els";
    EXPECT_EQ(domain_export_path(p256, wx(tray_)), wx(path));
    // Something already lies under the target name, so the export has to replace it; leftover
    // bytes would show in the comparison with one.els.
    write_bytes(path, "an older export");
    {
        stdout_capture out;
        ASSERT_TRUE(export_domain(p256, wx(tray_)));
        EXPECT_EQ(out.text(), "wrote domain file named: p256r1.els\n to keytray directory");
    }
    domainlist one;
    one.add(&p256, false);
    ASSERT_EQ(write_list(one, wx(dir_.file("one.els"))), 1);
    EXPECT_EQ(read_bytes(path), read_bytes(dir_.file("one.els")));
    ASSERT_TRUE(export_domain(p256, wx(tray_))); // again: replaced without a question
    EXPECT_EQ(read_bytes(path), read_bytes(dir_.file("one.els")));

    {
        // Already in the list: the list's message, no reopening.
        stdout_capture out;
        // 0 tells that no entry was added, and the list keeps its four. The same file read into a
        // list without p256r1 gives -2 further down and puts the domain last.
        EXPECT_EQ(import_domains(list, wx(path)), 0);
        EXPECT_EQ(out.text(), "domain named : \"p256r1\" \nis already in domain list.\nnot imported."
                              "ellipse list file read properly");
        EXPECT_EQ(list.count, 4u);
    }
    domainlist lacking;
    const ellipdomain s253 = builtin_domain("stretchdom_253");
    lacking.add(&s253, false);
    EXPECT_EQ(import_domains(lacking, wx(path)), -2);
    ASSERT_EQ(lacking.count, 2u);
    EXPECT_TRUE(same_domain(*lacking.items[1], builtin_domain("p256r1")));
}

TEST_F(domain_files_fixture, export_refuses_names_that_are_not_plain_file_names)
{
    for (const char* bad : {"../escape", "sub/dir", ".", "..", ""}) {
        ellipdomain d;
        d.name = bad;
        // The state is taken from the folder above the tray, so a file that "../escape" might
        // leave outside the tray would be noticed too.
        const std::string before = folder_state(dir_.path());
        stdout_capture out;
        EXPECT_FALSE(export_domain(d, wx(tray_))) << bad;
        EXPECT_EQ(out.text(), "could not open domain file for writing") << bad;
        EXPECT_EQ(folder_state(dir_.path()), before) << bad;
    }
}

TEST_F(domain_files_fixture, import_path_limits_and_missing_files)
{
    domainlist list;
    const ellipdomain s253 = builtin_domain("stretchdom_253");
    list.add(&s253, false);
    ASSERT_TRUE(export_domain(builtin_domain("p256r1"), wx(tray_)));
    // A path of exactly 600 characters, through nested folders.
    std::string deep = dir_.path();
    // Each pass adds 201 characters, and the loop stops once at most 250 are left, which keeps the
    // final name below the usual 255-byte limit. If dir_.path() had 20 characters, deep would grow
    // to 221 and then 422, leaving 178. The starting path must be shorter than 600, as the
    // subtraction is unsigned.
    while (600 - deep.size() > 250) {
        deep += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    // The 1 is for the slash and the 4 for ".els". With 178 left the name gets 173 letters: 422 +
    // 1 + 173 + 4 is 600. A pass leaves at least 50, so the name does not come out empty.
    const std::string name_part = std::string(600 - deep.size() - 1 - 4, 'f');
    const std::string at_600 = deep + "/" + name_part + ".els";
    ASSERT_EQ(at_600.size(), 600u);
    write_bytes(at_600, read_bytes(tray_ + "p256r1.els"));
    EXPECT_EQ(import_domains(list, wx(at_600)), -2);
    EXPECT_EQ(list.count, 2u);

    // The extra g makes it 601, one over the limit, while the file exists and holds the same bytes
    // that were just imported, so the length alone is what stops the import.
    const std::string at_601 = deep + "/" + name_part + "g.els";
    write_bytes(at_601, read_bytes(tray_ + "p256r1.els"));
    domainlist other;
    {
        stdout_capture out;
        EXPECT_EQ(import_domains(other, wx(at_601)), 0);
        EXPECT_EQ(out.text(), "malformed filename too long\naborting!");
    }
    {
        stdout_capture out;
        EXPECT_EQ(import_domains(other, wx(tray_ + "nothing.els")), 0);
        EXPECT_EQ(out.text(), "Error, File does not exist!\n do nothing");
    }
    {
        stdout_capture out;
        EXPECT_EQ(import_domains(other, ""), 0);
        EXPECT_EQ(out.text(), "");
    }
    EXPECT_EQ(other.count, 0u);
}

TEST(domain_editor, show_params_caption_and_seven_lines)
{
    // The published brainpoolP256r1 numbers, from the curve tests' data.
    const std::string fixture = read_bytes(test_data("ecc/domains/builtin_list.els"));
    // Returns the text between the key with its blank and the next blank. find takes the first
    // hit, so the fixture has to hold p256r1 first and p's "MODUL:" before "q_MODUL:", whose end
    // would match as well.
    auto value = [&](const std::string& key) {
        const size_t at = fixture.find(key + " ") + key.size() + 1;
        return fixture.substr(at, fixture.find(' ', at) - at);
    };
    domainlist list;
    fill_builtins(list);
    {
        stdout_capture out;
        EXPECT_TRUE(show_domain_params(list, 0));
        EXPECT_EQ(out.text(), "The Parameters of the selected Domain are:\n"
                              "Domain Name:   p256r1\n"
                              "CurvePar A: " + value("coeff_A:") + "\n"
                              "CurvePar B: " + value("coeff_B:") + "\n"
                              "Prime Module p: " + value("MODUL:") + "\n"
                              "Galois Group order q: " + value("q_MODUL:") + "\n"
                              "Start with primitive Point X0: " + value("X0:") + "\n"
                              "and Y0: " + value("Y0:") + "\n");
    }
    stdout_capture out;
    EXPECT_FALSE(show_domain_params(list, -1));
    EXPECT_EQ(out.text(), "No domain selected!\nAborting");
}

TEST(domain_editor, analysis_of_the_builtins_passes)
{
    domainlist list;
    fill_builtins(list);
    for (uint32_t i = 0; i < list.count; ++i) {
#if defined(__SANITIZE_THREAD__)
        // The strength test of the two large domains takes half a minute there.
        if (list.items[i]->qbits() > 256)
            continue;
#endif
        stdout_capture out;
        EXPECT_EQ(analyze_domain(*list.items[i]), 1) << i;
        const std::string said = out.text();
        EXPECT_EQ(said.find("Domain is not even sound!"), std::string::npos) << said;
        // 23 is the length of the expected text, so this checks that the report ends with it.
        EXPECT_EQ(said.substr(said.size() - 23), "Domain passed all Tests") << said;
    }
}

TEST(domain_editor, analysis_repairs_a_moved_base_point_in_memory)
{
    domainlist list;
    fill_builtins(list);
    // A reference, not a copy: the repair has to show up in the list's own entry, which the last
    // two checks read.
    ellipdomain& p256 = *list.items[0];
    // Raising y by one while x stays takes the point off the curve. The ASSERT below confirms it,
    // since the test would prove nothing with a point that is still valid.
    p256.d0.y.increment();
    const longnumber broken_y(p256.d0.y);
    ASSERT_FALSE(p256.d0.on_curve(p256));
    stdout_capture out;
    EXPECT_EQ(analyze_domain(p256), 1);
    const std::string said = out.text();
    EXPECT_NE(said.find("Domain is not even sound!\nrecommended to delete domain!\ntry temporary fix!"),
              std::string::npos);
    EXPECT_EQ(said.substr(said.size() - 23), "Domain passed all Tests");
    EXPECT_TRUE(list.items[0]->d0.on_curve(*list.items[0]));
    EXPECT_NE(list.items[0]->d0.y.compare(broken_y), 0);
}

TEST(domain_editor, analysis_stops_when_p_is_not_3_mod_4)
{
    ellipdomain d = toy_10007();
    // 10007 % 4 is 3, but 10009 % 4 is 1, which is the case the repair turns down. The base point
    // is shifted as well, and the expected report opens with the domain being unsound.
    d.modul.setint(10009);
    d.d0.y.increment();
    stdout_capture out;
    EXPECT_EQ(analyze_domain(d), 0);
    const std::string said = out.text();
    const std::string tail = "Domain is not even sound!\nrecommended to delete domain!\ntry temporary fix!"
                             "module is not 3 mod4cannot fix!";
    // Without this the subtraction in the next line could wrap around, as both sizes are unsigned.
    ASSERT_GE(said.size(), tail.size());
    EXPECT_EQ(said.substr(said.size() - tail.size()), tail) << said;
    EXPECT_EQ(said.find("Menezes"), std::string::npos);
}

// The secrets folder with a list made permanent under a session key.
class permanent_list : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stretch domain and the maintainer key are process-wide; they are saved here and put
        // back in TearDown, or later tests would run with the test's values.
        saved_stretch_.assign(stretch_domain);
        saved_maint_.assign(&maint_pubkey);
        stretch_domain.set_stretchdom_253();
        path_ = domain_list_path(wx(dir_.path()));
        fill_builtins(list_);
        // velmor_768_1 moves to the front so that the order on disk differs from the built-in one;
        // a list rebuilt from anything but the file would then be noticed.
        move_domain_top(list_, 2);
        stdout_capture out;
        ASSERT_TRUE(make_domains_permanent(list_, key_, path_));
        EXPECT_EQ(out.text(), "Wrote new domains-file\nand secured it with MAC.");
    }
    void TearDown() override
    {
        stretch_domain.assign(saved_stretch_);
        maint_pubkey.assign(&saved_maint_);
    }
    std::string file() const { return std::string(path_.utf8_str()); }
    bool mac_valid(const longnumber& key)
    {
        // The stored MAC is checked against the file as it is now, so the answer turns false after
        // tamper, or with a key other than the one used to write it.
        wxString mac = "default";
        return check_mac_file(key, path_, mac, "sha4", "Uqvjhc_j8", true);
    }
    // One byte of the file changed where the reader does not see it.
    void tamper()
    {
        std::string bytes = read_bytes(file());
        bytes[0] = '\t';
        write_bytes(file(), bytes);
    }
    // A maintainer signature by a test key put into maint_pubkey.
    void maintainer_signs()
    {
        // Must run after tamper: the signature covers the file as it is at this moment, and a
        // later change would break it.
        longnumber d;
        d.from_hex("1b3c5d7e9f00112233445566778899aabbccddeeff0123456789abcdef01234");
        // q starts as the base point and becomes d times it, the public key for d. kmult gets the
        // copy k, so d itself is left for ell_sign.
        ellpoint q = stretch_domain.d0;
        longnumber k(d);
        ellpoint::kmult(q, k, stretch_domain, 0);
        maint_pubkey.set(q, stretch_domain.name, "master_01", "Program_Maintainer(test)");
        longnumber r(8), s(8);
        wxString hash("sha2"), word("maintainer test");
        ASSERT_EQ(ell_sign(path_, stretch_domain, d, r, s, hash, false, true, &word), 0);
        r.setsize(1);
        s.setsize(1);
        write_bytes(file() + ".ecsm", "Domnam: stretchdom_253\n r: " + hexof(r) + "\n s: " + hexof(s) +
                                          " \nHash: sha2 ");
    }
    int discard(domainlist& list, ellipdomain& current, int answer, int& asked,
                const longnumber& key)
    {
        // The callback plays the part of the alarm dialog: it returns the fixed answer and counts
        // its calls, so a test can tell whether the question was put at all.
        return discard_domain_changes(list, current, stretch_domain, key, path_, [&] {
            ++asked;
            return answer;
        });
    }

    temp_dir dir_;
    wxString path_;
    domainlist list_;
    longnumber key_ = key_of("0123456789abcdef0123456789abcdef");
    longnumber other_key_ = key_of("fedcba9876543210fedcba9876543210");
    ellipdomain saved_stretch_;
    ell_pubkey saved_maint_;
};

TEST_F(permanent_list, discard_rebuilds_the_list_in_the_files_order)
{
    EXPECT_TRUE(mac_valid(key_));
    EXPECT_FALSE(mac_valid(other_key_));
    const names_t on_disk = {"velmor_768_1", "p256r1", "stretchdom_253", "stretchdom_1024"};
    ASSERT_EQ(names(list_), on_disk);
    // Three session changes to undo. Sorting gives stretchdom_1024, velmor_768_1, p256r1,
    // stretchdom_253; deleting index 0 drops the first of them; index 1 is then p256r1, which
    // becomes the default.
    sort_domains(list_, false);
    delete_domain(list_, 0);
    ellipdomain current;
    set_default_domain(list_, 1, current);
    int asked = 0;
    stdout_capture out;
    EXPECT_EQ(discard(list_, current, 2, asked, key_), -1);
    EXPECT_EQ(out.text(), "ellipse list file read properly");
    // The MAC fits the file, so the list is reloaded without the question, and the answer 2 passed
    // in goes unused.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(names(list_), on_disk);
    EXPECT_TRUE(same_domain(current, ellipdomain()));
}

TEST_F(permanent_list, a_failed_write_leaves_file_and_mac_as_they_were)
{
    const std::string before = folder_state(dir_.path());
    ellipdomain odd = sized("two words", 256);
    list_.add(&odd, false);
    stdout_capture out;
    // A different key is used on purpose: had a new MAC been written, the check with key_ at the
    // end would fail.
    EXPECT_FALSE(make_domains_permanent(list_, other_key_, path_));
    EXPECT_EQ(out.text(), "domain named : \"two words\" \ncannot be stored in the domain-list file.\n"
                          "nothing written.");
    EXPECT_EQ(folder_state(dir_.path()), before);
    EXPECT_TRUE(mac_valid(key_));
}

TEST_F(permanent_list, a_valid_maintainer_signature_reloads_without_the_alarm)
{
    tamper();
    maintainer_signs();
    domainlist list;
    ellipdomain current = builtin_domain("velmor_768_1");
    int asked = 0;
    stdout_capture out;
    // Answer 0 would have built the minimal list; four entries and asked at 0 show that the
    // signature was enough.
    EXPECT_EQ(discard(list, current, 0, asked, key_), -1);
    EXPECT_EQ(out.text(), "Wrong MAC.ellipse list file read properly");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(list.count, 4u);
    EXPECT_EQ(current.name, "p256r1");
    EXPECT_TRUE(mac_valid(key_)); // vouched for, so it gets a MAC of this session
}

TEST_F(permanent_list, the_alarm_answers_decide_the_list)
{
    const names_t on_disk = {"velmor_768_1", "p256r1", "stretchdom_253", "stretchdom_1024"};
    // Answer 2 takes the file as it is, 1 leaves the list as it was, 0 builds a list from the
    // current default, the stretch domain and stretchdom_1024, and 5101, the closed case, one from
    // the first two. A name already present is not entered twice: with stretchdom_253 as the
    // default, the closed case leaves one entry.
    const struct {
        const char* what;
        int answer;
        const char* current; // the default domain at the time of the discard
        names_t expected;
        const char* said_after; // after "Wrong MAC."
        bool mac_renewed;
    } cases[] = {
        {"accept", 2, "velmor_768_1", on_disk, "ellipse list file read properly", true},
        {"check all", 1, "velmor_768_1", {"a", "b"}, "not implemented yet", false},
        {"minilist", 0, "velmor_768_1", {"velmor_768_1", "stretchdom_253", "stretchdom_1024"}, "", false},
        {"minilist, names coincide", 0, "stretchdom_1024", {"stretchdom_1024", "stretchdom_253"}, "", false},
        {"closed", 5101, "velmor_768_1", {"velmor_768_1", "stretchdom_253"}, "", false},
        {"closed, names coincide", 5101, "stretchdom_253", {"stretchdom_253"}, "", false},
    };
    const std::string good = read_bytes(file()), good_mac = read_bytes(file() + ".mac");
    for (const auto& c : cases) {
        // File and MAC go back to the matching pair before each case, because the accept case
        // writes a new MAC for the changed file and the next case must start from the same point.
        write_bytes(file(), good);
        write_bytes(file() + ".mac", good_mac);
        tamper();
        domainlist list;
        // Entries that occur neither on disk nor in a minimal list, so a list left alone can be
        // told from a rebuilt one.
        fill(list, {{"a", 256}, {"b", 255}});
        ellipdomain current = builtin_domain(c.current);
        int asked = 0;
        stdout_capture out;
        EXPECT_EQ(discard(list, current, c.answer, asked, key_), -1) << c.what;
        EXPECT_EQ(out.text(), std::string("Wrong MAC.") + c.said_after) << c.what;
        EXPECT_EQ(asked, 1) << c.what;
        EXPECT_EQ(names(list), c.expected) << c.what;
        // The default is reset only after the list is built, since the minimal list still starts
        // with the old default.
        EXPECT_TRUE(same_domain(current, ellipdomain())) << c.what;
        EXPECT_EQ(mac_valid(key_), c.mac_renewed) << c.what;
    }
}

TEST_F(permanent_list, another_key_does_not_vouch_for_the_list)
{
    domainlist list;
    // Left as constructed, this is p256r1, which is why that name heads the expected list.
    ellipdomain current;
    int asked = 0;
    stdout_capture out;
    discard(list, current, 5101, asked, other_key_);
    EXPECT_EQ(out.text(), "Wrong MAC.");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(names(list), (names_t{"p256r1", "stretchdom_253"}));
}

TEST_F(permanent_list, the_default_is_p256r1_even_when_the_list_lacks_it)
{
    // After the move in SetUp index 1 is p256r1. The shortened list has to be written again, as
    // the discard reads the file and not list_.
    delete_domain(list_, 1);
    ASSERT_TRUE(make_domains_permanent(list_, key_, path_));
    domainlist list;
    ellipdomain current = builtin_domain("velmor_768_1");
    int asked = 0;
    discard(list, current, 2, asked, key_);
    EXPECT_FALSE(list.contains("p256r1"));
    EXPECT_TRUE(same_domain(current, ellipdomain()));
}
