// The one row per cipher: every field some stored format depends on, written
// out here as the formats fix them, and the lookup by exact name.
#include "core/mixing/cipher_rows.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// One row written out by hand, independent of the program's own table, so that a change there
// shows up as a difference here.
struct expected_row {
    const char* name;
    const char* suffix;
    cipher_body body;
    // For algo, 0 is a real number (Tolvas_4 has it), so a row without one holds none. For stream,
    // 0 stands for no number; only the counter bodies have another value, and flight has 15 in
    // both fields.
    unsigned algo, stream;
    lock_parameters lock;
};

using B = cipher_body;
// Short name that keeps the table below readable.
constexpr unsigned none = unknown_algorithm;

// Rows are found by name, so their order here does not matter. An entry may change only if the
// stored formats do, since files already written depend on these values.
const expected_row expected[] = {
    {"aes", "_ae", B::block, none, 0, {16, 1, 0}},
    {"Csqdjv_3_7", "_c3", B::block, 18, 0, {65, 2, 4}},
    {"Tolvas_3", "_f3", B::block, 19, 0, {65, 2, 4}},
    {"Tolvas_4", "_f4", B::block, 0, 0, {512, 3, 5}},
    {"Tolvas_5", "_f5", B::block, 1, 0, {512, 3, 5}},
    {"Tolvas_x2", "_x2", B::block, 2, 0, {512, 3, 5}},
    {"Tolvas_x5", "_x5", B::block, 3, 0, {512, 3, 5}},
    {"Tolvas_o2", "_o2", B::block, 4, 0, {512, 2, 4}},
    {"Tolvas_o5", "_o5", B::block, 5, 0, {512, 2, 4}},
    {"Tolvas_l", "_l", B::block, 6, 0, {512, 2, 4}},
    {"Tolvas_ls", "_ls", B::block, 7, 0, {480, 2, 4}},
    {"Uqvjhc_j8", "_l3", B::block, 8, 0, {480, 3, 4}},
    {"Tolvas_lc", "_lc", B::block, 9, 0, {480, 3, 4}},
    {"Tolvas_ld", "_ld", B::block, 10, 0, {480, 3, 4}},
    {"Tolvas_lb", "_lb", B::block, 11, 0, {480, 3, 4}},
    {"F_cnt_1c", "_1c", B::counter_threaded, none, 9, {480, 3, 4}},
    {"F_cnt_1d", "_1d", B::counter_threaded, none, 10, {480, 3, 4}},
    {"G_wrb_8y", "_1b", B::counter_threaded, none, 11, {480, 3, 4}},
    {"flight", "_fl", B::counter_single, 15, 15, {480, 3, 4}},
    {"flightx", "_fx", B::counter_single, 16, 16, {480, 3, 4}},
    {"threefish", "_tf", B::threefish, 17, 0, {128, 0, 0}},
    {"chimera", "_ff", B::chimera, 20, 0, {512, 3, 4}},
};

} // namespace

TEST(cipher_rows, every_row_as_the_formats_fix_it)
{
    // Comes first, because the loop below visits only the names written here: a row added to the
    // program alone would go unnoticed without this count.
    ASSERT_EQ(std::size(expected), size_t(cipher_row_total));
    for (const expected_row& e : expected) {
        const cipher_row* row = find_cipher(e.name);
        // Stops before the null pointer is used, naming the row that was not found.
        ASSERT_NE(row, nullptr) << e.name;
        // Compares the characters; the two names are different pointers.
        EXPECT_STREQ(row->name, e.name);
        EXPECT_STREQ(row->suffix, e.suffix) << e.name;
        EXPECT_EQ(row->body, e.body) << e.name;
        EXPECT_EQ(row->algo, e.algo) << e.name;
        EXPECT_EQ(row->stream_number, e.stream) << e.name;
        EXPECT_EQ(row->lock.h, e.lock.h) << e.name;
        EXPECT_EQ(row->lock.r, e.lock.r) << e.name;
        EXPECT_EQ(row->lock.p, e.lock.p) << e.name;
        EXPECT_EQ(row->is_aes(), std::string(e.name) == "aes") << e.name;
    }
}

TEST(cipher_rows, lookup_is_exact_and_the_index_walks_every_row_once)
{
    // Near misses of real names: other case, a blank before or after, an added letter. A lookup
    // that trimmed, folded case or matched a prefix would find one of them.
    for (const char* n : {"", "AES", "Aes", "tolvas_4", "Tolvas_4 ", " aes", "flight_x", "Threefish", "sha2"})
        EXPECT_EQ(find_cipher(n), nullptr) << '"' << n << '"';
    // One step outside the range at either end gives null instead of a neighbouring row.
    EXPECT_EQ(cipher_row_at(-1), nullptr);
    EXPECT_EQ(cipher_row_at(cipher_row_total), nullptr);
    std::set<std::string> names;
    for (int i = 0; i < cipher_row_total; ++i) {
        const cipher_row* row = cipher_row_at(i);
        ASSERT_NE(row, nullptr);
        // Compares addresses, so the lookup must give this very row and not an equal one
        // elsewhere.
        EXPECT_EQ(find_cipher(row->name), row) << row->name;
        // The insertion fails on a name already seen, so two rows cannot share one.
        EXPECT_TRUE(names.insert(row->name).second) << row->name;
        // The "_ciph" dialog's choices are the first rows, in its order.
        EXPECT_EQ(row->choice != nullptr, i < ciph_row_count) << row->name;
    }
}

TEST(cipher_rows, which_formats_take_which_cipher)
{
    // Each set gathers the names that pass one condition, and the checks below compare whole sets
    // or their sizes, so a row that changes sides is noticed.
    std::set<std::string> cph, offered, unreadable, older_header;
    for (int i = 0; i < cipher_row_total; ++i) {
        const cipher_row* row = cipher_row_at(i);
        if (row->cph.mac_hash)
            cph.insert(row->name);
        if (row->ell_offered)
            offered.insert(row->name);
        // Collected by the negative, as only two rows cannot be read. Neither of them is among
        // those offered.
        if (!row->ell_readable)
            unreadable.insert(row->name);
        // Rows without a choice are left out even if legacy_header is set.
        if (row->choice && row->legacy_header)
            older_header.insert(row->name);
    }
    EXPECT_EQ(cph.size(), 16u);
    // The sum is 0 only when all three names are missing from the set.
    EXPECT_EQ(cph.count("threefish") + cph.count("chimera") + cph.count("Tolvas_4"), 0u);
    EXPECT_EQ(offered, (std::set<std::string>{"Tolvas_l", "Tolvas_lb", "Tolvas_lc", "Tolvas_ld", "aes", "threefish",
                                              "G_wrb_8y", "F_cnt_1c", "F_cnt_1d", "flightx", "chimera"}));
    EXPECT_EQ(unreadable, (std::set<std::string>{"Csqdjv_3_7", "Tolvas_3"}));
    EXPECT_EQ(older_header.size(), 17u);
    // The size alone would not show one name exchanged for another, so the row that must stay out
    // is named.
    EXPECT_EQ(older_header.count("Tolvas_lb"), 0u);
}
