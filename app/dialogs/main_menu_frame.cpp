/*
 * Connects the command table to the main window. build_menu_bar turns the table's rows into menus,
 * bind_handlers ties each item's identifier to a frame method, and most of those methods pass
 * their item to run_row, which runs the command and applies its outcome to the window. An item's
 * value, its table row, its place in handlers and its place in menu_ids are the same number, so a
 * change of order must be made in all of them. install_main_menu has to run before the frame is
 * constructed, since the constructor calls the three hooks set there.
 */
#include "app/dialogs/main_menu_frame.h"

#include "app/dialogs/frame_menus.h"
#include "app/dialogs/harbinwell_frame.h"
#include "app/dialogs/settings_dialog.h"
#include "app/reset_key_files.h"
#include "bignum/dialogs/get_prime.h"
#include "core/translate.h"
#include "ecc/globals.h"
#include "filecipher/dialogs/advancd_symm.h"
#include "gnupg/dialogs/gnupg_select.h"
#include "gnupg/dialogs/gnupg_sign.h"
#include "gnupg/dialogs/gpg_add_pub.h"
#include "gnupg/dialogs/gpg_dec_dialog.h"
#include "gnupg/dialogs/gpg_dialog_support.h"
#include "gnupg/dialogs/gpg_enc_dialog.h"
#include "gnupg/dialogs/gpg_manag_priv.h"
#include "gnupg/dialogs/gpg_verify.h"
#include "hashing/dialogs/makehash.h"
#include "keymaking/dialogs/domain_selector.h"
#include "keymaking/dialogs/ellip_ky_sav.h"
#include "keystore/dialogs/key_dialog_openers.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "pkcipher/dialogs/deciph_dialog.h"
#include "pkcipher/dialogs/enciph_n_authent.h"
#include "pkcipher/dialogs/elliptic_encipher.h"
#include "session/dialogs/Seedial.h"
#include "session/dialogs/changPasphr.h"
#include "session/globals.h"
#include "signing/dialogs/elliptic_verify.h"
#include "signing/dialogs/sign_ellip.h"
#include "signing/dialogs/timestamp_openers.h"
#include "session/session_state.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/menu.h>

