// The ".pell" public-key file: both writers, the reader, and what it refuses.
#include "ecc/globals.h"
#include "keystore/lists/key_lists.h"
#include "keystore/lists/list_records.h"
#include "keystore/pell_file.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes public keys to text files with the two exporters, reads them back with load_pell, and
// feeds the reader damaged texts and overlong paths. The file is five labelled lines whose fields
// end at whitespace, so export_public_part turns blanks into underscores and export_stored_pubkey
// refuses them. The refusals tested for the reader concern layout, hex digits and path length, not
// the point itself. On a refusal the target key keeps its old content.
wxString wide(const std::string& s)
{
    return wxString::FromUTF8(s.c_str());
}

ell_pubkey sample_key(const wxString& id, const wxString& name)
{
    return ell_pubkey(cur_domain.d0, cur_domain.name, id, name);
}

} // namespace

TEST(pell_file, both_writers_round_trip)
{
    // export_public_part looks for the ID among the private names, so made_here has to be stored
    // there.
    key_store s(name_line_canonical("made_here", "M"), "  ", "  ", "  ");
    const std::string path = s.dir.path() + "/k.pell";
    ASSERT_EQ(export_stored_pubkey(sample_key("stored-1", "Ann_Lee"), wide(path)), 1);
    const std::string bytes = read_bytes(path);
    // rfind with start 0 can match only at the front, so this tests how the file begins.
    EXPECT_EQ(bytes.rfind("ID_of_key: stored-1 \nName_of_Keyholder: Ann_Lee \nEllipCurve_Domain_Name: ", 0), 0u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 5);
    ell_pubkey back;
    ASSERT_EQ(load_pell(back, wide(path)), 1);
    EXPECT_EQ(back.id, "stored-1");
    EXPECT_EQ(back.name, "Ann_Lee");
    EXPECT_EQ(back.domname, cur_domain.name);
    EXPECT_EQ(back.a.x.compare(cur_domain.d0.x), 0);
    EXPECT_EQ(back.a.y.compare(cur_domain.d0.y), 0);

    // Key making's export: blanks become "_", and only a stored private key's ID.
    const std::string path2 = s.dir.path() + "/m.pell";
    {
        stdout_capture out;
        EXPECT_EQ(export_public_part(sample_key("not stored", "N"), wide(path2)), 0);
        EXPECT_NE(out.text().find("There is not yet a private key stored locally with this ID!"), std::string::npos);
        EXPECT_FALSE(file_exists(path2));
    }
    // The ID matches the stored made_here only after its blank has become an underscore.
    ASSERT_EQ(export_public_part(sample_key("made here", "Bo Bo"), wide(path2)), 1);
    ASSERT_EQ(load_pell(back, wide(path2)), 1);
    EXPECT_EQ(back.id, "made_here");
    EXPECT_EQ(back.name, "Bo_Bo");
    struct stat st;
    EXPECT_EQ(::stat(path2.c_str(), &st), 0);
}

TEST(pell_file, reader_table)
{
    temp_dir dir;
    const std::string good = "ID_of_key: k \nName_of_Keyholder: A_B \nEllipCurve_Domain_Name: p256r1 \nAx: 0a \nAy: 0 \n";
    const struct {
        std::string text;
        int result;
        const char* message;
    } cases[] = {
        {good, 1, ""},
        {"ID_of_key: k   \n\n\nName_of_Keyholder:   A_B \n\n EllipCurve_Domain_Name: p256r1\nAx: 0a\n\nAy: 0", 1, ""},
        {good + "anything after the fifth line", 1, ""},
        {" " + good, 0, "malformed key\ncannot load"},
        {"\n" + good, 0, "malformed key\ncannot load"},
        {"\xEF\xBB\xBF" + good, 0, "malformed key\ncannot load"},
        {good.substr(0, good.find("Ay:")), 0, "malformed key\ncannot load"},
        {"ID_of_key: k \nName_of_Keyholder: A \nellipCurve_Domain_Name: p \nAx: 0a \nAy: 0 \n", 0, "malformed key"},
        {"ID_of_key: k \nName_of_Keyholder: A \nEllipCurve_Domain_Name: p \nAx: zz \nAy: 0 \n", 0, "no hex in string"},
        {"ID_of_key: k \nName_of_Keyholder: A \nEllipCurve_Domain_Name: p \nAx: 0a \nAy: -- \n", 0, "no hex in string"},
        {"", 0, "malformed key"},
    };
    // Extra blanks and empty lines between fields are accepted, as is text behind the fifth line.
    // Before the first label nothing is: a blank, a line break or a byte order mark is enough for
    // a refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_bytes(dir.file("k.pell"), c.text);
        ell_pubkey target;
        target.id = "before";
        const ellpoint before(target.a);
        stdout_capture out;
        EXPECT_EQ(load_pell(target, wide(dir.file("k.pell"))), c.result);
        EXPECT_NE(out.text().find(c.message), std::string::npos);
        if (c.result) {
            EXPECT_EQ(target.id, "k");
            EXPECT_EQ(target.name, "A_B");
            EXPECT_EQ(target.a.y.setsize(1), 0u); // "0" reads as zero
        } else {
            // Nothing partly filled.
            EXPECT_EQ(target.id, "before");
            EXPECT_EQ(target.a.x.compare(before.x), 0);
        }
    }
}

