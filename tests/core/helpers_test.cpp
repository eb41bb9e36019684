#include "core/algo_number.h"
#include "core/memblo.h"
#include "core/secure_memory.h"

#include <gtest/gtest.h>

TEST(algo_number, table_and_unknown_names)
{
    const std::pair<const char*, unsigned> table[] = {
        {"Tolvas_4", 0},   {"Tolvas_5", 1},    {"Tolvas_x2", 2},   {"Tolvas_x5", 3},
        {"Tolvas_o2", 4},  {"Tolvas_o5", 5},   {"Tolvas_l", 6},    {"Tolvas_ls", 7},
        {"Uqvjhc_j8", 8},  {"Tolvas_lc", 9},   {"Tolvas_ld", 10},  {"Tolvas_lb", 11},
        {"flight", 15},    {"flightx", 16},    {"threefish", 17},  {"Csqdjv_3_7", 18},
        {"Tolvas_3", 19},  {"chimera", 20},
        {"aes", 1001},     {"", 1001},         {"tolvas_4", 1001}, {"Tolvas_4 ", 1001},
        {"G_wrb_8y", 1001},
    };
    for (const auto& [name, number] : table)
        EXPECT_EQ(algo_number(name), number) << name;
}

TEST(memblo, blocks_are_usable_and_valid)
{
    memblo m(4096, 4);
    ASSERT_EQ(m.valid, 1);
    ASSERT_EQ(m.count, 4);
    for (int i = 0; i < m.count; ++i) {
        ASSERT_NE(m.block(i), nullptr);
        m.block(i)[0] = 1;
        m.block(i)[4095] = 2;
    }
}

TEST(memblo, zero_count_is_valid_and_empty)
{
    memblo m(16, 0);
    EXPECT_EQ(m.count, 0);
}

TEST(secure_bytes, resize_keeps_prefix_and_zeroes_growth)
{
    secure_bytes b(4);
    for (size_t i = 0; i < 4; ++i)
        b[i] = uint8_t(i + 1);
    ASSERT_TRUE(b.resize(8));
    EXPECT_EQ(b[3], 4);
    for (size_t i = 4; i < 8; ++i)
        EXPECT_EQ(b[i], 0);
    secure_bytes c = b;
    b.wipe();
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(c[0], 1);
    secure_bytes d = std::move(c);
    EXPECT_EQ(c.size(), 0u);
    EXPECT_EQ(d[1], 2);
}
