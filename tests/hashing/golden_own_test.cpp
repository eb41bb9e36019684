// Frozen values of the own block file hashes and of the keyed JH.
#include "bignum/longnumber.h"
#include "hashing/file_digests.h"
#include "hashing/own_hashes.h"
#include "tests/hashing/golden_util.h"
#include "tests/hashing/hashing_test_util.h"

#include <gtest/gtest.h>

namespace {

// Adapts a block hash to the signature of a golden case. The function pointer and length are
// captured by value, so the returned closure stays valid after this call ends.
golden_value own(bool (*fn)(longnumber&, const wxString&, uint32_t, bool, uint32_t), uint32_t length)
{
    return [=](const std::string& file) {
        longnumber out(8);
        EXPECT_TRUE(fn(out, file, length, false, 0));
        return golden_hex(out);
    };
}

} // namespace

TEST(golden, own_block_hashes)
{
    // The labels are part of the lookup key in the stored file: renaming one loses its frozen
    // value and fails, while reordering the rows does not matter.
    check_golden("hash_own.txt", {{"Csqdjv_3_7", own(hash_file_csqdjv_3_7, 128)},
                                  {"Tolvas_3", own(hash_file_tolvas_3, 128)},
                                  {"Tolvas_4", own(hash_file_tolvas_4, 256)},
                                  {"Tolvas_5", own(hash_file_tolvas_5, 256)},
                                  {"JHMAC", [](const std::string& file) {
                                       // Built anew for each input but from fixed arguments, so
                                       // the frozen values share one 40-byte key.
                                       longnumber key(8);
                                       const std::string v = pattern_bytes(40, 77);
                                       key.from_bytes(reinterpret_cast<const unsigned char*>(v.data()), 40);
                                       longnumber out(8);
                                       EXPECT_TRUE(jhmac_file_to_lonu(out, key, file, 512, false, 0));
                                       return golden_hex(out);
                                   }}});
}
