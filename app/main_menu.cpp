/*
 * Runs the main menu's command items from one constant table instead of a handler for each. A
 * menu_item's number picks both its row and, in a parallel array filled at run time, the opener
 * that shows its dialog. menu_command takes the two through guard, dialog, reaction and quit
 * check, and returns a menu_outcome for the frame to act on, so it closes no window and switches
 * no menu itself. Direct rows pass it by; the functions at the end supply the text and checks for
 * three of those commands.
 */
#include "app/main_menu.h"

#include "app/startup_steps.h"
#include "bignum/longnumber.h"
#include "core/messages.h"
#include "core/translate.h"
#include "ecc/domains/domain_test.h"
#include "ecc/domains/ellipdomain.h"
#include "gnupg/globals.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <wx/version.h>

namespace {

using R = menu_reaction;

const char* const file_menu = "&File";
const char* const ecc_menu = "ECC-crypto";
const char* const gpg_menu = "Invoke GnuPG";
const char* const accessories = "Accessories";

// Indexed by the numeric value of menu_item, so the rows must stand in the enum's order:
// edit_pubkey_list is 12 and finds "Edit Pubkey List" in rows[12]. The compiler does not notice a
// swapped row, and one left out would shift those after it and leave a last row of null captions.
const menu_row rows[menu_item_count] = {
    {file_menu, "", "Logout and Quit\tAlt-F4", "Quit the application", false, false, R::direct},
    {file_menu, "", "Change Passphrase", "change to a new Passphrase and/or new Salt", true, false,
     R::success_message_on_1},
    {file_menu, "", "Settings", "Change default signing and enciphering Directory", true, true, R::none},
    {file_menu, "", "Seed/Rejuvenate RNG",
     "Manually Remix the Pseudo Randum Number Generator(should be done at least once per century ;-)", false, false,
     R::none},
    {ecc_menu, "crypto_operations", "ellip_Sign", "", true, false, R::close_on_0},
    {ecc_menu, "crypto_operations", "ellip_Verify", "", true, true, R::none},
    {ecc_menu, "crypto_operations", "ellip_encrypt", "", true, true, R::none},
    {ecc_menu, "crypto_operations", "ellip_decrypt", "", true, true, R::none},
    {ecc_menu, "crypto_operations", "sign+encrypt", "", true, true, R::none},
    {ecc_menu, "crypto_operations", "Make&Timestamp", "", true, true, R::none},
    {ecc_menu, "crypto_operations", "Check&Timestamp", "", true, true, R::none},
    {ecc_menu, "ellip_keys", "Create Privkey", "mostly used for creating new ECC-Keys ", true, false, R::none},
    {ecc_menu, "ellip_keys", "Edit Pubkey List", "", true, true, R::reopen_while_1},
    {ecc_menu, "ellip_keys", "Edit Privkey List", "", true, true, R::reopen_while_1},
    {ecc_menu, "ellip_keys", "Load/Save_public", "Edit  and select Public ECC-Keys", true, true, R::none},
    {ecc_menu, "ellip_domain", "DomainDialog", "Advanced Domain Editing", true, true, R::reopen_while_minus_2},
    {ecc_menu, "ellip_domain", "Check default domain safety", "Perform Safety Checks on the default Domain", false,
     false, R::direct},
    {ecc_menu, "ellip_domain", "View default domain parameters", "Show the Parameters of the Elliptic Curve", false,
     false, R::direct},
    {gpg_menu, "", "Select Version", "", true, true, R::gpg_select},
    {gpg_menu, "", "Manage PubKeys", "", true, true, R::gpg_none_rule},
    {gpg_menu, "", "Manage Privkeys", "", true, true, R::gpg_none_rule},
    {gpg_menu, "", "GPG Sign", "", true, true, R::gpg_sign_rule},
    {gpg_menu, "", "GPG Verify", "", true, true, R::gpg_none_rule},
    {gpg_menu, "", "GPG Encrypt", "", true, true, R::gpg_none_rule},
    {gpg_menu, "", "GPG Decrypt", "", true, true, R::gpg_none_rule},
    {accessories, "", "Hardened Password Encrypt", "Safest symmetric encryption available anywhere!", true, true,
     R::none},
    {accessories, "", "Create Hash from File", "Creates a the Hash Value and writes it to a File", true, true,
     R::none},
    {accessories, "", "Make Prime", "In case you need large Primes you can use this one :-)", true, true, R::none},
    {"Help", "", "About\tF1", "Show info about this application", false, false, R::direct},
};

// Same index as rows. An entry starts as an empty function, which means the item has no dialog.
menu_opener openers[menu_item_count];

bool quit_is_set()
{
    return quit_requested != 0;
}

} // namespace

const menu_row& menu_table(menu_item item)
{
    return rows[static_cast<int>(item)];
}

void set_menu_opener(menu_item item, menu_opener opener)
{
    // Replaces an earlier opener; passing an empty one makes the item unavailable again.
    openers[static_cast<int>(item)] = std::move(opener);
}

const menu_opener& installed_menu_opener(menu_item item)
{
    // A reference into the array, so it follows later changes to that entry.
    return openers[static_cast<int>(item)];
}

