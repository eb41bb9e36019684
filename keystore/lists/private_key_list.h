#pragma once
// The private key list as the recoding reads and writes it: records of
//
//   "id: <id> Name: <holder> DomainName: <domain> d: <hex>"
//
// in any line layout, d being the secret scalar after lonu_encipher under the
// session key with "Csqdjv_3_7", lower-case hex, most significant byte first.
// The rewritten list holds one line per key:
//   " id: %s Name: %s DomainName: %s d: %s \n"
#include "core/text_scan.h"

#include <string>
#include <wx/string.h>

class longnumber;

struct private_key_record {
    std::string id;
    std::string name;
    std::string domain_name;
    std::string d;
};

constexpr size_t key_record_text_limit = 200; // id, Name, DomainName
constexpr size_t key_record_d_limit = 400;

enum class key_record_read {
    whole,      // all four fields
    end,        // nothing but whitespace was left
    incomplete, // a record cut short, or text that does not begin one
    too_long,   // a field over its limit
};

key_record_read read_private_key_record(text_scan& scan, private_key_record& out);

enum class key_list_status {
    done,
    bad_record, // incomplete or over-long record, or text after the last one
    bad_d,      // a d without hex digits
    bad_transform,
    not_opened, // the list's file could not be opened
};

struct key_list_result {
    key_list_status status;
    int converted; // whole records converted (all of them when done)
};

// Reads the whole list from in and, when every record is whole and every d
// converts, appends the rewritten list to out with each d moved from old_key
// to new_key. On any failure out is left as it was.
key_list_result convert_private_key_list(std::FILE* in, std::string& out, const longnumber& new_key,
                                         const longnumber& old_key);
// The same for the unlocked list at path (a regular file only); not_opened
// when it cannot be opened.
key_list_result convert_private_key_file(const wxString& path, std::string& out, const longnumber& new_key,
                                         const longnumber& old_key);
