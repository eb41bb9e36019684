#include "filecipher/cipher_tables.h"
#include "core/translate.h"

namespace {

struct suffix_row {
    const char* name;
    const char* suffix;
    cipher_body body;
};

const suffix_row suffix_rows[] = {
    {"Csqdjv_3_7", "_c3", cipher_body::block},
    {"Tolvas_3", "_f3", cipher_body::block},
    {"Tolvas_4", "_f4", cipher_body::block},
    {"Tolvas_5", "_f5", cipher_body::block},
    {"Tolvas_x2", "_x2", cipher_body::block},
    {"Tolvas_x5", "_x5", cipher_body::block},
    {"Tolvas_o2", "_o2", cipher_body::block},
    {"Tolvas_o5", "_o5", cipher_body::block},
    {"Tolvas_l", "_l", cipher_body::block},
    {"Tolvas_ls", "_ls", cipher_body::block},
    {"Uqvjhc_j8", "_l3", cipher_body::block},
    {"Tolvas_lc", "_lc", cipher_body::block},
    {"Tolvas_ld", "_ld", cipher_body::block},
    {"Tolvas_lb", "_lb", cipher_body::block},
    {"aes", "_ae", cipher_body::block},
    {"F_cnt_1c", "_1c", cipher_body::counter_threaded},
    {"F_cnt_1d", "_1d", cipher_body::counter_threaded},
    {"G_wrb_8y", "_1b", cipher_body::counter_threaded},
    {"flight", "_fl", cipher_body::counter_single},
    {"flightx", "_fx", cipher_body::counter_single},
    {"threefish", "_tf", cipher_body::threefish},
    {"chimera", "_ff", cipher_body::chimera},
};

struct lock_row {
    const char* name;
    lock_parameters values;
};

const lock_row lock_rows[] = {
    {"Tolvas_4", {512, 3, 5}},  {"Tolvas_5", {512, 3, 5}},  {"Tolvas_x2", {512, 3, 5}},
    {"Tolvas_x5", {512, 3, 5}}, {"Tolvas_o2", {512, 2, 4}}, {"Tolvas_o5", {512, 2, 4}},
    {"Tolvas_l", {512, 2, 4}},  {"Tolvas_ls", {480, 2, 4}}, {"Uqvjhc_j8", {480, 3, 4}},
    {"Tolvas_lc", {480, 3, 4}}, {"Tolvas_ld", {480, 3, 4}}, {"Tolvas_lb", {480, 3, 4}},
    {"F_cnt_1c", {480, 3, 4}},  {"F_cnt_1d", {480, 3, 4}},  {"G_wrb_8y", {480, 3, 4}},
    {"flight", {480, 3, 4}},    {"flightx", {480, 3, 4}},   {"aes", {16, 1, 0}},
    {"threefish", {128, 0, 0}}, {"chimera", {512, 3, 4}},
};

const lock_parameters lock_default = {65, 2, 4};

const suffix_row* find_suffix_row(const wxString& name)
{
    for (const suffix_row& row : suffix_rows)
        if (name == translated(row.name))
            return &row;
    return nullptr;
}

} // namespace

cipher_body cipher_body_of(const wxString& name)
{
    const suffix_row* row = find_suffix_row(name);
    return row ? row->body : cipher_body::unknown;
}

bool algo_suffix(const wxString& name, wxString& suffix)
{
    suffix.clear();
    const suffix_row* row = find_suffix_row(name);
    if (!row)
        return false;
    suffix = row->suffix;
    return true;
}

wxString algo_suffix(const wxString& name)
{
    wxString suffix;
    algo_suffix(name, suffix);
    return suffix;
}

bool is_aes(const wxString& name)
{
    return name == translated("aes");
}

lock_parameters lock_parameters_of(const wxString& name)
{
    for (const lock_row& row : lock_rows)
        if (name == translated(row.name))
            return row.values;
    return lock_default;
}
