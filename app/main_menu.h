#pragma once
// The main menu as one table: a row per command item, in menu order, with
// its caption, help text, menu and submenu, whether it runs the inactivity
// guard and the quit check, how it reacts to its dialog's result, and the
// opener that builds that dialog on its stack, shows it modally and returns
// the result. A row without an opener is shown disabled: its dialog is not
// built yet. The frame's handlers run menu_command over their row.
#include <functional>
#include <wx/string.h>

class wxWindow;
class ellipdomain;

// The 29 command items, in the order of the menu bar and of their bindings.
enum class menu_item : int {
    quit, change_passphrase, settings, seed_rng,
    ellip_sign, ellip_verify, ellip_encrypt, ellip_decrypt, sign_encrypt, make_timestamp, check_timestamp,
    create_privkey, edit_pubkey_list, edit_privkey_list, load_save_public,
    domain_dialog, check_default_domain, view_default_domain,
    gpg_select_version, gpg_manage_pubkeys, gpg_manage_privkeys, gpg_sign, gpg_verify, gpg_encrypt, gpg_decrypt,
    hardened_encrypt, create_hash, make_prime,
    about,
};
constexpr int menu_item_count = 29;

enum class menu_reaction {
    none,
    success_message_on_1, // "Passphrase change successful!" for 2 seconds
    close_on_0,           // the main window closes when the dialog ends with 0
    reopen_while_1,       // the quit check each time; a set flag ends the loop
    reopen_while_minus_2, // the quit check once after the loop
    gpg_select,           // 10 disables the GnuPG group, 1 and 2 enable it
    gpg_sign_rule,        // 0 disables the group
    gpg_none_rule,        // disables the group when gpg_prefix is exactly "none"
    direct,               // no dialog: the frame's own command
};

using menu_opener = std::function<int(wxWindow* parent)>;

struct menu_row {
    const char* menu;    // bar title
    const char* submenu; // "" for an item of the menu itself
    const char* caption; // with mnemonic and accelerator as stored
    const char* help;
    bool guard;
    bool quit_check;
    menu_reaction reaction;
};

const menu_row& menu_table(menu_item item);
inline const menu_row& menu_table(int index) { return menu_table(static_cast<menu_item>(index)); }

// The six items the GnuPG rules switch together, in the order they are
// disabled at start.
constexpr menu_item gnupg_group[6] = {menu_item::gpg_manage_pubkeys, menu_item::gpg_manage_privkeys,
                                      menu_item::gpg_sign,           menu_item::gpg_verify,
                                      menu_item::gpg_encrypt,        menu_item::gpg_decrypt};

// The dialog a row opens; empty while its dialog is not built. The dialog
// layer installs the landed ones; tests install their own.
void set_menu_opener(menu_item item, menu_opener opener);
const menu_opener& installed_menu_opener(menu_item item);
void clear_menu_openers();

// Whether the item is usable at all (an opener, a direct command, or Quit).
bool menu_item_available(menu_item item);

// What the frame does after a command.
enum class gnupg_switch { unchanged, enable, disable };
struct menu_outcome {
    bool close_window = false;   // ask the main window to close
    gnupg_switch group = gnupg_switch::unchanged;
    int opened = 0;              // how many times the dialog was built
    int last_result = 0;
};

// The common pattern over a dialog row: guard, dialog, reaction, quit check.
// An unavailable row does nothing.
menu_outcome menu_command(menu_item item, wxWindow* parent);

// "View default domain parameters": the seven lines of the message.
wxString default_domain_text(const ellipdomain& domain);
// "Check default domain safety": domain_test, then mov_test, with the
// messages; 1 when both passed.
int check_domain_safety(const ellipdomain& domain);
// "About": the toolkit's build text, then the about text.
wxString about_text();