void clear_menu_openers()
{
    for (auto& o : openers)
        o = nullptr;
}

bool menu_item_available(menu_item item)
{
    // Direct rows count as available without an opener, although menu_command does nothing for
    // them: their work is the frame's own.
    return menu_table(item).reaction == R::direct || bool(installed_menu_opener(item));
}

menu_outcome menu_command(menu_item item, wxWindow* parent)
{
    menu_outcome out;
    const menu_row& row = menu_table(item);
    const menu_opener& open = installed_menu_opener(item);
    // Leaves before the guard with the default outcome: nothing opened, group unchanged, window
    // kept.
    if (row.reaction == R::direct || !open)
        return out;
    // When ensure_armed fails the dialog is not built at all; opened stays 0 and the caller is
    // asked to close the window.
    if (row.guard && !ensure_armed()) {
        out.close_window = true;
        return out;
    }
    switch (row.reaction) {
    // Results of 1, 1, 0 open the dialog three times. This case returns from inside the loop, so
    // neither the reaction switch nor the final quit check below is reached, and it must test the
    // quit flag itself.
    case R::reopen_while_1:
        for (;;) {
            out.last_result = open(parent);
            ++out.opened;
            // Tested before the result, or a dialog that ends with 1 after a quit request would be
            // opened once more.
            if (quit_is_set()) {
                out.close_window = true;
                return out;
            }
            if (out.last_result != 1)
                return out;
        }
    // Results of -2, 0 give opened 2 and last_result 0. A quit request only stops the reopening
    // here; close_window is set by the row's quit check at the end.
    case R::reopen_while_minus_2:
        do {
            out.last_result = open(parent);
            ++out.opened;
        } while (out.last_result == -2 && !quit_is_set());
        break;
    default:
        out.last_result = open(parent);
        ++out.opened;
        break;
    }
    const int result = out.last_result;
    // Reactions see only the last dialog's result.
    switch (row.reaction) {
    case R::success_message_on_1:
        // The message appears even if save_pool_at_shutdown skips the save, as it does when nobody
        // is logged in or the pool still needs priming.
        if (result == 1) {
            // The pool file must read under the key the next login gives.
            save_pool_at_shutdown(logged_in == 1, session_key);
            throwmsg(translated("Passphrase change successful!"), 2);
        }
        break;
    case R::close_on_0:
        // The ellip_Sign row has no quit check, so after its dialog this result alone closes the
        // window.
        if (result == 0)
            out.close_window = true;
        break;
    case R::gpg_select:
        // Other results, 0 for instance, leave the group as it is.
        if (result == 10)
            out.group = gnupg_switch::disable;
        else if (result == 1 || result == 2)
            out.group = gnupg_switch::enable;
        break;
    case R::gpg_sign_rule:
        if (result == 0)
            out.group = gnupg_switch::disable;
        break;
    case R::gpg_none_rule:
        // "none " (off from the start or by choice) is not "none" (off
        // after a failed call): only the latter disables the group.
        if (gpg_prefix == translated("none"))
            out.group = gnupg_switch::disable;
        break;
    default:
        break;
    }
    // Can only add a close request, never withdraw one. A row without quit_check ignores the flag
    // here.
    if (row.quit_check && quit_is_set())
        out.close_window = true;
    return out;
}

wxString default_domain_text(const ellipdomain& domain)
{
    const wxString nl = translated("\n");
    // Converts a copy, since the domain is const, and shows an empty result as "0" so that no
    // value is left blank.
    auto hex = [](const longnumber& n) {
        longnumber copy(n);
        wxString s;
        copy.to_hex(s, 0);
        return s.empty() ? wxString("0") : s;
    };
    wxString text = translated("Domain Name:   ") + domain.name + nl;
    text += translated("CurvePar A: ") + hex(domain.coeff_a) + nl;
    text += translated("CurvePar B: ") + hex(domain.coeff_b) + nl;
    text += translated("Prime Module p: ") + hex(domain.modul) + nl;
    text += translated("Galois Group order q: ") + hex(domain.q_modul) + nl;
    text += translated("Start with primitive Point X0: ") + hex(domain.d0.x) + nl;
    text += translated("and Y0: ") + hex(domain.d0.y) + nl;
    return text;
}

int check_domain_safety(const ellipdomain& domain)
{
    // Soundness comes first: mov_test runs only on a domain that passed it. Both failures return
    // 0, and only the message tells them apart.
    if (!domain_test(domain)) {
        throwmsg(translated("Domain is not even sound!"), 10);
        return 0;
    }
    if (mov_test(domain)) {
        newsbox(translated("Domain passed all Tests"));
        return 1;
    }
    newsbox(translated("Domain seems sound\nbut failed crypto-strength test"));
    return 0;
}

wxString about_text()
{
    // The version macro is fixed when the program is built, so it names the toolkit headers used
    // then.
    const wxString build = wxString(wxVERSION_STRING) + "-Linux" + "-Unicode build";
    return build + translated("\nQuorvant b55 \nsigner and verifier\n and pubkey-enciphering\n version \"Pellam\""
                              " including Timestamping\n written by the Quorvant maintainers, December 2026\n"
                              " build_21_02_17, b55");
}
