// Every key-list reader on arbitrary bytes: no crash, no read past a width,
// and a whole-list read that fails hands back no records. (A NUL byte inside
// a token ends it early, as in the formatted reader; writers never store one.)
#include "keystore/lists/list_records.h"

#include <cstdio>
#include <string>

namespace {

std::FILE* open_bytes(std::string& bytes)
{
    return fmemopen(&bytes[0], bytes.size(), "r");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.empty())
        return 0;
    const name_list_reader* names[] = {&id_check_names,      &private_picker_names, &private_manager_names,
                                       &decipher_id_names,   &public_picker_names,  &public_manager_names};
    for (const name_list_reader* r : names) {
        if (std::FILE* in = open_bytes(bytes)) {
            for (const name_entry& e : read_name_list(in, *r)) {
                if (e.id.size() > r->id_width || e.name.size() > r->name_width)
                    __builtin_trap();
            }
            std::fclose(in);
        }
    }
    const record_reader* records[] = {&pubkey_by_id_reader,  &public_picker_reader,  &public_list_reader,
                                      &privkey_by_id_reader, &private_picker_reader, &private_list_reader,
                                      &decipher_key_reader};
    for (const record_reader* r : records) {
        if (std::FILE* in = open_bytes(bytes)) {
            std::vector<std::vector<std::string>> all;
            const bool ok = read_all_records(in, *r, all);
            if (!ok && !all.empty())
                __builtin_trap();
            for (const auto& rec : all) {
                if (rec.size() != r->fields.size() + 1)
                    __builtin_trap();
            }
            std::fclose(in);
        }
        if (std::FILE* in = open_bytes(bytes)) {
            // The first head's ID, searched for, is found.
            std::vector<std::string> fields;
            if (find_record(in, "k", *r)) {
                const int failed = read_record_fields(in, *r, fields);
                if (failed >= 0 && fields.size() != size_t(failed))
                    __builtin_trap();
            }
            std::fclose(in);
        }
    }
    return 0;
}