TEST(pell_file, paths_refused_before_opening_or_writing)
{
    temp_dir dir;
    // A 601-character path that exists.
    std::string path = dir.path();
    // Directory names of 200 characters stay under the usual limit of 255 bytes for one name. From
    // a starting path of 20 characters, the loop goes to 221 and 422 and stops, since 623 would be
    // too long; the file name then fills up the rest with 178 characters.
    while (path.size() + 1 + 200 < 601) {
        path += "/" + std::string(200, 'd');
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    }
    path += "/" + std::string(601 - path.size() - 1, 'f');
    ASSERT_EQ(path.size(), 601u);
    // The content is valid, so only the length of the path can cause the refusal.
    write_bytes(path, "ID_of_key: k \nName_of_Keyholder: A \nEllipCurve_Domain_Name: p \nAx: 0a \nAy: 0b \n");
    ell_pubkey target;
    {
        stdout_capture out;
        EXPECT_EQ(load_pell(target, wide(path)), 0);
        EXPECT_NE(out.text().find("Filename has excessive length\n will not load key!"), std::string::npos);
    }
    {
        // Fewer than 600 characters, but past 1,202 bytes in the 8-bit form.
        std::string euro_path = dir.path();
        std::string euros;
        // 80 euro signs are 240 bytes, still a legal name. Five such parts with their slashes add
        // 405 characters but 1,205 bytes, which goes over the byte limit while staying below the
        // character limit.
        for (int i = 0; i < 80; ++i)
            euros += "\xE2\x82\xAC";
        for (int i = 0; i < 4; ++i) {
            euro_path += "/" + euros;
            ASSERT_EQ(::mkdir(euro_path.c_str(), 0700), 0);
        }
        euro_path += "/" + euros;
        write_bytes(euro_path, "ID_of_key: k \nName_of_Keyholder: A \nEllipCurve_Domain_Name: p \nAx: 0a \nAy: 0b \n");
        // Both bounds depend on the temporary directory's own path, so they are checked before the
        // load is judged.
        ASSERT_LT(wide(euro_path).length(), 600u);
        ASSERT_GT(euro_path.size(), 1202u);
        stdout_capture out;
        EXPECT_EQ(load_pell(target, wide(euro_path)), 0);
        EXPECT_NE(out.text().find("Filename has excessive length\n will not load key!"), std::string::npos);
    }
    {
        wxString long_name = wide(dir.path() + "/");
        long_name += wxString(801 - long_name.length(), 'e');
        ASSERT_EQ(long_name.length(), 801u);
        stdout_capture out;
        EXPECT_EQ(export_stored_pubkey(sample_key("k", "A"), long_name), 0);
        EXPECT_NE(out.text().find("more than 800 byte Filename! Are you nuts?\naborting."), std::string::npos);
        EXPECT_NE(::access(std::string(long_name.utf8_str()).c_str(), F_OK), 0);
    }
}

TEST(pell_file, writers_refuse_fields_the_reader_would_split)
{
    temp_dir dir;
    const std::string path = dir.file("k.pell");
    stdout_capture out;
    EXPECT_EQ(export_stored_pubkey(sample_key(wxString(301, 'i'), "A"), wide(path)), 0);
    // The blank would end the name early when the file is read back.
    EXPECT_EQ(export_stored_pubkey(sample_key("k", "A b"), wide(path)), 0);
    // This has to come before the next export, which succeeds and creates the file.
    EXPECT_FALSE(file_exists(path));
    EXPECT_EQ(export_stored_pubkey(sample_key(wxString(300, 'i'), "A"), wide(path)), 1);
}
