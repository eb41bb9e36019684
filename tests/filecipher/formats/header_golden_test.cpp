// Stored "_cph" and "_ciph" files decipher to their plaintext for good, and
// the MAC-key and camouflage derivations give their frozen values.
// QUORVANT_WRITE_GOLDEN=<tests/data folder> writes them once; never again
// after files exist that depend on them.
#include "bignum/longnumber.h"
#include "ecc/globals.h"
#include "filecipher/formats/ciph_file.h"
#include "filecipher/formats/header_cipher_file.h"
#include "tests/filecipher/block_test_util.h"
#include "tests/filecipher/header_test_util.h"
#include "tests/filecipher/stream_test_util.h"
#include "tests/support/scripted_asker.h"
#include "tests/support/test_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

using namespace header_test;

namespace {

const char* const cph_dir = "golden/cph";
const char* const ciph_dir = "golden/ciph";
const char* const derivation_file = "golden/header_derivations.txt";
const char golden_pass[] = "golden passphrase: do not change";
const char golden_salt[] = "5a17c0ffee00112233445566778899aabbccddeeff0102030405060708090a0b";

// Each name is both the cipher passed to the calls and the stem of the stored file, so a name
// added here needs a stored file too, or the deciphering test stops at it.
const char* const cph_names[] = {"aes",       "Csqdjv_3_7", "Tolvas_3",  "Tolvas_o2", "Tolvas_o5", "Tolvas_l",
                                 "Tolvas_ls", "Uqvjhc_j8",  "Tolvas_lb", "Tolvas_lc", "Tolvas_ld", "F_cnt_1c",
                                 "F_cnt_1d",  "G_wrb_8y",   "flight",    "flightx"};

std::string golden_plain()
{
    return pattern(777, 21);
}

const char* write_target()
{
    return std::getenv("QUORVANT_WRITE_GOLDEN");
}

// The files are made on the stretch domain the program runs with.
struct on_stretchdom_253 {
    // Copied before the constructor body changes the global, so the destructor puts back what was
    // there, also when a failed ASSERT leaves the test early.
    ellipdomain saved = stretch_domain;
    on_stretchdom_253() { stretch_domain.set_stretchdom_253(); }
    ~on_stretchdom_253() { stretch_domain = saved; }
};

longnumber number(const std::string& hex)
{
    longnumber n(8);
    n.from_hex(hex);
    n.setsize(1);
    return n;
}

// Calls setsize on the caller's own number, so a temporary cannot be passed; results go into named
// variables first.
wxString hex(longnumber& n)
{
    wxString out;
    n.setsize(1);
    n.to_hex(out, 0);
    return out;
}

// The derivations from fixed inputs, one "name value" per line.
std::map<std::string, std::string> derivations()
{
    // Keyed by name, so a stored line is compared with its namesake whatever its position in the
    // file.
    std::map<std::string, std::string> out;
    const std::vector<unsigned char> key_bytes = test_key(512, 11);
    longnumber derived(8);
    derived.from_bytes(key_bytes.data(), int(key_bytes.size()));
    longnumber nonce = number(to_hex(test_key(48, 12).data(), 48));
    // One entry for each h, such as ciph_mac_key_16, with the derived key and the nonce held the
    // same so that h alone varies.
    for (int h : {16, 65, 128, 512}) {
        longnumber mac_key(8);
        EXPECT_TRUE(ciph_mac_key(derived, nonce, h, mac_key));
        out["ciph_mac_key_" + std::to_string(h)] = hex(mac_key).utf8_string();
    }
    longnumber camouflage_key(8);
    EXPECT_TRUE(ciph_camouflage_key(derived, camouflage_key));
    out["ciph_camouflage_key"] = hex(camouflage_key).utf8_string();
    longnumber random = number(to_hex(test_key(32, 13).data(), 32));
    wxString value;
    EXPECT_TRUE(ciph_camouflage_value(1234, random, camouflage_key, value));
    out["ciph_camouflage_value_1234"] = value.utf8_string();
    // The same key as the loop's last pass, derived again because that one was local to the loop.
    longnumber mac_key_512(8), bound(8);
    EXPECT_TRUE(ciph_mac_key(derived, nonce, 512, mac_key_512));
    EXPECT_TRUE(ciph_bound_mac(number(to_hex(test_key(48, 15).data(), 48)), mac_key_512, "G_wrb_8y", bound));
    out["ciph_bound_mac_G_wrb_8y"] = hex(bound).utf8_string();
    const std::vector<unsigned char> session = test_key(64, 14);
    for (int h : {16, 512}) {
        longnumber mac_key(8);
        EXPECT_TRUE(cph_mac_key(session.data(), 64, nonce, h, mac_key));
        out["cph_mac_key_" + std::to_string(h)] = hex(mac_key).utf8_string();
    }
    return out;
}

void write_all(const std::string& data)
{
    on_stretchdom_253 domain;
    temp_dir dir;
    const std::string plain = dir.file("plain");
    write_bytes(plain, golden_plain());
    std::filesystem::create_directories(data + "/" + cph_dir);
    std::filesystem::create_directories(data + "/" + ciph_dir);
    // The deciphering test builds this key again with the same arguments; the two calls must
    // change together.
    const std::vector<unsigned char> key = test_key(64, 7);
    for (const char* name : cph_names)
        ASSERT_EQ(create_ciph_file(plain, data + "/" + cph_dir + "/" + name + "_cph", key.data(), 64, name, 0), 0);
    // ciph_encipher writes its result beside the plain file as plain_ciph. Moving it to the row's
    // own name after each pass clears that name for the next row.
    for (int row = 0; row < ciph_row_count; ++row) {
        ciph_encipher_request r;
        r.path = plain;
        r.passphrase = golden_pass;
        r.salt_hex = golden_salt;
        r.stretch = 2;
        r.row = row;
        // Even rows are camouflaged and odd rows are not, so the stored set covers both forms; the
        // decipher request is not told which one it gets.
        r.camouflage = row % 2 == 0;
        ASSERT_EQ(ciph_encipher(r), ciph_outcome::written);
        std::filesystem::rename(plain + "_ciph", data + "/" + ciph_dir + "/" + ciph_row_at(row)->name + "_ciph");
    }
    // The reader splits on white space, so neither a name nor a value may contain any.
    std::ofstream out(data + "/" + derivation_file);
    for (const auto& [name, value] : derivations())
        out << name << " " << value << "\n";
}

} // namespace

