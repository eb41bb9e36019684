/*
 * Builds the text of key records and scans it back from an open stream. The form functions only
 * join strings; the readers start wherever the stream stands and cut each value at its first NUL.
 * To load one key, find_record leaves the stream just past the matching head, so
 * read_record_fields has to be the next call on it, with the same reader. read_all_records repeats
 * head and fields until no head is left.
 */
#include "keystore/lists/list_records.h"

#include "core/text_scan.h"
#include "keystore/lists/list_access.h"

const char* const blank_list_bytes = "  ";

// A blank inside a token breaks the list: with the name "Ann Lee" the reader takes "Ann", then
// meets "Lee" where it expects "id:", and read_name_list stops there, losing all later entries.
std::string name_line_canonical(const std::string& id, const std::string& name)
{
    return "id: " + id + "  Name: " + name + "  \n";
}

// The label here is "DomName:", but "DomainName:" in the private forms. The reader patterns hold
// these labels literally, so a change here needs the same change in the public readers.
std::string public_record_canonical(const std::string& id, const std::string& name,
                                    const std::string& domain, const std::string& ax,
                                    const std::string& ay)
{
    return "id: " + id + "  Name: " + name + " DomName: " + domain + "\n" + "Ax: " + ax + " \n Ay: " + ay +
           " \n \n";
}

std::string private_record_canonical(const std::string& id, const std::string& name,
                                     const std::string& domain, const std::string& d)
{
    return "id: " + id + "  Name: " + name + " DomainName: " + domain + "\n" + "d: " + d + "  \n \n";
}

// Opens with the line end instead of closing with one, so an entry is parted from whatever the
// list ended with; the extra white space is skipped by the patterns.
std::string private_name_append(const std::string& id, const std::string& name)
{
    return "\n id: " + id + "  Name: " + name + "  ";
}

std::string private_record_append(const std::string& id, const std::string& name,
                                  const std::string& domain, const std::string& d)
{
    return "\n id: " + id + "  Name: " + name + " DomainName: " + domain + "\n d: " + d + " " + " \n";
}

const name_list_reader id_check_names = {400, 400, true};
const name_list_reader private_picker_names = {500, 500, true};
const name_list_reader private_manager_names = {500, 500, false};
const name_list_reader decipher_id_names = {200, 0, true};
const name_list_reader public_picker_names = {1000, 1000, false};
const name_list_reader public_manager_names = {500, 500, false};

std::vector<name_entry> read_name_list(std::FILE* in, const name_list_reader& reader)
{
    std::vector<name_entry> entries;
    if (!in)
        return entries;
    // A blank before or after the line end skips the same white space, so
    // blank_at_end reads like the line end alone.
    const std::string name_field = reader.name_width ? "%" + std::to_string(reader.name_width) + "s" : "%*s";
    const std::string pattern = " id: %" + std::to_string(reader.id_width) + "s Name: " + name_field +
                                (reader.blank_at_end ? " \n" : "\n");
    text_scan scan(in);
    std::string id, name;
    std::string* const values[] = {&id, &name};
    for (;;) {
        // Cleared each round, so an entry that breaks off after its ID does not carry the previous
        // entry's name: "id: 7" at the end gives {"7", "", false}.
        id.clear();
        name.clear();
        const size_t got = scan.fields(pattern.c_str(), values, 2);
        if (got < 1)
            break;
        const bool whole = got == 2;
        entries.push_back({before_nul(id), before_nul(name), whole});
        if (!whole)
            break;
    }
    wipe_bytes(id);
    wipe_bytes(name);
    return entries;
}

namespace {

// The width is not worked out from the patterns; whoever widens a field must raise it by hand.
record_reader make_reader(const char* head, size_t head_width, std::vector<const char*> fields,
                          std::vector<const char*> skips, size_t width)
{
    return {head, head_width, std::move(fields), std::move(skips), width};
}

} // namespace

// The head's closing " \n" already skips the white space after the ID, so the first field can
// start with "Name:". Heads that end at the token need " Name:" instead.
const record_reader pubkey_by_id_reader =
    make_reader(" id: %3000s \n", 3000, {"Name: %3000s ", " DomName: %3000s ", "Ax: %3000s ", "Ay: %3000s "},
                {" Name: %3000s ", " DomName: %3000s ", " Ax: %3000s ", " Ay: %3000s "}, 3000);
