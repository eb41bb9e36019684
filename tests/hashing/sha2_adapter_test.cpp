// The SHA-2 and HMAC adapter against published vectors: FIPS 180 examples
// through the streaming calls in uneven pieces, and RFC 4231 for HMAC,
// whose keys longer than the block are hashed first.
#include "hashing/sha2_adapter.h"
#include "tests/support/test_bytes.h"

#include <gtest/gtest.h>

namespace {

// The pointer aims into the string itself, so it holds only while that string lives. In a call
// such as sha2_update(c, u("abc"), 3) the temporary string lasts until the full expression ends,
// which covers the call.
const unsigned char* u(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// variant 0 / 1: SHA-256 / SHA-224 for bits 256, SHA-512 / SHA-384 for 512.
std::string streamed(int bits, int variant, const std::string& msg, size_t piece)
{
    unsigned char out[64];
    // The pair picks the digest length in bytes: 256/0 gives 32, 256/1 gives 28, 512/0 gives 64
    // and 512/1 gives 48.
    const size_t len = bits == 256 ? (variant ? 28 : 32) : (variant ? 48 : 64);
    // Return codes are OR-ed together, so one nonzero code from any step survives to the end and
    // turns the result into "refused", which can match no hex digest.
    int rc = 0;
    if (bits == 256) {
        sha2_context c;
        rc |= sha2_starts(c, variant);
        // An empty message makes no update call at all, so finish follows starts directly.
        // Otherwise min trims the last piece: "abc" with piece 64 passes 3 bytes. piece must not
        // be 0, or at would not advance.
        for (size_t at = 0; at < msg.size(); at += piece)
            rc |= sha2_update(c, u(msg) + at, std::min(piece, msg.size() - at));
        rc |= sha2_finish(c, out);
    }
    else {
        sha4_context c;
        rc |= sha4_starts(c, variant);
        for (size_t at = 0; at < msg.size(); at += piece)
            rc |= sha4_update(c, u(msg) + at, std::min(piece, msg.size() - at));
        rc |= sha4_finish(c, out);
    }
    return rc == 0 ? to_hex(std::string(reinterpret_cast<char*>(out), len)) : "refused";
}

} // namespace

TEST(sha2_adapter, fips_examples_in_any_pieces)
{
    struct example {
        int bits, variant;
        std::string msg, digest;
    };
    const std::string million(1000000, 'a');
    const example table[] = {
        {256, 0, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {256, 1, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
        {512, 0, "abc", "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
                        "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {512, 1, "abc", "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                        "8086072ba1e7cc2358baeca134c825a7"},
        {256, 0, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {256, 0, million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {512, 0, million, "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
                          "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
    };
    // The piece sizes straddle the block lengths of 64 and 128 bytes. For the million bytes, 63
    // gives 15873 full pieces and a last one of 1 byte, 65536 gives 15 full pieces and one of
    // 16960, and 1 << 20, being 1048576, hands over the whole message in one call.
    for (const example& e : table)
        for (size_t piece : {size_t(1), size_t(63), size_t(64), size_t(129), size_t(65536), size_t(1) << 20}) {
            if (piece == 1 && e.msg.size() > 1000)
                continue; // a million calls prove nothing the 63-byte pieces do not
            EXPECT_EQ(streamed(e.bits, e.variant, e.msg, piece), e.digest)
                << e.bits << "/" << e.variant << " of " << e.msg.size() << " bytes in pieces of " << piece;
        }
}

// A context left early, started twice or never finished is released and a
// new one gives the right digest.
TEST(sha2_adapter, contexts_restart_and_release)
{
    sha2_context c;
    ASSERT_EQ(sha2_starts(c, 0), 0);
    ASSERT_EQ(sha2_update(c, u("xyz"), 3), 0);
    ASSERT_EQ(sha2_starts(c, 0), 0); // drops the first run
    // If any of "xyz" were still in the state, the digest below would not be the one for "abc".
    ASSERT_EQ(sha2_update(c, u("abc"), 3), 0);
    unsigned char out[32];
    ASSERT_EQ(sha2_finish(c, out), 0);
    EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(out), 32)),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_NE(sha2_update(c, u("abc"), 3), 0); // finished: no context left
    EXPECT_NE(sha2_finish(c, out), 0);
    sha4_context d;
    ASSERT_EQ(sha4_starts(d, 1), 0);
    // The second free must cope with a context that is already released, and an update after that
    // has to report an error rather than work on a released state.
    sha4_free(d);
    sha4_free(d);
    EXPECT_NE(sha4_update(d, u("abc"), 3), 0);
    sha4_context never_finished;
    ASSERT_EQ(sha4_starts(never_finished, 0), 0); // its destructor frees it (leak checkers see it)
}

TEST(sha2_adapter, hmac_rfc4231)
{
    struct mac_case {
        std::string key, data, h224, h256, h384, h512;
    };
    // 131 bytes exceeds both block lengths, 64 and 128, so this one key takes the hash-first path
    // in all four variants.
    const std::string long_key(131, '\xaa');
    const mac_case table[] = {
        {std::string(20, '\x0b'), "Hi There", "896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
         "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
         "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {"Jefe", "what do ya want for nothing?", "a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
         "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
         "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        // Keys longer than the block: hashed first.
        {long_key, "Test Using Larger Than Block-Size Key - Hash Key First",
         "95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
         "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
         "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {long_key,
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
         "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
         "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
    };
    for (const mac_case& c : table) {
        // One 64-byte buffer serves the four calls, each result overwriting the one before, so a
        // MAC has to be checked before the next call. The last argument picks the form: 1 for 224
        // and 384, 0 for 256 and 512.
        unsigned char out[64];
        ASSERT_EQ(sha2_hmac(u(c.key), c.key.size(), u(c.data), c.data.size(), out, 1), 0);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(out), 28)), c.h224) << c.data;
        ASSERT_EQ(sha2_hmac(u(c.key), c.key.size(), u(c.data), c.data.size(), out, 0), 0);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(out), 32)), c.h256) << c.data;
        ASSERT_EQ(sha4_hmac(u(c.key), c.key.size(), u(c.data), c.data.size(), out, 1), 0);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(out), 48)), c.h384) << c.data;
        ASSERT_EQ(sha4_hmac(u(c.key), c.key.size(), u(c.data), c.data.size(), out, 0), 0);
        EXPECT_EQ(to_hex(std::string(reinterpret_cast<char*>(out), 64)), c.h512) << c.data;
    }
}