TEST(header_golden, stored_cph_files_decipher)
{
    // Only this test writes. GoogleTest runs a suite's tests in the order they are defined unless
    // told to shuffle, so the later ones read the new files; a filter that leaves this test out
    // writes nothing.
    if (const char* target = write_target())
        write_all(target);
    const std::vector<unsigned char> key = test_key(64, 7);
    temp_dir dir;
    for (const char* name : cph_names) {
        const std::string stored = test_data(std::string(cph_dir) + "/" + name + "_cph");
        ASSERT_TRUE(file_exists(stored)) << stored;
        const std::string out = dir.file(name);
        ASSERT_EQ(decipher_ciph_file(stored, out, key.data(), 64, name, 0, 1), 0) << name;
        EXPECT_EQ(read_bytes(out), golden_plain()) << name;
    }
}

TEST(header_golden, stored_ciph_files_decipher)
{
    on_stretchdom_253 domain;
    temp_dir dir;
    for (int row = 0; row < ciph_row_count; ++row) {
        // Deciphering puts its output beside the input, under the name without _ciph, so it works
        // on a copy and the stored folder stays as it is.
        const std::string copy = dir.file(std::string(ciph_row_at(row)->name) + "_ciph");
        write_bytes(copy, read_bytes(test_data(std::string(ciph_dir) + "/" + ciph_row_at(row)->name + "_ciph")));
        ciph_decipher_request r;
        r.path = copy;
        r.passphrase = golden_pass;
        // Written before the MAC bound the name: a row with siblings cannot
        // show that its name is the one it was written under, and asks.
        const bool asks = !ciph_siblings(*ciph_row_at(row)).empty();
        // One question is scripted for a row with siblings and none for the others; the count
        // checked below catches one that is missing or extra.
        scripted_asker user;
        if (asks)
            user.yes(ciph_unverified_name_question(*ciph_row_at(row)));
        ASSERT_TRUE(ciph_decipher(r)) << ciph_row_at(row)->name;
        EXPECT_EQ(user.asked().size(), asks ? 1u : 0u) << ciph_row_at(row)->name;
        EXPECT_EQ(read_bytes(dir.file(ciph_row_at(row)->name)), golden_plain()) << ciph_row_at(row)->name;
    }
}

// Files written before the MAC bound the cipher name: an edit to a name of
// another MAC hash or h is still refused (the hash line is the cipher's own).
TEST(header_golden, stored_ciph_files_refuse_a_name_of_another_mac_hash)
{
    on_stretchdom_253 domain;
    temp_dir dir;
    // Tries each row's file under the other rows' names. Pairs that agree in both h and MAC hash
    // are skipped, which also drops a row paired with itself.
    for (int row = 0; row < ciph_row_count; ++row) {
        const ciph_row& written = *ciph_row_at(row);
        const std::string copy = dir.file(std::string(written.name) + "_ciph");
        const std::string good = read_bytes(test_data(std::string(ciph_dir) + "/" + written.name + "_ciph"));
        for (int to = 0; to < ciph_row_count; ++to) {
            const ciph_row& named = *ciph_row_at(to);
            if (named.h == written.h && std::string(named.mac_hash) == written.mac_hash)
                continue;
            // Starts from the unedited bytes each time, so edits do not add up. The blank after
            // the name keeps a short name from matching the front of a longer one, as Tolvas_l
            // would in Tolvas_lb.
            write_bytes(copy, replaced(good, std::string("algo: ") + written.name + " ",
                                       std::string("algo: ") + named.name + " "));
            ciph_decipher_request r;
            r.path = copy;
            r.passphrase = golden_pass;
            EXPECT_FALSE(ciph_decipher(r)) << written.name << " as " << named.name;
            EXPECT_FALSE(file_exists(dir.file(written.name))) << written.name << " as " << named.name;
        }
    }
}

TEST(header_golden, mac_key_and_camouflage_derivations_are_frozen)
{
    std::ifstream in(test_data(derivation_file));
    ASSERT_TRUE(in.good());
    std::map<std::string, std::string> stored;
    std::string name, value;
    while (in >> name >> value)
        stored[name] = value;
    const auto now = derivations();
    // Has to come before the loop, since stored[n] inserts an empty entry for a missing name and
    // would change the size. It also catches a stored name that is no longer derived.
    EXPECT_EQ(stored.size(), now.size());
    for (const auto& [n, v] : now)
        EXPECT_EQ(stored[n], v) << n;
}