const record_reader public_picker_reader =
    make_reader(" id: %200s \n", 200, {"Name: %2000s ", " DomName: %2000s ", "Ax: %2000s ", "Ay: %2000s "},
                {" Name: %2000s ", " DomName: %2000s ", " Ax: %2000s ", " Ay: %2000s "}, 2000);
const record_reader public_list_reader =
    make_reader(" id: %400s \n", 400, {"Name: %400s ", " DomName: %400s ", "Ax: %800s ", "Ay: %800s "}, {}, 800);
const record_reader privkey_by_id_reader =
    make_reader(" id: %3000s \n", 3000, {"Name: %3000s ", " DomainName: %1000s ", " d: %3000s"},
                {" Name: %3000s ", " DomainName: %3000s ", " d: %3000s "}, 3000);
const record_reader private_picker_reader =
    make_reader(" id: %750s", 750, {" Name: %750s", " DomainName: %750s", " d: %1500s"},
                {" Name: %750s ", " DomainName: %750s ", " d: %750s "}, 1500);
const record_reader private_list_reader =
    make_reader(" id: %400s \n", 400, {"Name: %400s ", " DomainName: %400s ", "d: %400s "}, {}, 400);
const record_reader decipher_key_reader =
    make_reader(" id: %200s", 200, {" Name: %400s", " DomainName: %400s", " d: %1000s"},
                {" Name: %*s ", " DomainName: %*s ", " d: %*s "}, 1000);

namespace {

// One head: 1 read (id filled), 0 no head here, -1 the end of the input.
int read_head(std::FILE* in, const record_reader& reader, std::string& id)
{
    std::string* const value[] = {&id};
    for (;;) {
        // White space before a head is what the pattern skips anyway.
        text_scan(in).skip_space();
        if (std::feof(in) || std::ferror(in))
            return -1;
        // A failed match may have consumed text in which a head begins, hence the return to this
        // position plus one byte. In "idid: 7" the first try fails at the second "i"; two bytes
        // on, "id: 7" matches.
        const long at = std::ftell(in);
        if (at < 0)
            return -1;
        if (text_scan(in).fields(reader.head, value, 1) == 1)
            return 1;
        // Tested before the seek below, because fseek clears the end-of-file flag.
        if (std::feof(in) || std::ferror(in))
            return -1;
        // Stray text: one byte further, and try again.
        if (std::fseek(in, at, SEEK_SET) != 0 || std::getc(in) == EOF)
            return -1;
    }
}

} // namespace

bool find_record(std::FILE* in, const std::string& wanted, const record_reader& reader)
{
    // An empty ID is refused because a stored token starting with a NUL would compare equal to it.
    if (!in || wanted.empty())
        return false;
    std::string id, scratch;
    std::string* const skipped[] = {&scratch};
    bool found = false;
    while (read_head(in, reader, id) == 1) {
        if (wanted == before_nul(id)) {
            found = true;
            break;
        }
        // The results are ignored on purpose: text left by a field that does not match is passed
        // over by read_head.
        text_scan scan(in);
        for (const char* skip : reader.skips)
            scan.fields(skip, skipped, 1);
    }
    wipe_bytes(id);
    wipe_bytes(scratch);
    return found;
}

// On failure out keeps the values read so far: a public record without "Ay:" returns 3, with name,
// domain and Ax in out.
int read_record_fields(std::FILE* in, const record_reader& reader, std::vector<std::string>& out)
{
    out.clear();
    text_scan scan(in);
    std::string value;
    std::string* const values[] = {&value};
    int failed = -1;
    for (size_t i = 0; i < reader.fields.size(); ++i) {
        if (scan.fields(reader.fields[i], values, 1) != 1) {
            failed = int(i);
            break;
        }
        out.push_back(before_nul(value));
    }
    wipe_bytes(value);
    return failed;
}

bool read_all_records(std::FILE* in, const record_reader& reader, std::vector<std::vector<std::string>>& out,
                      int* failed_field)
{
    out.clear();
    if (!in)
        return true;
    std::string id;
    while (read_head(in, reader, id) == 1) {
        std::vector<std::string> record{before_nul(id)};
        std::vector<std::string> fields;
        const int failed = read_record_fields(in, reader, fields);
        if (failed >= 0) {
            // The index does not count the ID that leads each record: 2 means Ax for a public
            // list, which would have been record[3].
            if (failed_field)
                *failed_field = failed;
            out.clear();
            wipe_bytes(id);
            return false;
        }
        record.insert(record.end(), fields.begin(), fields.end());
        out.push_back(std::move(record));
    }
    wipe_bytes(id);
    return true;
}
