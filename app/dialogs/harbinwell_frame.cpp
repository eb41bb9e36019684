#include "app/dialogs/harbinwell_frame.h"

#include "app/dialogs/frame_menus.h"
#include "app/dialogs/startup_session.h"
#include "app/settings_file.h"
#include "app/startup_steps.h"
#include "core/dialogs/dialog_base.h"
#include "bignum/longnumber.h"
#include "core/globals.h"
#include "core/translate.h"
#include "ecc/keys/current_objects.h"
#include "keystore/globals.h"
#include "session/globals.h"
#include "session/login.h"
#include "session/recode_secret_files.h"
#include "session/remembered_keys.h"
#include "session/session_state.h"

#include <cstdio>
#include <sys/mman.h>
#include <wx/bitmap.h>
#include <wx/filefn.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

namespace {

startup_session_link session_link;
frame_menu_hooks menu_hooks;

wxWindowID next_id()
{
    return wxWindow::NewControlId();
}

// A missing or unreadable picture is noted on standard error, not in a box:
// the start-up goes on without it.
wxImage load_picture(const char* path)
{
    if (!wxFileExists(path)) {
        std::fprintf(stderr, "picture not found: %s\n", path);
        return wxImage();
    }
    wxLogNull quiet;
    wxImage image(path, wxBITMAP_TYPE_ANY);
    if (!image.IsOk())
        std::fprintf(stderr, "picture not readable: %s\n", path);
    return image;
}

} // namespace

void set_startup_session_link(startup_session_link link)
{
    session_link = std::move(link);
}

const startup_session_link& installed_startup_session_link()
{
    return session_link;
}

void set_frame_menu_hooks(const frame_menu_hooks& hooks)
{
    menu_hooks = hooks;
}

// Drawn one after another, in this order, before main.
// (A braced list is evaluated left to right.)
const wxWindowID harbinwellFrame::id_picture = next_id();
const wxWindowID harbinwellFrame::menu_ids[harbinwellFrame::menu_id_count] = {
    next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id(), next_id()};
const wxWindowID harbinwellFrame::id_status_bar = next_id();

harbinwellFrame::harbinwellFrame(wxWindow* parent, wxWindowID id)
    : wxFrame(parent, id, translated("Crypto_tolvas_Full"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "id")
{
    SetClientSize(532, 323);
    SetBackgroundColour(wxColour(209, 187, 245, 255));
    SetFont(dialog_font(9));
    const wxImage icon_image = load_picture("./quorvant_icon.png");
    if (icon_image.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(icon_image));
        SetIcon(icon);
    }
    const wxImage picture = load_picture("./elliptic_m5_p4_360e_a.png");
    wxBitmap shown;
    if (picture.IsOk())
        shown = wxBitmap(picture.Scale(536, 328, wxIMAGE_QUALITY_NORMAL));
    picture_ = new wxStaticBitmap(this, id_picture, shown, wxPoint(0, 0), wxSize(536, 328), wxBORDER_SIMPLE,
                                  "ID_STATICBITMAP2");
    if (menu_hooks.build_menu_bar)
        menu_hooks.build_menu_bar(*this);
    status_bar_ = new wxStatusBar(this, id_status_bar, 0, "ID_STATUSBAR1");
    const int widths[1] = {-1};
    const int styles[1] = {wxSB_NORMAL};
    status_bar_->SetFieldsCount(1, widths);
    status_bar_->SetStatusStyles(1, styles);
    SetStatusBar(status_bar_);
    // Again now that menu and status bar take their share of the frame:
    // otherwise they cover the picture's top and bottom.
    SetClientSize(532, 323);
    if (menu_hooks.bind_handlers)
        menu_hooks.bind_handlers(*this);
    gui_mode = 1;
    if (wxFileExists("quorvant_icon.xpm")) {
        wxLogNull quiet;
        const wxIcon xpm("quorvant_icon.xpm", wxBITMAP_TYPE_XPM);
        if (xpm.IsOk())
            SetIcon(xpm);
        else
            std::fprintf(stderr, "picture not readable: quorvant_icon.xpm\n");
    }
    if (menu_hooks.disable_gnupg_items)
        menu_hooks.disable_gnupg_items(*this);

    // Every way the window is closed (the menu, its close box, a refused
    // re-login) ends the program the same way: the settings are written
    // once the start-up had read them.
    Bind(wxEVT_CLOSE_WINDOW, &harbinwellFrame::OnClose, this);
    started_ = start_up();
    if (!started_)
        Close();
}

void harbinwellFrame::OnClose(wxCloseEvent& event)
{
    if (started_ && !settings_written_) {
        settings_written_ = true;
        write_settings(secrets_file(settings_file_name));
    }
    event.Skip(); // the toolkit's own handling deletes the window
}

bool harbinwellFrame::start_up()
{
    if (!find_folders())
        return false;
    // One running instance per secrets folder, held until the program ends.
    if (!claim_secrets_folder())
        return false;
    // A recoding cut short by a crash is finished (or undone) by the login,
    // once a key can tell whether this program wrote its records.

    set_placeholder_and_curves(scratch_longnumber, session_key);

    const bool login_road = has_passphrase_check_file();
    if (!prime_pool_before_login(login_road))
        return false;

    const int result = session_link.run_dialog ? session_link.run_dialog(this, !login_road) : 0;
    if (!session_link.run_dialog)
        std::fprintf(stderr, "no login dialog installed\n");
    // The key's buffer is locked already (locked memory); this only makes sure.
    mlock(session_key.digits, session_key.setsize(1));
    if (result != 1)
        return false;

    // The pool file of the session before is under the key this login
    // checked (the legacy key on the legacy road).
    longnumber& verified = last_verified_login_key();
    const bool settled =
        settle_pool_after_login(login_road, verified.setsize(1) ? verified : session_key, session_key);
    verified.clear();
    if (!settled)
        return false;
    // A session thrown away for inactivity leaves its pool behind first: a
    // refused re-login then ends the program without the key to save it.
    set_before_disarm([] { save_pool_at_shutdown(logged_in == 1, session_key); });

    read_settings_if_present();
    setup_maintainer_key();
    load_domain_list(session_key, !login_road);
    // Every dialog opens on the remembered keys (their domains are known now).
    load_remembered_keys();
    return true;
}

harbinwellFrame::~harbinwellFrame()
{
    set_before_disarm(nullptr);
    save_pool_at_shutdown(logged_in == 1, session_key);
}

void harbinwellFrame::OnQuit(wxCommandEvent&)
{
    Close(); // the close handler writes "settings.txt"
}
