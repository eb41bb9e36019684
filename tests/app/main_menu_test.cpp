// The main menu's command table run with test openers (no display): guard,
// reactions, quit check, the GnuPG rules; the texts of the three direct
// commands; the reset of missing key lists.
#include "app/main_menu.h"
#include "app/reset_key_files.h"
#include "app/startup_steps.h"
#include "bignum/globals.h"
#include "bignum/randpool.h"
#include "ecc/domains/ellipdomain.h"
#include "ecc/globals.h"
#include "gnupg/globals.h"
#include "keystore/globals.h"
#include "session/first_run.h"
#include "session/globals.h"
#include "session/session_state.h"
#include "tests/session/session_fixture.h"

#include <gtest/gtest.h>
#include <vector>
#include <wx/version.h>

namespace {

// Drives menu_command with small functions in place of the dialogs, so that a command's reactions
// can be checked without a display. menu_fixture sets up a logged-in session, a clock the test
// moves by hand and a login dialog that counts its calls and refuses; results() builds an opener
// that plays back return codes. A menu test sets an opener for an item, runs the command and
// compares the outcome with its expectation. Other tests call the text functions, the domain check
// and the key list reset directly and compare texts, captured output or files.
int64_t clock_now = 0;
int logins = 0;

// Starts from a known state: logged in, no idle time, no openers. Because the login dialog
// refuses, a guard that has to ask ends in failure, and logins tells how often it asked.
struct menu_fixture : session_fixture {
    menu_fixture()
    {
        write_bytes(path("paphr_hash.tolva"), std::string(36, '\1'));
        logged_in = 1;
        clock_now = 2000000;
        // Last activity equals the clock, so the idle time starts at 0. Adding 901 to clock_now
        // later puts it one second past a limit of 900.
        last_activity_time = int32_t(clock_now);
        set_session_clock([] { return clock_now; });
        logins = 0;
        set_login_dialog([] {
            ++logins;
            return 0; // the re-login refused
        });
        gpg_prefix = "none ";
        clear_menu_openers();
    }
    // The openers, the login dialog and the clock are process-wide, so they are taken out again
    // here; otherwise a later test would run with this one's refused login and stopped clock.
    ~menu_fixture()
    {
        clear_menu_openers();
        set_login_dialog(nullptr);
        set_session_clock(nullptr);
        gpg_prefix = "none ";
    }
};

// An opener that returns the given results in turn (the last one again),
// and sets quit_requested at the given run (1-based; 0: never).
menu_opener results(std::vector<int> rs, int* runs, int quit_at = 0)
{
    // The codes and quit_at are copied into the opener, which outlives this call. The counter is
    // held by pointer, so the caller's variable must still exist whenever the opener runs.
    return [rs, runs, quit_at](wxWindow*) {
        const int k = (*runs)++;
        // k counts from 0 and quit_at from 1: with quit_at 2, the second run has k = 1 and sets
        // the flag.
        if (quit_at && k + 1 == quit_at)
            quit_requested = 1;
        // For {1, 1, 0} the runs return 1, 1, 0 and then 0 again. The list must not be empty,
        // since size() - 1 would wrap round and the index would no longer be held inside the list.
        return rs[std::min<size_t>(size_t(k), rs.size() - 1)];
    };
}

// One dialog run and its expected effect: what the opener returns and leaves behind, then how
// often it was opened, whether the window closes and what happens to the GnuPG group.
struct reaction_case {
    const char* what;
    menu_item item;
    std::vector<int> results;
    int quit_at;          // quit_requested set during this run
    const char* prefix;   // gpg_prefix after the dialog
    int expect_opened;
    bool expect_close;
    gnupg_switch expect_group;
};

} // namespace

