// The private list manager's delete and the public "Save Locally".
#include "ecc/globals.h"
#include "keystore/lists/key_lists.h"
#include "keystore/lists/list_records.h"
#include "keystore/private_list_edit.h"
#include "keystore/public_list_edit.h"
#include "tests/keystore/key_fixtures.h"
#include "tests/keystore/store_fixture.h"

#include <gtest/gtest.h>

// Checks how delete_private_key rewrites the private key and name lists, and how save_public_key
// judges a key entered as text before it stores it. A delete finds its record by ID in the key
// list and then writes both lists in that list's order, so a name list that was out of step comes
// back in step. Either operation must leave the stored lists alone when it refuses. Blanks in an
// ID or name become underscores on saving.
TEST(delete_private_key, keeps_the_other_records_d_texts)
{
    const std::string list = private_record_canonical("a", "A", "p256r1", "0a0b") +
                             private_record_append("b", "B", "p256r1", "0c0d") +
                             private_record_canonical("c", "C", "p256r1", "0E0f");
    // The name list is out of step: the ID picks the record.
    key_store s(name_line_canonical("c", "C") + name_line_canonical("a", "A") + name_line_canonical("b", "B"), list,
                "  ", "  ");
    EXPECT_EQ(delete_private_key("b"), 1);
    // The remaining d comes back in lower case, 0E0f as 0e0f, with the same value.
    EXPECT_EQ(s.plain(key_list::private_keys), private_record_canonical("a", "A", "p256r1", "0a0b") +
                                                   private_record_canonical("c", "C", "p256r1", "0e0f"));
    EXPECT_EQ(s.plain(key_list::private_names), name_line_canonical("a", "A") + name_line_canonical("c", "C"));
    EXPECT_EQ(s.names(), s.four_at_rest());
}

TEST(delete_private_key, the_only_key_and_refusals)
{
    {
        key_store s(name_line_canonical("a", "A"), private_record_canonical("a", "A", "p256r1", "0a"), "  ", "  ");
        EXPECT_EQ(delete_private_key("a"), 1);
        // Deleting the last key leaves a blank list behind, not a missing file.
        EXPECT_EQ(s.plain(key_list::private_keys), blank_list_bytes);
        EXPECT_EQ(s.plain(key_list::private_names), blank_list_bytes);
        EXPECT_EQ(s.names(), s.four_at_rest());
    }
    // The first four lists fail one step later each time; the last is whole but lacks the wanted
    // ID.
    const struct {
        const char* list;
        const char* id;
        const char* message;
    } cases[] = {
        {"id: a \n", "a", "Name read Error!"},
        {"id: a \nName: A \n", "a", "Domain read Error!"},
        {"id: a \nName: A  DomainName: p256r1\n", "a", "Private Key d: read Error!"},
        {"id: a \nName: A  DomainName: p256r1\nd: zz  \n", "a", "error reading Key d"},
        {"id: a \nName: A  DomainName: p256r1\nd: 0a  \n", "x", "Error, Name not found???"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Both a and x are in the name list, so each failure comes from the key list alone.
        key_store s(name_line_canonical("a", "A") + name_line_canonical("x", "X"), c.list, "  ", "  ");
        const std::string names = s.cipher(key_list::private_names), keys = s.cipher(key_list::private_keys);
        stdout_capture out;
        EXPECT_EQ(delete_private_key(c.id), 0);
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        EXPECT_EQ(s.cipher(key_list::private_names), names);
        EXPECT_EQ(s.cipher(key_list::private_keys), keys);
    }
}

TEST(save_public_key, table)
{
    key_store s(name_line_canonical("mine", "M"), "  ", name_line_canonical("yours", "Y"),
                public_record_canonical("yours", "Y", "p256r1", "01", "02"));
    const ellpoint p = key_point(cur_domain);
    const wxString x = hex(p.x), y = hex(p.y);
    // Raising y by one gives a point beside the curve while x stays valid.
    longnumber off(p.y);
    off.increment();
    const struct {
        wxString id, ax, ay;
        int result;
        const char* message;
    } cases[] = {
        {"yours", x, y, 0, "already in use for a Public Key"},
        {"mine", x, y, 0, "already used for a Private Key"},
        {"new one", x, wxString(hex(off)), 0, "invalid public key"},
        {"new one", x, "", 0, "invalid public key"},
        {"new one", wxString(hex(cur_domain.d0.x)), wxString(hex(cur_domain.d0.y)), 0, "invalid public key"},
        {"new one", wxString(hex(negated_point(cur_domain.d0, cur_domain).x)),
         wxString(hex(negated_point(cur_domain.d0, cur_domain).y)), 0, "invalid public key"},
        {"new one", x, y, 1, "public key saved to \nprotected internal storage!"},
    };
    // The same ID is refused four times before the last row accepts it, which works only if the
    // refused attempts stored nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.utf8_string());
        ell_pubkey working;
        stdout_capture out;
        EXPECT_EQ(save_public_key(working, c.id, "Ann Lee", cur_domain.name, c.ax, c.ay), c.result);
        EXPECT_NE(out.text().find(c.message), std::string::npos) << out.text();
        // The working key has the typed name, with its underscore, on refused rows as well as on
        // the accepted one.
        EXPECT_EQ(working.name, "Ann_Lee");
    }
    std::vector<stored_public_key> keys;
    ASSERT_TRUE(setkylist(keys));
    // The key stored at the start and the one accepted row.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].id, "new_one");
    EXPECT_EQ(keys[1].ax, x);
    EXPECT_EQ(s.names(), s.four_at_rest());
}
