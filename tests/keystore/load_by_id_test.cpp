// Loading keys by ID: the target changes only when every check has passed.
#include "ecc/globals.h"
#include "keystore/globals.h"
#include "keystore/lists/list_records.h"
#include "keystore/load_by_id.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>

// Builds stores with known lists, loads single keys from them by ID, and checks the result, the
// printed message and the target object. A refused load must leave the target as it was, and a
// successful one must not switch cur_domain even when the key belongs to another domain. The
// stored lists are compared before and after because loading only reads them. The private table
// needs its d values enciphered under the session key, so that key is fetched before the list is
// written. IDs match only as a whole and in the same case.
TEST(load_pubkey_by_id, table)
{
    other_domain other;
    // Good records stand between stray text and broken ones, so last is found only if the search
    // gets past all of these.
    const std::string list = pub_record("cur", "Holder_Name", cur_domain) + "stray \n" +
                             pub_record("other", "O", other.dom) +
                             public_record_canonical("unknown", "U", "nowhere", "01", "02") +
                             pub_record("off", "X", cur_domain, true) + "id: noay  Name: n DomName: p256r1\nAx: 01 \n" +
                             pub_record("last", "L", cur_domain);
    key_store s("  ", "  ", "  ", list);
    const std::string cipher = s.cipher(key_list::public_keys);
    const wxString cur_name = cur_domain.name;
    const struct {
        const char* id;
        int result;
        const char* message;
        const char* name; // the holder's name loaded
    } cases[] = {
        {"cur", 1, "", "Holder_Name"},
        {"other", 1, "", "O"},
        {"last", 1, "", "L"},
        {"unknown", 0, "reject to load key based on unknown domain!\nmust import domain: \"nowhere\" t first!", ""},
        {"off", 0, "key is incompatible with own domain!?!\n will not load!", ""},
        {"noay", 0, "Pubkey Ay read Error!", ""},
        {"las", 0, "Key not found/File read Error!", ""},
        {"CUR", 0, "Key not found/File read Error!", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ell_pubkey target;
        target.id = "before";
        stdout_capture out;
        EXPECT_EQ(load_pubkey_by_id(target, c.id), c.result);
        EXPECT_NE(out.text().find(c.message), std::string::npos);
        if (c.result) {
            EXPECT_EQ(target.id, c.id);
            EXPECT_EQ(target.name, c.name);
            // Comparing with a std::string compares the text; two const char pointers would
            // compare addresses.
            EXPECT_EQ(target.a.on_curve(c.id == std::string("other") ? other.dom : cur_domain), 1);
        } else {
            EXPECT_EQ(target.id, "before");
        }
        EXPECT_EQ(cur_domain.name, cur_name);
    }
    EXPECT_EQ(s.cipher(key_list::public_keys), cipher);
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(load_pubkey_by_id, a_list_that_does_not_unlock)
{
    key_store s("  ", "  ", "  ", pub_record("cur", "H", cur_domain));
    // The file is overwritten after the store has been set up, so the load meets a list that
    // exists but cannot be unlocked.
    write_bytes(s.dir.file("e_ell_Keyfile.kyf_cph"), "damaged");
    ell_pubkey target;
    target.id = "before";
    stdout_capture out;
    EXPECT_EQ(load_pubkey_by_id(target, "cur"), 0);
    EXPECT_NE(out.text().find("could not unlock public key file!\naborting."), std::string::npos);
    EXPECT_EQ(target.id, "before");
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(load_privkey_by_id, table)
{
    other_domain other;
    longnumber d(8);
    d.from_hex("0123456789abcdef0123456789abcdef");
    // hidden is the copy that gets enciphered; d stays plain for the comparison after loading.
    longnumber hidden(d);
    const std::string cur8(cur_domain.name.utf8_str());
    longnumber test_key(8);
    {
        // The list text has to be ready before its store is built, so a short-lived store supplies
        // the session key first. This relies on the later store t running under the same key.
        key_store probe("  ", "  ", "  ", "  ");
        test_key.assign(session_key, 0);
    }
    ASSERT_TRUE(hidden.lonu_encipher(test_key, "Csqdjv_3_7"));
    const std::string h = hex(hidden);
    const std::string list = private_record_canonical("mine", "Ann_Lee_Z", cur8, h) +
                             private_record_append("there", "T", "velmor_768_1", h) +
                             " id: lost Name: L DomainName: nowhere d: " + h + " \n" +
                             " id: nod Name: N DomainName: p256r1 \n";
    {
        key_store t("  ", list, "  ", "  ");
        const std::string cipher = t.cipher(key_list::private_keys);
        const struct {
            const char* id;
            int result;
            const char* message;
            const char* name;
        } cases[] = {
            {"mine", 1, "new private key accepted.", "Ann Lee Z"},
            {"there", 1, "new private key accepted.", "T"},
            {"lost", 0, "must import domain: \"nowhere\" t first!", ""},
            {"nod", 0, "Privkey d read Error!", ""},
            {"Mine", 0, "Private Key not found/File read Error!", ""},
        };
        const wxString cur_name = cur_domain.name;
        // The stored Ann_Lee_Z is loaded as Ann Lee Z here, whereas the public loader keeps the
        // underscore in Holder_Name.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.id);
            ell_privkey target;
            stdout_capture out;
            EXPECT_EQ(load_privkey_by_id(target, c.id), c.result);
            EXPECT_NE(out.text().find(c.message), std::string::npos);
            if (c.result) {
                EXPECT_EQ(target.id, c.id);
                EXPECT_EQ(target.name, c.name);
                EXPECT_EQ(target.d.compare(d), 0);
                EXPECT_EQ(target.d.secret, 1);
                EXPECT_FALSE(target.publicly_known());
            } else {
                // A fresh ell_privkey carries this ID, so finding it shows that the refused load
                // set none.
                EXPECT_EQ(target.id, "BSE");
            }
            EXPECT_EQ(cur_domain.name, cur_name);
        }
        EXPECT_EQ(t.cipher(key_list::private_keys), cipher);
        EXPECT_EQ(t.names(), t.four_at_rest());
    }
}

TEST(load_privkey_by_id, a_list_that_does_not_unlock)
{
    key_store s("  ", "  ", "  ", "  ");
    write_bytes(s.dir.file("ell_Keyfile.kyf_c3"), "damaged");
    ell_privkey target;
    stdout_capture out;
    EXPECT_EQ(load_privkey_by_id(target, "mine"), 0);
    // An unreadable private list gives the same message as an unknown ID, unlike the public list,
    // which has its own.
    EXPECT_NE(out.text().find("Private Key not found/File read Error!"), std::string::npos);
    EXPECT_EQ(target.id, "BSE");
    EXPECT_EQ(read_bytes(s.dir.file("ell_Keyfile.kyf_c3")), "damaged");
}

TEST(private_id_stored, the_decipherment_s_name_list_test)
{
    // The entry for after stands behind an overlong one of 201 characters, so it is present in the
    // text but out of the reader's reach.
    key_store s(name_line_canonical("mine", "M") + private_name_append(std::string(201, 'w'), "W") +
                    private_name_append("after", "A"),
                "  ", "  ", "  ");
    EXPECT_EQ(private_id_stored("mine"), 1);
    EXPECT_EQ(private_id_stored("Mine"), 0);
    EXPECT_EQ(private_id_stored(""), 0);
    // Past its width of 200 an ID splits and ends the list there.
    EXPECT_EQ(private_id_stored(wxString(201, 'w')), 0);
    EXPECT_EQ(private_id_stored("after"), 0);
    write_bytes(s.dir.file("ell_knamfile.knf_c3"), "damaged");
    stdout_capture out;
    // An unreadable list is -1 and not 0, so a caller can tell it from an ID that is free.
    EXPECT_EQ(private_id_stored("mine"), -1);
}

// Every way a stored record can hold no public key is refused, the target kept.
TEST(load_pubkey_by_id, refuses_every_point_no_public_key_may_be)
{
    expect_bad_points_refused(load_pubkey_by_id);
}