TEST(main_menu, table_of_items)
{
    std::vector<std::string> captions;
    for (int i = 0; i < menu_item_count; ++i)
        captions.push_back(menu_table(i).caption);
    // The first, the last and one middle row are pinned, so a row added or moved before index 16
    // shows up here as well as a changed caption.
    EXPECT_EQ(captions.front(), "Logout and Quit\tAlt-F4");
    EXPECT_EQ(captions.back(), "About\tF1");
    EXPECT_EQ(captions[16], "Check default domain safety");
    EXPECT_EQ(std::string(menu_table(menu_item::seed_rng).help),
              "Manually Remix the Pseudo Randum Number Generator(should be done at least once per century ;-)");
    // No dialog for a row: unavailable, and running it does nothing.
    menu_fixture f;
    EXPECT_FALSE(menu_item_available(menu_item::ellip_sign));
    // About needs no opener, so it is available even though the fixture has just cleared them.
    EXPECT_TRUE(menu_item_available(menu_item::about));
    const menu_outcome out = menu_command(menu_item::ellip_sign, nullptr);
    EXPECT_EQ(out.opened, 0);
    EXPECT_FALSE(out.close_window);
}

TEST(main_menu, reactions_with_test_openers)
{
    using M = menu_item;
    using G = gnupg_switch;
    // Opening again and closing are separate decisions. For Edit Privkey List the codes {1, 1, 1,
    // 0} would give four runs, but the quit flag set in run 2 stops the loop there and closes the
    // window. For DomainDialog with {-2, -1}, the -2 opens it again, the -1 ends the loop, and the
    // flag set in that second run then closes the window. Change Passphrase and Create Privkey
    // leave the window open in spite of the flag.
    const reaction_case cases[] = {
        {"Settings: none", M::settings, {0}, 0, "none ", 1, false, G::unchanged},
        {"Settings: quit check", M::settings, {0}, 1, "none ", 1, true, G::unchanged},
        {"Change Passphrase: no quit check", M::change_passphrase, {0}, 1, "none ", 1, false, G::unchanged},
        {"Create Privkey: no quit check", M::create_privkey, {1}, 1, "none ", 1, false, G::unchanged},
        {"Make Prime: quit check", M::make_prime, {1}, 1, "none ", 1, true, G::unchanged},
        {"Edit Pubkey List: reopen on 1", M::edit_pubkey_list, {1, 1, 0}, 0, "none ", 3, false, G::unchanged},
        {"Edit Privkey List: quit stops it", M::edit_privkey_list, {1, 1, 1, 0}, 2, "none ", 2, true, G::unchanged},
        {"DomainDialog: reopen on -2", M::domain_dialog, {-2, -2, 3}, 0, "none ", 3, false, G::unchanged},
        {"DomainDialog: -1 ends", M::domain_dialog, {-1}, 0, "none ", 1, false, G::unchanged},
        {"DomainDialog: quit after the loop", M::domain_dialog, {-2, -1}, 2, "none ", 2, true, G::unchanged},
        {"ellip_Sign 0 closes", M::ellip_sign, {0}, 0, "none ", 1, true, G::unchanged},
        {"ellip_Sign 1 stays", M::ellip_sign, {1}, 0, "none ", 1, false, G::unchanged},
        {"Select Version 10", M::gpg_select_version, {10}, 0, "none ", 1, false, G::disable},
        {"Select Version 1", M::gpg_select_version, {1}, 0, "gpg ", 1, false, G::enable},
        {"Select Version 2", M::gpg_select_version, {2}, 0, "gpg2 ", 1, false, G::enable},
        {"Select Version 0", M::gpg_select_version, {0}, 0, "none ", 1, false, G::unchanged},
        {"GPG Sign 0 disables", M::gpg_sign, {0}, 0, "gpg ", 1, false, G::disable},
        {"GPG Sign 1", M::gpg_sign, {1}, 0, "gpg ", 1, false, G::unchanged},
        {"Manage PubKeys, none", M::gpg_manage_pubkeys, {1}, 0, "none", 1, false, G::disable},
        {"Manage PubKeys, none blank", M::gpg_manage_pubkeys, {1}, 0, "none ", 1, false, G::unchanged},
        {"Manage Privkeys, none", M::gpg_manage_privkeys, {0}, 0, "none", 1, false, G::disable},
        {"GPG Verify, none", M::gpg_verify, {0}, 0, "none", 1, false, G::disable},
        {"GPG Encrypt, none blank", M::gpg_encrypt, {0}, 0, "none ", 1, false, G::unchanged},
        {"GPG Decrypt, none", M::gpg_decrypt, {1}, 0, "none", 1, false, G::disable},
        {"GPG Decrypt, gpg", M::gpg_decrypt, {1}, 0, "gpg ", 1, false, G::unchanged},
    };
    for (const reaction_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fixture for each row puts back quit_requested, the prefix and the openers, so a row
        // that sets the quit flag can't close the window of the next one.
        menu_fixture f;
        int runs = 0;
        const wxString prefix = c.prefix;
        auto inner = results(c.results, &runs, c.quit_at);
        // The prefix is changed inside the opener, after the fixture has set "none ". A row that
        // ends with "none" and expects G::disable therefore shows that the command looks at the
        // prefix after the dialog, not before it.
        set_menu_opener(c.item, [inner, prefix](wxWindow* p) {
            const int r = inner(p);
            gpg_prefix = prefix;
            return r;
        });
        stdout_capture out;
        const menu_outcome o = menu_command(c.item, nullptr);
        out.text();
        EXPECT_EQ(o.opened, c.expect_opened);
        EXPECT_EQ(o.close_window, c.expect_close);
        EXPECT_EQ(o.group, c.expect_group);
        // The clock hasn't moved, so a guarded item passes without asking for a login.
        EXPECT_EQ(logins, 0);
    }
}

