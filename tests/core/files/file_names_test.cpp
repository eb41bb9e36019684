// One name conversion for every file the program opens: a name that is not
// ASCII reaches the file system as the locale's bytes, comes back as the same
// name, and is the file the toolkit's own file class opens.
#include "core/files/file_names.h"
#include "core/files/file_reader.h"
#include "core/files/staged_output.h"
#include "tests/support/test_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <unistd.h>
#include <string>
#include <wx/file.h>

namespace {

// "é€漢.txt" spelt in UTF-8, the tests' locale.
const std::string utf8_name = "\xc3\xa9\xe2\x82\xac\xe6\xbc\xa2.txt";

} // namespace

TEST(file_names, a_name_beyond_ascii_is_written_found_and_read_back_under_one_spelling)
{
    temp_dir dir;
    const wxString name = wxString::FromUTF8(dir.file(utf8_name).c_str());
    ASSERT_EQ(name.AfterLast('/').length(), 7u) << "three letters, a dot and an ending";

    const std::string narrow = narrow_file_name(name);
    EXPECT_EQ(narrow, dir.file(utf8_name));
    EXPECT_EQ(narrow, std::string(name.fn_str())) << "the spelling wxFile opens";
    EXPECT_EQ(wide_file_name(narrow), name);
    EXPECT_EQ(narrow_path_length(name), long(narrow.size()));

    const std::string body = "bytes under a name of three scripts";
    staged_output out;
    ASSERT_TRUE(out.open(name, wxString()));
    ASSERT_TRUE(out.write(body.data(), body.size()));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{utf8_name});

    file_stream reader;
    ASSERT_TRUE(reader.open(name));
    std::string back(body.size() + 1, '\0');
    back.resize(reader.read(&back[0], back.size()));
    EXPECT_EQ(back, body);
    EXPECT_TRUE(reader.at_end());

    wxFile toolkit(name);
    ASSERT_TRUE(toolkit.IsOpened());
    std::string seen(body.size(), '\0');
    EXPECT_EQ(toolkit.Read(&seen[0], seen.size()), ssize_t(body.size()));
    EXPECT_EQ(seen, body);
    EXPECT_EQ(read_bytes(narrow), body);
}

// In a locale that cannot spell the name there is no 8-bit form: nothing is
// opened or made, rather than a file of some other name.
TEST(file_names, a_name_the_locale_cannot_spell_opens_nothing)
{
    temp_dir dir;
    const wxString name = wxString::FromUTF8(dir.file(utf8_name).c_str());
    write_bytes(dir.file(utf8_name), "there");
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const std::string narrow = narrow_file_name(name);
    const long length = narrow_path_length(name);
    file_stream reader;
    const bool opened = reader.open(name);
    staged_output out;
    const bool made = out.open(name, wxString());
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(length, -1);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(made);
    EXPECT_EQ(folder_names(dir.path()), std::set<std::string>{utf8_name});
    EXPECT_EQ(narrow_file_name(wxString()), "");
    EXPECT_EQ(narrow_path_length(wxString()), 0);
}

TEST(file_names, same_file_sees_one_file_through_links_and_other_spellings)
{
    temp_dir dir;
    write_bytes(dir.file("a"), "x");
    write_bytes(dir.file("b"), "x");
    ASSERT_EQ(::symlink(dir.file("a").c_str(), dir.file("link").c_str()), 0);
    const struct {
        std::string first, second;
        bool same;
    } cases[] = {
        {dir.file("a"), dir.file("a"), true},
        {dir.file("a"), dir.file("link"), true},
        {dir.file("a"), dir.path() + "/./a", true},
        {dir.file("a"), dir.file("b"), false},
        {dir.file("missing"), dir.file("missing"), true},
        {dir.file("a"), dir.file("missing"), false},
        {"", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(same_file(wxString(c.first), wxString(c.second)), c.same) << c.first << " / " << c.second;
}
