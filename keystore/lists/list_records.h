#pragma once
// The record syntax of the four key lists: the forms the writers produce and
// the readers, each with its own pattern and widths. Readers scan their
// patterns with text_scan::fields, as the lists have always been read: a token
// longer than the width is split there, its rest taken as the next input, and
// a value ends at a NUL; so writers store only tokens within the narrowest
// reader (keystore/key_fields.h).
#include <cstdio>
#include <string>
#include <vector>

// ---- forms written (UTF-8 tokens) ----
// name lists, canonical: "id: %s  Name: %s  \n"
std::string name_line_canonical(const std::string& id, const std::string& name);
// public key list, canonical: "id: %s  Name: %s DomName: %s\n" "Ax: %s \n Ay: %s \n \n"
std::string public_record_canonical(const std::string& id, const std::string& name,
                                    const std::string& domain, const std::string& ax,
                                    const std::string& ay);
// private key list, canonical: "id: %s  Name: %s DomainName: %s\n" "d: %s  \n \n"
std::string private_record_canonical(const std::string& id, const std::string& name,
                                     const std::string& domain, const std::string& d);
// private append forms: "\n id: %s  Name: %s  " and
// "\n id: %s  Name: %s DomainName: %s" "\n d: %s " " \n"
std::string private_name_append(const std::string& id, const std::string& name);
std::string private_record_append(const std::string& id, const std::string& name,
                                  const std::string& domain, const std::string& d);
// A list without entries.
extern const char* const blank_list_bytes; // "  "

// ---- name lists ----
struct name_list_reader {
    size_t id_width;
    size_t name_width;  // 0: the name token is skipped ("%*s")
    bool blank_at_end;  // the pattern ends " \n" (else "\n")
};
extern const name_list_reader id_check_names;        // " id: %400s Name: %400s \n"
extern const name_list_reader private_picker_names;  // " id: %500s Name: %500s \n"
extern const name_list_reader private_manager_names; // " id: %500s Name: %500s\n"
extern const name_list_reader decipher_id_names;     // " id: %200s Name: %*s \n"
extern const name_list_reader public_picker_names;   // " id: %1000s Name: %1000s\n"
extern const name_list_reader public_manager_names;  // " id: %500s Name: %500s\n"

struct name_entry {
    std::string id;
    std::string name;  // empty for the skipping reader
    bool whole;        // false only for a last entry whose "Name:" did not read
};
// Entries from the start; the first text that does not match both ends the
// list (an ID read before that is returned as a last, not whole, entry).
std::vector<name_entry> read_name_list(std::FILE* in, const name_list_reader& reader);

// ---- key lists ----
struct record_reader {
    const char* head;                 // e.g. " id: %3000s \n"
    size_t head_width;
    std::vector<const char*> fields;  // the found record's fields, in order
    std::vector<const char*> skips;   // another record's fields, thrown away
    size_t width;                     // the widest of fields and skips
};
extern const record_reader pubkey_by_id_reader;   // load_pubkey_by_id
extern const record_reader public_picker_reader;  // the public-key picker's load
extern const record_reader public_list_reader;    // the whole list in memory
extern const record_reader privkey_by_id_reader;  // load_privkey_by_id
extern const record_reader private_picker_reader; // the private-key picker's load
extern const record_reader private_list_reader;   // the private-list delete
extern const record_reader decipher_key_reader;   // public-key decipherment, load by ID

// Reads record heads from the current position, resynchronising one byte at
// a time where a head does not match; true with the stream after the head of
// the first record whose ID equals wanted (bytes, case-sensitive).
bool find_record(std::FILE* in, const std::string& wanted, const record_reader& reader);

// Reads the found record's fields in order into out (one per field); the
// index of the first field that did not read, or -1 when all did.
int read_record_fields(std::FILE* in, const record_reader& reader, std::vector<std::string>& out);

// Every record in file order: out[i] = {id, fields...}. False when a field
// of a record does not read (then out is cleared, and failed_field, when
// given, holds that field's index).
bool read_all_records(std::FILE* in, const record_reader& reader,
                      std::vector<std::vector<std::string>>& out, int* failed_field = nullptr);