TEST(main_menu, a_failed_guard_closes_and_builds_nothing)
{
    for (menu_item item : {menu_item::settings, menu_item::change_passphrase, menu_item::gpg_sign,
                           menu_item::edit_pubkey_list, menu_item::make_prime}) {
        menu_fixture f;
        // One second beyond the limit of 900: the guard now has to ask, and the fixture's dialog
        // refuses.
        clock_now += 901;
        int runs = 0;
        set_menu_opener(item, results({1}, &runs));
        stdout_capture out;
        const menu_outcome o = menu_command(item, nullptr);
        EXPECT_NE(out.text().find("unarmed because of long inactivity"), std::string::npos);
        EXPECT_TRUE(o.close_window);
        // The counter still at 0 proves that the guard runs before the opener; one login request
        // shows that a refusal isn't asked again.
        EXPECT_EQ(runs, 0);
        EXPECT_EQ(logins, 1);
    }
}

TEST(main_menu, unguarded_commands_ask_for_no_login_after_901_seconds)
{
    menu_fixture f;
    clock_now += 901;
    int runs = 0;
    set_menu_opener(menu_item::seed_rng, results({1}, &runs));
    // This item does have an opener, and it runs in spite of the 901 idle seconds, since the row
    // carries no guard.
    EXPECT_FALSE(menu_command(menu_item::seed_rng, nullptr).close_window);
    EXPECT_EQ(runs, 1);
    // For the direct commands the flag in the table is checked here, and the functions behind them
    // are called below without going through menu_command.
    for (menu_item item : {menu_item::view_default_domain, menu_item::check_default_domain, menu_item::about})
        EXPECT_FALSE(menu_table(item).guard);
    // The direct commands' work itself asks for no login either.
    stdout_capture out;
    default_domain_text(cur_domain);
    about_text();
    check_domain_safety(cur_domain);
    EXPECT_NE(out.text().find("Domain passed all Tests"), std::string::npos);
    EXPECT_EQ(logins, 0);
    // Long idle time alone doesn't end the session: the state changes when a guard looks at the
    // clock, and none did here.
    EXPECT_EQ(logged_in, 1);
}

