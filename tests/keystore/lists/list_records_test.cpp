// The key lists' record forms and every reader's pattern and width.
#include "keystore/lists/list_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Runs the list writers' output and hand-made texts through the readers by way of a std::FILE*
// over a string, so no key store is needed. An empty text gets a tmpfile, because fmemopen may
// refuse a size of zero. The stream reads straight from bytes and is closed by the destructor, so
// a memory_file must not be copied or its string changed while in use. Reading moves the stream
// on: find_record stops behind the matching ID and read_record_fields continues from there, while
// a new search needs a new memory_file.
struct memory_file {
    std::string bytes;
    std::FILE* f;
    explicit memory_file(std::string b) : bytes(std::move(b))
    {
        f = bytes.empty() ? std::tmpfile() : fmemopen(&bytes[0], bytes.size(), "r");
    }
    ~memory_file() { std::fclose(f); }
};

// Three forms in one list: canonical, appended and hand-made with single blanks. The appended form
// ends without a newline, so k3 stands on the same line as k2.
const std::string mixed_private_names = name_line_canonical("k1", "Ann_Lee") + private_name_append("k2", "Bob") +
                                        " id: k3 Name: Cy \n";
const std::string mixed_private_keys = private_record_canonical("k1", "Ann_Lee", "p256r1", "0a1b") +
                                       private_record_append("k2", "Bob", "p256r1", "2c3d") +
                                       " id: k3 Name: Cy DomainName: p256r1 d: 4e5f \n";

} // namespace

// Spelled out as literals because other tests build their expected lists with these same
// functions, where a changed blank or newline would alter both sides alike.
TEST(list_records, writers_give_the_forms_byte_for_byte)
{
    EXPECT_EQ(name_line_canonical("i", "n"), "id: i  Name: n  \n");
    EXPECT_EQ(public_record_canonical("i", "n", "D", "ab", "cd"), "id: i  Name: n DomName: D\nAx: ab \n Ay: cd \n \n");
    EXPECT_EQ(private_record_canonical("i", "n", "D", "ef"), "id: i  Name: n DomainName: D\nd: ef  \n \n");
    EXPECT_EQ(private_name_append("i", "n"), "\n id: i  Name: n  ");
    EXPECT_EQ(private_record_append("i", "n", "D", "ef"), "\n id: i  Name: n DomainName: D\n d: ef  \n");
    // A list without entries is two blanks, not an empty file.
    EXPECT_STREQ(blank_list_bytes, "  ");
}

TEST(list_records, every_name_reader_reads_mixed_forms_alike)
{
    const name_list_reader* readers[] = {&id_check_names,      &private_picker_names, &private_manager_names,
                                         &decipher_id_names,   &public_picker_names,  &public_manager_names};
    for (const name_list_reader* r : readers) {
        SCOPED_TRACE(r->id_width);
        memory_file mixed(mixed_private_names);
        const auto entries = read_name_list(mixed.f, *r);
        ASSERT_EQ(entries.size(), 3u);
        const char* ids[] = {"k1", "k2", "k3"};
        const char* names[] = {"Ann_Lee", "Bob", "Cy"};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(entries[i].id, ids[i]);
            // A reader with a name_width of 0 takes no name and has to leave the field empty.
            EXPECT_EQ(entries[i].name, r->name_width ? names[i] : "");
            EXPECT_TRUE(entries[i].whole);
        }
        memory_file blank(blank_list_bytes);
        EXPECT_TRUE(read_name_list(blank.f, *r).empty());
        memory_file empty("");
        EXPECT_TRUE(read_name_list(empty.f, *r).empty());
    }
}

TEST(list_records, a_token_over_a_name_readers_width_splits_there)
{
    // The widths are written out instead of taken from id_width, so a change to a reader shows up
    // here.
    const struct {
        const name_list_reader* reader;
        size_t width;
    } cases[] = {{&id_check_names, 400}, {&private_picker_names, 500}, {&decipher_id_names, 200},
                 {&public_picker_names, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // For a width of 400 this ID has 401 characters. The reader takes 400, meets the last x
        // where the name's label should stand, and never gets to "after".
        const std::string id(c.width + 1, 'x');
        memory_file list(name_line_canonical("before", "n") + name_line_canonical(id, "n") +
                         name_line_canonical("after", "n"));
        const auto entries = read_name_list(list.f, *c.reader);
        // The first width bytes are an ID without its name; the list ends there.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].id, std::string(c.width, 'x'));
        EXPECT_FALSE(entries[1].whole);
        // Exactly the width reads whole.
        memory_file fits(name_line_canonical(std::string(c.width, 'y'), "n"));
        const auto one = read_name_list(fits.f, *c.reader);
        ASSERT_EQ(one.size(), 1u);
        EXPECT_TRUE(one[0].whole);
    }
}

TEST(list_records, an_id_without_its_name_at_the_end_is_still_read)
{
    // The text stops right behind the ID. The entry is kept, and whole is what tells it from a
    // complete one.
    memory_file list("id: a  Name: n  \nid: last");
    const auto entries = read_name_list(list.f, id_check_names);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].id, "last");
    EXPECT_FALSE(entries[1].whole);
}