namespace {

// Items take the first 29 ids in table order, the three submenus the last three.
constexpr int first_submenu_id = menu_item_count;
// A submenu's position here picks its identifier: with 29 items, "ellip_keys" at position 1 gets
// menu_ids[30]. Each submenu name used in the table must be listed here with the same spelling,
// because build_menu_bar looks it up; a name not found would give position 3 and index 32, one
// past the array.
const char* const submenus[3] = {"crypto_operations", "ellip_keys", "ellip_domain"};

using handler = void (harbinwellFrame::*)(wxCommandEvent&);
// Entry i serves the item whose value is i, as bind_handlers pairs it with menu_ids[i]. Moving an
// entry here alone would make a menu line run another line's command.
const handler handlers[menu_item_count] = {
    &harbinwellFrame::OnQuit,           &harbinwellFrame::OnChangePassphrase,
    &harbinwellFrame::OnSettings,       &harbinwellFrame::OnSeedRng,
    &harbinwellFrame::OnEllipSign,      &harbinwellFrame::OnEllipVerify,
    &harbinwellFrame::OnEllipEncrypt,   &harbinwellFrame::OnEllipDecrypt,
    &harbinwellFrame::OnSignEncrypt,    &harbinwellFrame::OnMakeTimestamp,
    &harbinwellFrame::OnCheckTimestamp, &harbinwellFrame::OnCreatePrivkey,
    &harbinwellFrame::OnEditPubkeyList, &harbinwellFrame::OnEditPrivkeyList,
    &harbinwellFrame::OnLoadSavePublic, &harbinwellFrame::OnDomainDialog,
    &harbinwellFrame::OnCheckDefaultDomain, &harbinwellFrame::OnViewDefaultDomain,
    &harbinwellFrame::OnGpgSelectVersion, &harbinwellFrame::OnGpgManagePubkeys,
    &harbinwellFrame::OnGpgManagePrivkeys, &harbinwellFrame::OnGpgSign,
    &harbinwellFrame::OnGpgVerify,      &harbinwellFrame::OnGpgEncrypt,
    &harbinwellFrame::OnGpgDecrypt,     &harbinwellFrame::OnHardenedEncrypt,
    &harbinwellFrame::OnCreateHash,     &harbinwellFrame::OnMakePrime,
    &harbinwellFrame::OnAbout,
};

// Switching on is conditional: an item is enabled only if menu_item_available agrees as well, so a
// command that cannot be used stays grey. Items that are not found, as when the frame has no menu
// bar, are skipped.
void switch_gnupg_group(harbinwellFrame& frame, bool on)
{
    for (menu_item item : gnupg_group)
        if (wxMenuItem* entry = find_menu_item(frame, item))
            entry->Enable(on && menu_item_available(item));
}

// Walks the table once and starts a new menu or submenu when a row's title differs from the open
// one. Rows of the same menu must therefore stand together: a title that came back later would
// produce a second menu with the same name. Finished submenus are handed to their menu, menus to
// the bar and the bar to the frame, which own them from then on.
void build_menu_bar(harbinwellFrame& frame)
{
    auto* bar = new wxMenuBar();
    wxMenu* menu = nullptr;
    wxMenu* sub = nullptr;
    wxString menu_title, sub_title;
    // Attaches the open submenu to the current menu and does nothing when none is open. It runs
    // before the next plain item is appended, which keeps the submenu at its place in the table's
    // order.
    auto close_sub = [&] {
        if (sub) {
            const int k = int(std::find(std::begin(submenus), std::end(submenus), sub_title) - std::begin(submenus));
            menu->Append(harbinwellFrame::menu_ids[first_submenu_id + k], translated(sub_title), sub,
                         wxEmptyString);
            sub = nullptr;
        }
    };
    // The submenu goes first, while menu still points to the menu it belongs to. On the first row
    // there is no menu yet, so nothing reaches the bar.
    auto close_menu = [&] {
        close_sub();
        if (menu)
            bar->Append(menu, translated(menu_title));
        menu = nullptr;
    };
    for (int i = 0; i < menu_item_count; ++i) {
        const menu_row& row = menu_table(i);
        if (!menu || menu_title != row.menu) {
            close_menu();
            menu = new wxMenu();
            menu_title = row.menu;
        }
        // An empty submenu text also differs from the open title, so a row that returns to the
        // menu's own level closes the submenu here and opens no new one below.
        if (sub && sub_title != row.submenu)
            close_sub();
        if (!sub && *row.submenu) {
            sub = new wxMenu();
            sub_title = row.submenu;
        }
        wxMenu* into = sub ? sub : menu;
        wxMenuItem* item = new wxMenuItem(into, harbinwellFrame::menu_ids[i], translated(row.caption),
                                          translated(row.help), wxITEM_NORMAL);
        into->Append(item);
        // A command whose dialog is not built yet shows, but cannot be used.
        if (!menu_item_available(static_cast<menu_item>(i)))
            item->Enable(false);
    }
    // The loop closes a menu only when the next one begins, so the last menu has to be added here
    // or it would be missing from the bar.
    close_menu();
    frame.SetMenuBar(bar);
}

// Menu commands arrive at the frame that holds the bar, so one binding per identifier on the frame
// is enough. The submenu identifiers at positions 29 to 31 get none, because opening a submenu
// runs no command.
void bind_handlers(harbinwellFrame& frame)
{
    for (int i = 0; i < menu_item_count; ++i)
        frame.Bind(wxEVT_COMMAND_MENU_SELECTED, handlers[i], &frame, harbinwellFrame::menu_ids[i]);
}

// Sets the group's state for the start-up; it is switched on later when a command run through
// run_row reports gnupg_switch::enable.
void disable_gnupg_items(harbinwellFrame& frame)
{
    switch_gnupg_group(frame, false);
}

// The outcome is applied after the command has returned. An outcome that is neither enable nor
// disable leaves the GnuPG group as it was. The close request comes last, so the menu is no longer
// touched once the window has been asked to close.
void run_row(harbinwellFrame& frame, menu_item item)
{
    const menu_outcome out = menu_command(item, &frame);
    if (out.group == gnupg_switch::enable)
        switch_gnupg_group(frame, true);
    else if (out.group == gnupg_switch::disable)
        switch_gnupg_group(frame, false);
    if (out.close_window)
        frame.Close();
}

// The returned function builds the dialog on the stack, runs it modally and passes on the
// ShowModal result. The dialog is gone when it returns, so whatever it should leave behind must be
// stored outside it, as Settings does with its global values.
template <class Dialog>
menu_opener opener()
{
    return [](wxWindow* parent) {
        Dialog dialog(parent, -1, wxDefaultPosition, wxDefaultSize);
        return dialog.ShowModal();
    };
}

// Has no parent window and returns once the box is closed. The answer is dropped, as OK is the one
// button.
void message_box(const wxString& text, const wxString& caption)
{
    wxGenericMessageDialog box(nullptr, text, caption, wxOK | wxCENTRE);
    box.ShowModal();
}

} // namespace

int menu_item_id(menu_item item)
{
    return harbinwellFrame::menu_ids[static_cast<int>(item)];
}

wxMenuItem* find_menu_item(harbinwellFrame& frame, menu_item item)
{
    wxMenuBar* bar = frame.GetMenuBar();
    return bar ? bar->FindItem(menu_item_id(item)) : nullptr;
}

