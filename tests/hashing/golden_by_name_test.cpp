// Frozen values of the develop family by name, the keyed hashes and MAC values.
#include "bignum/longnumber.h"
#include "hashing/hash_by_name.h"
#include "hashing/mac_file.h"
#include "tests/hashing/golden_util.h"
#include "tests/hashing/hashing_test_util.h"

#include <gtest/gtest.h>

namespace {

golden_value by_name(const char* name, int b)
{
    return [=](const std::string& file) {
        longnumber out(8);
        EXPECT_TRUE(get_lonu_hash(out, file, b, name, false, 0));
        return golden_hex(out);
    };
}

// A key as the cipher files make it: room above its length, then widened.
longnumber golden_key()
{
    longnumber key(8);
    const std::string v = pattern_bytes(40, 77);
    key.from_bytes(reinterpret_cast<const unsigned char*>(v.data()), int(v.size()));
    key.makeroom(4);
    key.resize(128, 0);
    return key;
}

golden_value keyed(const char* name, int b)
{
    return [=](const std::string& file) {
        longnumber out(8);
        EXPECT_TRUE(get_lonu_keyed_hash(out, file, golden_key(), b, name, false, 0));
        return golden_hex(out);
    };
}

} // namespace

TEST(golden, develop_family_by_name)
{
    std::vector<golden_case> cases{{"Tolvas_o2", by_name("Tolvas_o2", 256)},
                                   {"Tolvas_lb/2011", by_name("Tolvas_lb", 2011)}};
    for (const char* name : {"Tolvas_x2", "Tolvas_x5", "Tolvas_o5", "Tolvas_l", "Tolvas_lx", "Tolvas_lx3",
                             "Tolvas_lc", "Tolvas_ld", "Tolvas_lb", "Tolvas_c", "Tolvas_d", "Tolvas_b"})
        cases.push_back({name, by_name(name, 512)});
    check_golden("hash_family.txt", cases);
}

// The members whose value is the chain, on inputs long enough for their
// threaded form (its own copies a batch ahead on a worker), with a short last
// batch, and one below it; the keyed form as the cipher files' MAC takes it.
// Frozen from the form that had no threads.
TEST(golden, develop_family_on_large_inputs)
{
    std::vector<golden_case> cases;
    for (const char* name : {"Tolvas_c", "Tolvas_d", "Tolvas_b"})
        cases.push_back({name, by_name(name, 512)});
    cases.push_back({"keyed/Tolvas_c", keyed("Tolvas_c", 512)});
    check_golden("hash_family_large.txt", cases, {200000, 300001, 1048576 + 77});
}

TEST(golden, keyed_hashes_by_name)
{
    std::vector<golden_case> cases;
    for (const char* name : {"Tolvas_b", "Tolvas_c", "Tolvas_d", "Tolvas_lc", "Tolvas_x2", "Tolvas_l", "JH", "sha2",
                             "sha4", "Csqdjv_3_7", "Tolvas_3"})
        cases.push_back({name, keyed(name, 128)});
    check_golden("hash_keyed.txt", cases);
}

TEST(golden, mac_values)
{
    check_golden("hash_mac.txt", {{"sha4/Uqvjhc_j8", [](const std::string& file) {
                                       longnumber out(8);
                                       EXPECT_TRUE(make_mac(out, file, golden_key(), "sha4", "Uqvjhc_j8"));
                                       return golden_hex(out);
                                   }},
                                  {"Tolvas_o2/Tolvas_lb", [](const std::string& file) {
                                       // No MAC is made over "Tolvas_o2" any more (it binds no
                                       // length); the value its old files hold stays frozen.
                                       longnumber out(8);
                                       EXPECT_FALSE(make_mac(out, file, golden_key(), "Tolvas_o2", "Tolvas_lb"));
                                       EXPECT_TRUE(get_lonu_hash(out, file, 256, "Tolvas_o2", true, 0));
                                       EXPECT_TRUE(out.lonu_encipher(golden_key(), "Tolvas_lb"));
                                       out.setsize(1);
                                       EXPECT_TRUE(out.makeroom(4));
                                       return golden_hex(out);
                                   }}});
}