TEST(list_records, every_private_key_reader_reads_mixed_forms_alike)
{
    const record_reader* readers[] = {&privkey_by_id_reader, &private_picker_reader, &private_list_reader,
                                      &decipher_key_reader};
    for (const record_reader* r : readers) {
        SCOPED_TRACE(r->head);
        memory_file mixed(mixed_private_keys);
        std::vector<std::vector<std::string>> records;
        ASSERT_TRUE(read_all_records(mixed.f, *r, records));
        // Here the ID is the first field, unlike with read_record_fields, which starts at the
        // name.
        const std::vector<std::vector<std::string>> want = {
            {"k1", "Ann_Lee", "p256r1", "0a1b"}, {"k2", "Bob", "p256r1", "2c3d"}, {"k3", "Cy", "p256r1", "4e5f"}};
        EXPECT_EQ(records, want);
        memory_file blank(blank_list_bytes);
        // records still holds the three entries from above, so this also checks that
        // read_all_records empties its output.
        ASSERT_TRUE(read_all_records(blank.f, *r, records));
        EXPECT_TRUE(records.empty());
    }
}

TEST(list_records, search_by_id)
{
    // "stray id:x" puts an ID label in the middle of a line between two records, and the search
    // has to get past it to find the later ones. "twin" occurs twice with different names, so the
    // name shows which record was found.
    const std::string list = public_record_canonical("first", "F", "p256r1", "01", "02") + "stray id:x \n" +
                             public_record_canonical("twin", "one", "p256r1", "03", "04") +
                             public_record_canonical("Case", "upper", "p256r1", "05", "06") +
                             public_record_canonical("twin", "two", "p256r1", "07", "08") +
                             public_record_canonical("last", "L_L", "p256r1", "09", "0a");
    // "fir" and "firstx" rule out prefix matches in both directions, "twin" must give the earlier
    // record, "case" shows that upper and lower case count, and an empty ID finds nothing.
    const struct {
        const char* id;
        const char* name; // nullptr: not found
    } cases[] = {{"last", "L_L"}, {"fir", nullptr}, {"firstx", nullptr}, {"twin", "one"}, {"Case", "upper"},
                 {"case", nullptr}, {"first", "F"}, {"stray", nullptr}, {"", nullptr}};
    const record_reader* readers[] = {&pubkey_by_id_reader, &public_picker_reader};
    for (const record_reader* r : readers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(r->head) + c.id);
            memory_file f(list);
            const bool found = find_record(f.f, c.id, *r);
            EXPECT_EQ(found, c.name != nullptr);
            if (!found)
                continue;
            std::vector<std::string> fields;
            // A result of -1 means that no field failed. The four fields are name, domain and the
            // two coordinates, as the search has already used up the ID.
            EXPECT_EQ(read_record_fields(f.f, *r, fields), -1);
            ASSERT_EQ(fields.size(), 4u);
            EXPECT_EQ(fields[0], c.name);
        }
    }
}

TEST(list_records, an_id_over_a_record_readers_width_never_matches)
{
    for (const record_reader* r : {&pubkey_by_id_reader, &public_picker_reader}) {
        SCOPED_TRACE(r->head_width);
        // One character over the width: the reader sees a shortened ID, which differs from the
        // full one searched for.
        const std::string long_id(r->head_width + 1, 'z');
        memory_file f(public_record_canonical(long_id, "n", "d", "01", "02") +
                      public_record_canonical("after", "A", "d", "03", "04"));
        EXPECT_FALSE(find_record(f.f, long_id, *r));
        // A second stream, since the failed search has used up the first. The overlong record must
        // not keep the search from the one after it.
        memory_file g(public_record_canonical(long_id, "n", "d", "01", "02") +
                      public_record_canonical("after", "A", "d", "03", "04"));
        ASSERT_TRUE(find_record(g.f, "after", *r));
        std::vector<std::string> fields;
        EXPECT_EQ(read_record_fields(g.f, *r, fields), -1);
        EXPECT_EQ(fields[0], "A");
    }
}

TEST(list_records, a_missing_field_is_named_by_its_index)
{
    // The index counts the fields after the ID: 0 name, 1 domain, 2 Ax, 3 Ay. The first row has Ax
    // but no Ay, so it gives 3; in the third the label "Dom:" does not fit, so reading stops at 1
    // although both coordinates follow.
    const struct {
        const char* text;
        int failed;
    } cases[] = {{"id: a  Name: n DomName: d\nAx: 01 \n", 3},
                 {"id: a  Name: n DomName: d\n", 2},
                 {"id: a  Name: n Dom: d\nAx: 01 \n Ay: 02 \n", 1},
                 {"id: a \n", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        memory_file f(c.text);
        ASSERT_TRUE(find_record(f.f, "a", pubkey_by_id_reader));
        std::vector<std::string> fields;
        EXPECT_EQ(read_record_fields(f.f, pubkey_by_id_reader, fields), c.failed);
        memory_file g(c.text);
        std::vector<std::vector<std::string>> all;
        // Reading the whole list is stricter: one incomplete record makes it fail and hand out no
        // records.
        EXPECT_FALSE(read_all_records(g.f, public_list_reader, all));
        EXPECT_TRUE(all.empty());
    }
}