// The first 13 use the template, which needs a dialog that can be constructed from parent,
// identifier, position and size; the other 12 hand over a ready function. Quit, About and the two
// default-domain commands have no opener here, because their frame methods do not go through
// run_row.
void install_menu_openers()
{
    set_menu_opener(menu_item::change_passphrase, opener<changPasphr>());
    set_menu_opener(menu_item::settings, opener<Settings>());
    set_menu_opener(menu_item::seed_rng, opener<Seedial>());
    set_menu_opener(menu_item::gpg_select_version, opener<gnupg_select>());
    set_menu_opener(menu_item::gpg_manage_pubkeys, opener<gpg_add_pub>());
    set_menu_opener(menu_item::gpg_manage_privkeys, opener<gpg_manag_priv>());
    set_menu_opener(menu_item::gpg_sign, opener<gnupg_sign>());
    set_menu_opener(menu_item::gpg_verify, opener<gpg_verify>());
    set_menu_opener(menu_item::gpg_encrypt, opener<gpg_enc_dialog>());
    set_menu_opener(menu_item::gpg_decrypt, opener<gpg_dec_dialog>());
    set_menu_opener(menu_item::hardened_encrypt, opener<advancd_symm>());
    set_menu_opener(menu_item::create_hash, opener<makehash>());
    set_menu_opener(menu_item::make_prime, opener<get_prime>());
    set_menu_opener(menu_item::ellip_sign, open_sign_dialog);
    set_menu_opener(menu_item::ellip_verify, open_verify_dialog);
    set_menu_opener(menu_item::ellip_encrypt, open_elliptic_encipher);
    set_menu_opener(menu_item::ellip_decrypt, open_decipher_dialog);
    set_menu_opener(menu_item::make_timestamp, open_timestamp_dialog);
    set_menu_opener(menu_item::check_timestamp, open_timestamp_check_dialog);
    set_menu_opener(menu_item::edit_pubkey_list, open_edit_pubkey_list);
    set_menu_opener(menu_item::edit_privkey_list, open_edit_privkey_list);
    set_menu_opener(menu_item::load_save_public, open_load_save_public);
    set_menu_opener(menu_item::domain_dialog, open_domain_selector);
    set_menu_opener(menu_item::create_privkey, open_key_maker);
    set_menu_opener(menu_item::sign_encrypt, open_sign_encipher_dialog);
}

void install_main_menu()
{
    frame_menu_hooks hooks;
    hooks.build_menu_bar = build_menu_bar;
    hooks.bind_handlers = bind_handlers;
    hooks.disable_gnupg_items = disable_gnupg_items;
    set_frame_menu_hooks(hooks);
    // ensure_armed is evaluated first, so a quit_requested that gets set during that call still
    // makes the guard refuse.
    set_gpg_session_guard([] { return ensure_armed() && !quit_requested; });
    set_key_dialog_guard({ensure_armed, [] { disarm(); }});
}

// Defines a frame method that ignores its event and runs one item. The macro does not attach it to
// the menu: that depends on the method's position in handlers, which must match the item named
// here.
#define QV_ROW(name, item)                                                                                         \
    void harbinwellFrame::name(wxCommandEvent&) { run_row(*this, menu_item::item); }
QV_ROW(OnChangePassphrase, change_passphrase)
QV_ROW(OnSettings, settings)
QV_ROW(OnSeedRng, seed_rng)
QV_ROW(OnEllipSign, ellip_sign)
QV_ROW(OnEllipVerify, ellip_verify)
QV_ROW(OnEllipEncrypt, ellip_encrypt)
QV_ROW(OnEllipDecrypt, ellip_decrypt)
QV_ROW(OnSignEncrypt, sign_encrypt)
QV_ROW(OnMakeTimestamp, make_timestamp)
QV_ROW(OnCheckTimestamp, check_timestamp)
QV_ROW(OnCreatePrivkey, create_privkey)
QV_ROW(OnEditPubkeyList, edit_pubkey_list)
QV_ROW(OnEditPrivkeyList, edit_privkey_list)
QV_ROW(OnLoadSavePublic, load_save_public)
QV_ROW(OnDomainDialog, domain_dialog)
QV_ROW(OnGpgSelectVersion, gpg_select_version)
QV_ROW(OnGpgManagePubkeys, gpg_manage_pubkeys)
QV_ROW(OnGpgManagePrivkeys, gpg_manage_privkeys)
QV_ROW(OnGpgSign, gpg_sign)
QV_ROW(OnGpgVerify, gpg_verify)
QV_ROW(OnGpgEncrypt, gpg_encrypt)
QV_ROW(OnGpgDecrypt, gpg_decrypt)
QV_ROW(OnHardenedEncrypt, hardened_encrypt)
QV_ROW(OnCreateHash, create_hash)
QV_ROW(OnMakePrime, make_prime)
#undef QV_ROW

void harbinwellFrame::OnViewDefaultDomain(wxCommandEvent&)
{
    message_box(default_domain_text(cur_domain), translated("The current default Domain Parameters are :"));
}

void harbinwellFrame::OnCheckDefaultDomain(wxCommandEvent&)
{
    check_domain_safety(cur_domain);
}

void harbinwellFrame::OnAbout(wxCommandEvent&)
{
    message_box(about_text(), translated("Welcome to..."));
}

void harbinwellFrame::OnResetKeyFiles()
{
    // If the session cannot be armed, the window is asked to close and the key files are left
    // alone.
    if (!ensure_armed()) {
        Close();
        return;
    }
    reset_missing_key_files();
}
