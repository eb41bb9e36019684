/*
 * Keeps the fixed table that ties each cipher name to its numbers, its file suffix and the
 * parameters of its file formats, and finds rows by name or by index. Both lookups hand out
 * pointers into the one constant table, so callers share the rows, never free them, and test for
 * null to learn that nothing matched. Position matters: index lookups and the dialog's share of
 * the table rest on the row order, so a row added for the dialog belongs within the first
 * ciph_row_count rows, and any added row needs cipher_row_total raised with it.
 */
#include "core/mixing/cipher_rows.h"
#include "core/translate.h"

namespace {

// Marks the rows without an own-family number. algo_number returns the same value for a name it
// does not find, so its result cannot tell "aes" or "F_cnt_1c" from an unknown name; the row
// itself can.
constexpr unsigned none = unknown_algorithm;
// The null MAC hash is what says that header cipher files do not take the cipher: "threefish",
// "chimera" and the rows the dialog does not offer carry it.
constexpr cph_parameters no_cph = {0, 0, 0, nullptr};
// The block ciphers the elliptic decipherer reads with their lock parameters.
constexpr lock_parameters no_ell = {0, 0, 0};
using B = cipher_body;

// Fixed for good by the stored files: every field is part of some format.
const cipher_row rows[cipher_row_total] = {
    // name, suffix, body, algo, stream, lock (h, r, p), "_ciph" choice, h, r, p, MAC hash,
    // older header; header cipher file (h, r, p, MAC hash); elliptic body (h, r, p), offered, read
    {"aes", "_ae", B::block, none, 0, {16, 1, 0}, "AES", 16, 1, 0, "sha2", true,
     {16, 1, 0, "sha2"}, {16, 1, 0}, true, true},
    {"Csqdjv_3_7", "_c3", B::block, 18, 0, {65, 2, 4}, "Csqdjv_3_7", 65, 2, 4, "Tolvas_c", true,
     {65, 2, 4, "Tolvas_lc"}, no_ell, false, false},
    {"Tolvas_3", "_f3", B::block, 19, 0, {65, 2, 4}, "Tolvas_3", 65, 2, 4, "Tolvas_c", true,
     {65, 2, 4, "Tolvas_lc"}, no_ell, false, false},
    {"Tolvas_o2", "_o2", B::block, 4, 0, {512, 2, 4}, "Tolvas_o2", 512, 2, 4, "Tolvas_c", true,
     {512, 2, 4, "Tolvas_lc"}, no_ell, false, true},
    {"Tolvas_o5", "_o5", B::block, 5, 0, {512, 2, 4}, "Tolvas_o5", 512, 2, 4, "Tolvas_c", true,
     {512, 2, 4, "Tolvas_lc"}, no_ell, false, true},
    {"Tolvas_l", "_l", B::block, 6, 0, {512, 2, 4}, "Tolvas_l", 512, 2, 4, "Tolvas_b", true,
     {512, 2, 4, "Tolvas_b"}, {512, 2, 4}, true, true},
    {"Tolvas_ls", "_ls", B::block, 7, 0, {480, 2, 4}, "Tolvas_ls", 512, 2, 4, "Tolvas_c", true,
     {512, 2, 4, "Tolvas_lc"}, no_ell, false, true},
    {"Uqvjhc_j8", "_l3", B::block, 8, 0, {480, 3, 4}, "Uqvjhc_j8", 512, 3, 4, "Tolvas_c", true,
     {512, 3, 4, "Tolvas_lc"}, no_ell, false, true},
    // The older header's reader never knew "Tolvas_lb".
    {"Tolvas_lb", "_lb", B::block, 11, 0, {480, 3, 4}, "Tolvas_lb", 512, 3, 4, "Tolvas_b", false,
     {512, 3, 4, "Tolvas_b"}, {480, 3, 4}, true, true},
    {"Tolvas_lc", "_lc", B::block, 9, 0, {480, 3, 4}, "Tolvas_lc", 512, 3, 4, "Tolvas_c", true,
     {512, 3, 4, "Tolvas_lc"}, {480, 3, 4}, true, true},
    {"Tolvas_ld", "_ld", B::block, 10, 0, {480, 3, 4}, "Tolvas_ld", 512, 3, 4, "Tolvas_d", true,
     {512, 3, 4, "Tolvas_d"}, {480, 3, 4}, true, true},
    {"threefish", "_tf", B::threefish, 17, 0, {128, 0, 0}, "Threefish", 128, 1, 0, "skein", true,
     no_cph, {128, 0, 0}, true, true},
    {"F_cnt_1c", "_1c", B::counter_threaded, none, 9, {480, 3, 4}, "F_cnt_1c", 512, 3, 4, "Tolvas_c", true,
     {512, 3, 4, "Tolvas_c"}, {480, 3, 4}, true, true},
    {"F_cnt_1d", "_1d", B::counter_threaded, none, 10, {480, 3, 4}, "F_cnt_1d", 512, 4, 4, "Tolvas_d", true,
     {512, 4, 4, "Tolvas_d"}, {480, 3, 4}, true, true},
    {"G_wrb_8y", "_1b", B::counter_threaded, none, 11, {480, 3, 4}, "G_wrb_8y", 512, 4, 4, "Tolvas_b", true,
     {512, 4, 4, "Tolvas_b"}, {480, 3, 4}, true, true},
    {"flight", "_fl", B::counter_single, 15, 15, {480, 3, 4}, "flight", 512, 1, 3, "JH", true,
     {512, 1, 4, "sha4"}, {480, 1, 2}, false, true},
    {"flightx", "_fx", B::counter_single, 16, 16, {480, 3, 4}, "flight_x", 512, 1, 3, "JH", true,
     {512, 1, 4, "Tolvas_lc"}, {480, 1, 2}, true, true},
    {"chimera", "_ff", B::chimera, 20, 0, {512, 3, 4}, "chimera", 512, 1, 3, "skein", true,
     no_cph, {512, 1, 2}, true, true},
    // Not offered by the "_ciph" dialog.
    {"Tolvas_4", "_f4", B::block, 0, 0, {512, 3, 5}, nullptr, 0, 0, 0, nullptr, false, no_cph, no_ell, false, true},
    {"Tolvas_5", "_f5", B::block, 1, 0, {512, 3, 5}, nullptr, 0, 0, 0, nullptr, false, no_cph, no_ell, false, true},
    {"Tolvas_x2", "_x2", B::block, 2, 0, {512, 3, 5}, nullptr, 0, 0, 0, nullptr, false, no_cph, no_ell, false, true},
    {"Tolvas_x5", "_x5", B::block, 3, 0, {512, 3, 5}, nullptr, 0, 0, 0, nullptr, false, no_cph, no_ell, false, true},
};

} // namespace

const cipher_row* find_cipher(const wxString& name)
{
    // Translates each row's name anew on every search, so the match follows what the lookup gives
    // at that moment. The comparison heeds case and uses the name field, not the dialog's entry:
    // untranslated, "threefish" finds its row and "Threefish" does not.
    for (const cipher_row& row : rows)
        if (name == translated(row.name))
            return &row;
    return nullptr;
}

const cipher_row* cipher_row_at(int index)
{
    // The bounds test runs first, so -1 or 22 gives null without touching the array; 0 gives "aes"
    // and 17 gives "chimera", the last row the dialog offers.
    return index >= 0 && index < cipher_row_total ? &rows[index] : nullptr;
}