// Stored MACs are keyed with a number's whole digit buffer: zero bytes at its
// end count. Within the block they change nothing (the key is padded with
// zeros anyway); beyond it the whole buffer, zeros included, is hashed first.
TEST(sha2_adapter, hmac_key_zero_tail)
{
    const std::string key = pattern_bytes(40, 11);
    const std::string msg = pattern_bytes(64, 12);
    struct form {
        int bits;
        size_t block, out;
    };
    for (const form f : {form{256, 64, 32}, form{512, 128, 64}}) {
        // Gives the raw MAC, not hex. A failed call yields "refused", 7 characters, which cannot
        // equal a MAC of 32 or 64 bytes.
        auto mac = [&](const std::string& k) {
            unsigned char out[64];
            const int rc = f.bits == 256 ? sha2_hmac(u(k), k.size(), u(msg), msg.size(), out, 0)
                                         : sha4_hmac(u(k), k.size(), u(msg), msg.size(), out, 0);
            return rc == 0 ? std::string(reinterpret_cast<char*>(out), f.out) : std::string("refused");
        };
        // Pads to exactly one block: 40 key bytes plus 24 zeros make 64, or plus 88 make 128. This
        // is the longest key that is not hashed first.
        const std::string within = key + std::string(f.block - key.size(), '\0');
        // 30 bytes past the block, 94 or 158 in all, so the key is replaced by its digest.
        const std::string beyond = key + std::string(f.block + 30 - key.size(), '\0');
        EXPECT_EQ(mac(key), mac(within)) << f.bits;
        EXPECT_NE(mac(key), mac(beyond)) << f.bits;
        // The long key is its digest over every byte, zeros included.
        std::string digest = streamed(f.bits, 0, beyond, beyond.size());
        // from_hex turns the digest back into raw bytes. At 32 or 64 bytes it fits in the block,
        // so HMAC takes it as it stands, and both calls end up with the same padded key.
        EXPECT_EQ(mac(beyond), mac(from_hex(digest))) << f.bits;
        EXPECT_NE(mac(std::string()), "refused") << "an empty key is a key";
    }
}
