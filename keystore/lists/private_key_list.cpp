/*
 * Moves a list of private keys from one session key to another. Records are read one at a time
 * from a scan, the d of each is deciphered under the old key and enciphered under the new one, and
 * the rewritten line goes into a local buffer. The caller's string is touched once, after the last
 * record, so a failure midway leaves no half list behind.
 */
#include "keystore/lists/private_key_list.h"

#include "bignum/longnumber.h"
#include "core/files/regular_files.h"
#include "core/translate.h"

namespace {

// 0: absent, 1: read, -1: too long.
int field(text_scan& scan, const char* keyword, std::string& out, size_t limit)
{
    scan.skip_space();
    // Fields have a fixed order, so a keyword out of place reads as absent and makes the record
    // incomplete.
    if (!scan.literal(keyword))
        return 0;
    switch (scan.token(out, limit)) {
    case text_scan::token_read::value:
        return 1;
    case text_scan::token_read::too_long:
        return -1;
    case text_scan::token_read::absent:
        break;
    }
    return 0;
}

// d under old_key -> d under new_key, as hex text.
key_list_status recode_d(const std::string& d_text, const longnumber& new_key,
                         const longnumber& old_key, wxString& out)
{
    longnumber d(8);
    // Between the two steps below, d holds the scalar in the clear.
    d.set_secret();
    if (!d.from_hex(wxString::FromUTF8(d_text.c_str())))
        return key_list_status::bad_d;
    const wxString cipher = translated("Csqdjv_3_7");
    // The old layer must come off before the new one goes on; the || stops at the first failure.
    if (!d.lonu_decipher(old_key, cipher) || !d.lonu_encipher(new_key, cipher))
        return key_list_status::bad_transform;
    d.setsize(1);
    if (!d.to_hex(out, 0))
        return key_list_status::bad_transform;
    return key_list_status::done;
}

} // namespace

key_record_read read_private_key_record(text_scan& scan, private_key_record& out)
{
    scan.skip_space();
    // Only here, before any field, is running out of text a normal end; after "id:" it is
    // incomplete.
    if (scan.at_end())
        return key_record_read::end;
    struct {
        const char* keyword;
        std::string* value;
        size_t limit;
    } const fields[] = {{"id:", &out.id, key_record_text_limit},
                        {"Name:", &out.name, key_record_text_limit},
                        {"DomainName:", &out.domain_name, key_record_text_limit},
                        {"d:", &out.d, key_record_d_limit}};
    for (const auto& f : fields) {
        const int got = field(scan, f.keyword, *f.value, f.limit);
        if (got < 0)
            return key_record_read::too_long;
        if (got == 0)
            return key_record_read::incomplete;
    }
    return key_record_read::whole;
}

key_list_result convert_private_key_list(std::FILE* in, std::string& out, const longnumber& new_key,
                                         const longnumber& old_key)
{
    text_scan scan(in);
    std::string rewritten;
    int converted = 0;
    for (;;) {
        private_key_record record;
        const key_record_read got = read_private_key_record(scan, record);
        if (got == key_record_read::end)
            break;
        // With two good records and a cut third, this returns bad_record with converted 2, though
        // out gains nothing.
        if (got != key_record_read::whole)
            return {key_list_status::bad_record, converted};
        wxString d_hex;
        const key_list_status status = recode_d(record.d, new_key, old_key, d_hex);
        if (status != key_list_status::done)
            return {status, converted};
        // Named so that the bytes outlive both data() and length() below.
        const wxScopedCharBuffer d_utf8 = d_hex.utf8_str();
        rewritten += " id: " + record.id + " Name: " + record.name + " DomainName: " +
                     record.domain_name + " d: " + std::string(d_utf8.data(), d_utf8.length()) +
                     " \n";
        ++converted;
    }
    // An empty list also gets here, giving done with 0 converted.
    out += rewritten;
    return {key_list_status::done, converted};
}

key_list_result convert_private_key_file(const wxString& path, std::string& out, const longnumber& new_key,
                                         const longnumber& old_key)
{
    std::FILE* in = open_regular_file(path);
    if (!in)
        return {key_list_status::not_opened, 0};
    const key_list_result result = convert_private_key_list(in, out, new_key, old_key);
    // The list function leaves its stream open, so it is closed here whatever the result.
    std::fclose(in);
    return result;
}