TEST(main_menu, passphrase_change_message_only_for_1_and_the_pool_saved_at_once)
{
    // 1 is the success code; the other three, including the nonzero 2 and -1, must neither print
    // the message nor write the pool file.
    for (int result : {1, 0, 2, -1}) {
        SCOPED_TRACE(result);
        menu_fixture f;
        random_pool.prime_from_kernel_if_needed();
        // A fixed key, so that the probe below can open the saved pool with the same one.
        session_key.from_hex("a1b2c3d4e5f60718293a4b5c6d7e8f90");
        int runs = 0;
        set_menu_opener(menu_item::change_passphrase, results({result}, &runs));
        stdout_capture out;
        menu_command(menu_item::change_passphrase, nullptr);
        const std::string text = out.text();
        EXPECT_EQ(text.find("Passphrase change successful!") != std::string::npos, result == 1) << text;
        const std::string pool = f.path("randpool.rnpl");
        EXPECT_EQ(file_exists(pool), result == 1);
        if (result == 1) {
            // A separate pool object loads the file, which shows that it was written in full under
            // the current session key and doesn't merely exist.
            randpool probe;
            stdout_capture quiet;
            EXPECT_EQ(probe.load(wxString::FromUTF8(pool), session_key), 1);
        }
    }
}

TEST(main_menu, view_default_domain_matches_openssl)
{
    // The built-in domain is named "p256r1", but its numbers must be those of brainpoolP256r1, not
    // of the NIST curve with the similar name. The test needs the openssl program, with support
    // for that curve.
    const std::string o = run_command("openssl ecparam -name brainpoolP256r1 -param_enc explicit -text -noout");
    // openssl prints the numbers as colon-separated hex over several lines.
    auto number_after = [&](const std::string& label) {
        // Starts on the line after the label and gathers hex digits, skipping colons and blanks.
        // The lines of a number are indented, so a line end followed by anything but a blank ends
        // it.
        size_t at = o.find(label);
        EXPECT_NE(at, std::string::npos) << label;
        at = o.find('\n', at) + 1;
        std::string hex;
        for (; at < o.size(); ++at) {
            const char c = o[at];
            if (std::isxdigit(static_cast<unsigned char>(c)))
                hex += char(std::tolower(c));
            else if (c == '\n' && (at + 1 >= o.size() || o[at + 1] != ' '))
                break;
        }
        return hex;
    };
    auto strip = [](std::string h) {
        // openssl may put a 00 byte in front of a number whose top bit is set, while the program's
        // text has no leading zeros: "00a9" becomes "a9". The size check keeps one digit, so a
        // zero stays "0".
        while (h.size() > 1 && h[0] == '0')
            h.erase(0, 1);
        return h;
    };
    std::string gen = number_after("Generator (uncompressed):");
    ASSERT_EQ(gen.substr(0, 2), "04"); // the uncompressed form
    gen = gen.substr(2);
    // After the 04 byte come two coordinates of 256 bits, that is 64 hex digits each.
    const std::string x = gen.substr(0, 64), y = gen.substr(64);
    ellipdomain d; // the built-in "p256r1"
    const std::string text = default_domain_text(d).utf8_string();
    const std::string expect = "Domain Name:   p256r1\nCurvePar A: " + strip(number_after("A:")) +
                               "\nCurvePar B: " + strip(number_after("B:")) + "\nPrime Module p: " +
                               strip(number_after("Prime:")) + "\nGalois Group order q: " + strip(number_after("Order:")) +
                               "\nStart with primitive Point X0: " + strip(x) + "\nand Y0: " + strip(y) + "\n";
    EXPECT_EQ(text, expect) << o;
    // A parameter that is zero shows "0".
    d.coeff_b.setint(0);
    EXPECT_NE(default_domain_text(d).utf8_string().find("\nCurvePar B: 0\n"), std::string::npos);
}

TEST(main_menu, check_domain_safety)
{
    ellipdomain good;
    {
        // The inner block ends this capture before the one for the broken domain begins.
        stdout_capture out;
        EXPECT_EQ(check_domain_safety(good), 1);
        EXPECT_NE(out.text().find("Domain passed all Tests"), std::string::npos);
    }
    ellipdomain off = good;
    off.d0.y.setint(5); // the base point leaves the curve
    stdout_capture out;
    // Soundness is checked first and a failure there ends the check, so neither the success
    // message nor any output of the strength test may follow.
    EXPECT_EQ(check_domain_safety(off), 0);
    const std::string text = out.text();
    EXPECT_NE(text.find("Domain is not even sound!"), std::string::npos) << text;
    EXPECT_EQ(text.find("Domain passed all Tests"), std::string::npos);
    EXPECT_EQ(text.find("MOV"), std::string::npos) << text; // the strength test never started
}

TEST(main_menu, about_text)
{
    const std::string t = about_text().utf8_string();
    // Pins the library version the next line's text relies on; a build with another wxWidgets
    // fails here with a plain reason.
    EXPECT_EQ(wxString(wxVERSION_STRING).utf8_string(), "wxWidgets 3.2.2");
    EXPECT_EQ(t.substr(0, t.find('\n')), "wxWidgets 3.2.2-Linux-Unicode build");
    EXPECT_NE(t.find("\nQuorvant b55 \nsigner and verifier\n and pubkey-enciphering\n version \"Pellam\""
                     " including Timestamping\n"),
              std::string::npos);
    EXPECT_NE(t.find("Quorvant maintainers"), std::string::npos);
    // The tail is 20 characters long, so this also proves that nothing follows the build mark.
    EXPECT_EQ(t.substr(t.size() - 20), " build_21_02_17, b55");
}

namespace {
// The lists in the folder before the reset and those the reset has to add; a file in neither list
// must not appear.
struct reset_case {
    const char* what;
    std::vector<const char*> present; // locked lists there before
    std::vector<const char*> written; // expected to be written blank
};
} // namespace

TEST(reset_missing_key_files, table)
{
    // The four lists are judged one by one, so a single missing one is written and its partner
    // left alone. The public key list counts as present in either form, .kyf_cph or .kyf_c3; when
    // both are missing, the .kyf_cph form is written.
    const reset_case cases[] = {
        {"all present", {"ell_knamfile.knf_c3", "ell_Keyfile.kyf_c3", "e_ell_knamfile.knf_c3", "e_ell_Keyfile.kyf_cph"},
         {}},
        {"private key list missing",
         {"ell_knamfile.knf_c3", "e_ell_knamfile.knf_c3", "e_ell_Keyfile.kyf_cph"},
         {"ell_Keyfile.kyf_c3"}},
        {"public key list as older _c3",
         {"ell_knamfile.knf_c3", "ell_Keyfile.kyf_c3", "e_ell_knamfile.knf_c3", "e_ell_Keyfile.kyf_c3"},
         {}},
        {"public names missing",
         {"ell_knamfile.knf_c3", "ell_Keyfile.kyf_c3", "e_ell_Keyfile.kyf_cph"},
         {"e_ell_knamfile.knf_c3"}},
        {"nothing there", {},
         {"ell_knamfile.knf_c3", "ell_Keyfile.kyf_c3", "e_ell_knamfile.knf_c3", "e_ell_Keyfile.kyf_cph"}},
    };
    for (const reset_case& c : cases) {
        SCOPED_TRACE(c.what);
        session_fixture f;
        session_key.from_hex("a1b2c3d4e5f60718293a4b5c6d7e8f90");
        for (const char* name : c.present)
            write_bytes(f.path(name), std::string("kept ") + name);
        const auto before = folder_snapshot(f.dir.path());
        stdout_capture out;
        EXPECT_TRUE(reset_missing_key_files());
        const std::string text = out.text();
        const auto after = folder_snapshot(f.dir.path());
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(after.count(name) ? after.at(name) : "", bytes) << name; // never overwritten
        std::vector<std::string> added;
        for (const auto& [name, bytes] : after)
            if (!before.count(name))
                added.push_back(name);
        std::vector<std::string> expect(c.written.begin(), c.written.end());
        // The table lists the names in a readable order; sorting them matches the name order in
        // which the snapshot gives the added files.
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(added, expect);
        bool priv = false, pub = false;
        // The prefix "e_ell" marks the public lists: "e_ell_knamfile.knf_c3" sets pub,
        // "ell_Keyfile.kyf_c3" sets priv. Each message is expected as soon as one list of its pair
        // was written, and must be absent otherwise.
        for (const std::string& n : expect)
            (n.rfind("e_ell", 0) == 0 ? pub : priv) = true;
        EXPECT_EQ(text.find("resetted and blanked private keys") != std::string::npos, priv) << text;
        EXPECT_EQ(text.find("resetted and blanked public keys") != std::string::npos, pub) << text;
    }
}
