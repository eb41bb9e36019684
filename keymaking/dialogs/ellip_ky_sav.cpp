/*
 * Shows the current private key and lets the user make, load, import, edit, store and export it. A
 * typical action calls start, copies the fields into a key_form, lets a plain function work on the
 * form together with work_domain and cur_privkey, and writes the form back, which also wipes its
 * secret. The busy flag is up while an action runs, and an idle limit closes the dialog when
 * nothing happens. After an import, closing by button or close box asks first if the key isn't
 * stored yet.
 */
#include "keymaking/dialogs/ellip_ky_sav.h"

#include "core/ask_user.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"
#include "core/wipe_text.h"
#include "ecc/keys/current_objects.h"
#include "ecc/globals.h"
#include "keymaking/dialogs/PWShow.h"
#include "keymaking/dialogs/domain_selector.h"
#include "keymaking/key_storing.h"
#include "keymaking/secret_export.h"
#include "keystore/dialogs/ellky_load1.h"
#include "keystore/dialogs/key_dialog_seams.h"
#include "keystore/load_by_id.h"
#include "session/globals.h"
#include "session/session_state.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The macro defines one static id per line, each drawn from the toolkit when the program starts. A
// new control needs a line here as well as its declaration in the class.
#define QV_ID(name) const wxWindowID ellip_ky_sav::name = wxWindow::NewControlId();
QV_ID(ID_BUTTON1)
QV_ID(ID_STATICTEXT1)
QV_ID(ID_STATICTEXT11)
QV_ID(ID_STATICTEXT10)
QV_ID(ID_STATICTEXT2)
QV_ID(ID_TEXTCTRL1)
QV_ID(ID_STATICTEXT3)
QV_ID(ID_TEXTCTRL2)
QV_ID(ID_STATICTEXT4)
QV_ID(ID_TEXTCTRL3)
QV_ID(ID_STATICTEXT9)
QV_ID(ID_TEXTCTRL7)
QV_ID(ID_STATICTEXT5)
QV_ID(ID_TEXTCTRL4)
QV_ID(ID_BUTTON9)
QV_ID(ID_BUTTON6)
QV_ID(ID_BUTTON4)
QV_ID(ID_STATICTEXT6)
QV_ID(ID_STATICTEXT7)
QV_ID(ID_TEXTCTRL5)
QV_ID(ID_STATICTEXT8)
QV_ID(ID_TEXTCTRL6)
QV_ID(ID_BUTTON5)
QV_ID(ID_CHECKBOX1)
QV_ID(ID_BUTTON2)
QV_ID(ID_CHECKBOX2)
QV_ID(ID_BUTTON3)
QV_ID(ID_BUTTON8)
QV_ID(ID_BUTTON10)
QV_ID(ID_BUTTON7)
#undef QV_ID

int ellip_ky_sav::idle_ms = 6000;

namespace {

wxButton* button(wxWindow* parent, wxWindowID id, const char* name, const char* label)
{
    auto* b = new wxButton(parent, id, translated(label), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                           name);
    b->SetFont(dialog_font(9));
    b->SetBackgroundColour(wxColour(250, 214, 214));
    return b;
}

wxStaticText* label(wxWindow* parent, wxWindowID id, const char* name, const char* text)
{
    auto* l = new wxStaticText(parent, id, translated(text), wxDefaultPosition, wxDefaultSize, 0, name);
    l->SetFont(dialog_font(9));
    return l;
}

// Fields start with a dash until write_form fills them. A height of -1 leaves the height to the
// toolkit.
wxTextCtrl* field(wxWindow* parent, wxWindowID id, const char* name, long style, wxSize size = wxSize(360, -1))
{
    auto* t = new wxTextCtrl(parent, id, translated("-"), wxDefaultPosition, size, style, wxDefaultValidator, name);
    t->SetFont(dialog_font(9));
    return t;
}

// Used for values that must be one line: anything after a line break is left out.
wxString first_line(const wxTextCtrl* t)
{
    return t->GetNumberOfLines() > 1 ? t->GetLineText(0) : t->GetValue();
}

} // namespace

// The base is built empty and the window made by Create only after the session check. If that
// fails, no controls exist, which is why the destructor tests secret_field_.
ellip_ky_sav::ellip_ky_sav(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
{
    busy = true;
    // Both conditions must hold: the session is armed and the program isn't being quit.
    armed_ = armed_by([] { return ensure_armed() && !quit_requested; }, 0);
    if (!armed_)
        return;
    Create(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE, "ellip_ky_sav");
    SetBackgroundColour(wxColour(253, 231, 231));
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    auto* cancel_button = button(this, ID_BUTTON1, "ID_BUTTON1", "Cancel/Exit");
    grid->Add(cancel_button, 0, wxALL, 5);
    auto* heading = label(this, ID_STATICTEXT1, "ID_STATICTEXT1", "Make/Load/Save private elliptic key");
    heading->SetFont(dialog_font(12));
    grid->Add(heading, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    grid->Add(label(this, ID_STATICTEXT11, "ID_STATICTEXT11", "Add your \nacronym to ID"), 0, wxALL, 5);
    auto* warning = label(this, ID_STATICTEXT10, "ID_STATICTEXT10",
                          "This dialog demands privacy! Do not show it to the world!\nClosing after 3 minutes of "
                          "inactivity for security reasons!");
    warning->SetForegroundColour(wxColour(170, 20, 20));
    grid->Add(warning, 0, wxALL, 5);
    grid->Add(label(this, ID_STATICTEXT2, "ID_STATICTEXT2", "Key_ID"), 0, wxALL, 5);
    id_field_ = field(this, ID_TEXTCTRL1, "ID_TEXTCTRL1", 0);
    grid->Add(id_field_, 0, wxALL | wxEXPAND, 5);
    grid->Add(label(this, ID_STATICTEXT3, "ID_STATICTEXT3", "Full Name"), 0, wxALL, 5);
    name_field_ = field(this, ID_TEXTCTRL2, "ID_TEXTCTRL2", 0);
    grid->Add(name_field_, 0, wxALL | wxEXPAND, 5);
    grid->Add(label(this, ID_STATICTEXT4, "ID_STATICTEXT4", "Key Domain: "), 0, wxALL, 5);
    domain_field_ = field(this, ID_TEXTCTRL3, "ID_TEXTCTRL3", 0);
    // Disabled fields are for display only, but read_form still reads them back with the others.
    domain_field_->Disable();
    grid->Add(domain_field_, 0, wxALL | wxEXPAND, 5);
    grid->Add(label(this, ID_STATICTEXT9, "ID_STATICTEXT9", "Default Domain:"), 0, wxALL, 5);
    default_field_ = field(this, ID_TEXTCTRL7, "ID_TEXTCTRL7", 0);
    default_field_->Disable();
    grid->Add(default_field_, 0, wxALL | wxEXPAND, 5);
    grid->Add(label(this, ID_STATICTEXT5, "ID_STATICTEXT5", "Secret Key(hex): "), 0, wxALL, 5);
    // wxTE_PROCESS_ENTER is needed for the Enter key to send the event bound to refresh_A below;
    // the password style masks the characters.
    secret_field_ = field(this, ID_TEXTCTRL4, "ID_TEXTCTRL4", wxTE_PASSWORD | wxTE_PROCESS_ENTER);
    secret_field_->SetBackgroundColour(wxColour(246, 190, 190));
    grid->Add(secret_field_, 0, wxALL | wxEXPAND, 5);
    auto* show_button = button(this, ID_BUTTON9, "ID_BUTTON9", "show priv key \nfor 30 sec");
    grid->Add(show_button, 0, wxALL, 5);
    auto* load_button = button(this, ID_BUTTON6, "ID_BUTTON6", "Load stored Key");
    grid->Add(load_button, 0, wxALL, 5);
    auto* refresh_button = button(this, ID_BUTTON4, "ID_BUTTON4", "Refresh_A");
    grid->Add(refresh_button, 0, wxALL, 5);
    grid->Add(label(this, ID_STATICTEXT6, "ID_STATICTEXT6", "Public Key(not stored in private set):"), 0, wxALL, 5);
    grid->Add(label(this, ID_STATICTEXT7, "ID_STATICTEXT7", "A_X:"), 0, wxALL, 5);
    ax_field_ = field(this, ID_TEXTCTRL5, "ID_TEXTCTRL5", wxTE_MULTILINE, wxSize(360, 44));
    ax_field_->Disable();
    grid->Add(ax_field_, 0, wxALL | wxEXPAND, 5);
    grid->Add(label(this, ID_STATICTEXT8, "ID_STATICTEXT8", "A_Y:"), 0, wxALL, 5);
    ay_field_ = field(this, ID_TEXTCTRL6, "ID_TEXTCTRL6", wxTE_MULTILINE, wxSize(360, 44));
    ay_field_->Disable();
    grid->Add(ay_field_, 0, wxALL | wxEXPAND, 5);
    auto* make_button = button(this, ID_BUTTON5, "ID_BUTTON5", "Make New Key");
    grid->Add(make_button, 0, wxALL, 5);
    other_domains_ = new wxCheckBox(this, ID_CHECKBOX1, translated("allow other domains for new key"),
                                    wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    other_domains_->SetValue(false);
    grid->Add(other_domains_, 0, wxALL, 5);
    auto* store_button = button(this, ID_BUTTON2, "ID_BUTTON2", "Store \ninternally");
    grid->Add(store_button, 0, wxALL, 5);
    store_public_ = new wxCheckBox(this, ID_CHECKBOX2, translated("Store Public part also"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX2");
    // Read by both the store action and the public entry action, so the one box governs the two.
    store_public_->SetValue(true);
    grid->Add(store_public_, 0, wxALL, 5);
    auto* export_pub_button = button(this, ID_BUTTON3, "ID_BUTTON3", "Export \nPublic Part");
    grid->Add(export_pub_button, 0, wxALL, 5);
    auto* import_button = button(this, ID_BUTTON8, "ID_BUTTON8", "Import Secret Key from File");
    grid->Add(import_button, 0, wxALL, 5);
    auto* pub_entry_button = button(this, ID_BUTTON10, "ID_BUTTON10", "produce internal\nPublic Key entry");
    grid->Add(pub_entry_button, 0, wxALL, 5);
    auto* export_button = button(this, ID_BUTTON7, "ID_BUTTON7", "Export Secret Key to File");
    grid->Add(export_button, 0, wxALL, 5);
    finish_layout(grid);
    // Escape does nothing; leaving by the close box goes through close_box and its question.
    SetEscapeId(wxID_NONE);

    // 30 ticks of 6000 ms make 180 seconds, the 3 minutes named in the warning above. Change the
    // numbers and the text together.
    start_idle_limit(idle_ms, 30, [] { disarm(); });
    cancel_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::cancel, this);
    secret_field_->Bind(wxEVT_TEXT_ENTER, &ellip_ky_sav::refresh_A, this);
    show_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::show_privkey, this);
    load_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::load_stored, this);
    refresh_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::refresh_A, this);
    make_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::make_new_key, this);
    store_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::store_internally, this);
    export_pub_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::export_pub, this);
    import_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::import_secret, this);
    pub_entry_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::make_pub_entry, this);
    export_button->Bind(wxEVT_BUTTON, &ellip_ky_sav::export_secret, this);
    Bind(wxEVT_CLOSE_WINDOW, &ellip_ky_sav::close_box, this);

    // This dialog's own copy, handed to export_secret later.
    export_stretch = export_stretch_rounds;
    idle_ticks = 0;
    key_form form;
    show_key(form, cur_privkey);
    // Sets work_domain to the key's domain or a default, so it must run before show_public_point,
    // which needs that domain.
    domain_index = key_domain_or_default(cur_privkey.domname, work_domain);
    show_public_point(form, cur_privkey, work_domain);
    form.default_domain = cur_domain.name;
    write_form(form);
    // If the user cancels, only the choice is dropped: key_tray_dir stays as it was and the dialog
    // opens anyway. A chosen folder gets a closing separator, so that file names can be appended
    // to it directly.
    if (!wxDirExists(key_tray_dir)) {
        const wxString chosen = ask_folder(this, translated("key_tray folder not found, select alternative!"),
                                           wxEmptyString);
        if (chosen.empty())
            throwmsg(translated("Aborting"), 1);
        else
            key_tray_dir = chosen + wxFileName::GetPathSeparator();
    }
    // Held since the first line, so the folder question above counts as part of the set-up.
    busy = false;
}

ellip_ky_sav::~ellip_ky_sav()
{
    // The limit is stopped before the fields go, so it can't fire on a half-destroyed window. The
    // secret is then overwritten with as many dashes, through ChangeValue, which sends no event.
    stop_idle_limit();
    if (secret_field_)
        secret_field_->ChangeValue(wxString('-', secret_field_->GetValue().length()));
}

// The returned form holds a plain copy of the secret. Each handler that calls this passes the form
// to write_form afterwards, and a new one must do so too, since that is where the copy is wiped.
key_form ellip_ky_sav::read_form() const
{
    key_form form;
    form.id = first_line(id_field_);
    form.name = first_line(name_field_);
    form.domain = first_line(domain_field_);
    form.secret = secret_field_->GetValue();
    form.ax = ax_field_->GetValue();
    form.ay = ay_field_->GetValue();
    form.default_domain = default_field_->GetValue();
    // No field shows the extension, so it travels through this member and survives a round trip
    // through the form.
    form.extension = extension_;
    return form;
}

// The form can't be reused after this call, because its secret has been wiped; that is also why it
// isn't const.
void ellip_ky_sav::write_form(key_form& form)
{
    auto put = [](wxTextCtrl* t, const wxString& v) {
        // Unchanged fields are left alone, which avoids needless text events and keeps the cursor
        // where it is.
        if (t->GetValue() != v)
            t->SetValue(v);
    };
    put(id_field_, form.id);
    put(name_field_, form.name);
    put(domain_field_, form.domain);
    put(secret_field_, form.secret);
    put(ax_field_, form.ax);
    put(ay_field_, form.ay);
    put(default_field_, form.default_domain);
    extension_ = form.extension;
    wipe_form_secret(form);
}

// On false the dialog has already been told to end and busy is down, so the handler must return at
// once. On true the handler has to lower busy itself on every way out.
bool ellip_ky_sav::start()
{
    idle_ticks = 0;
    busy = true;
    if (!ensure_armed() || quit_requested) {
        busy = false;
        end_with(0);
        return false;
    }
    return true;
}

// Resets the idle count as well, so a long action doesn't use up the user's time. Handlers that
// only lower busy keep the count running from start.
void ellip_ky_sav::finish()
{
    idle_ticks = 0;
    busy = false;
}

bool ellip_ky_sav::may_close()
{
    // Storing a key doesn't clear imported_; the lookup by id is what notices that it has been
    // stored. It runs only after an import.
    if (!imported_ || private_id_stored(cur_privkey.id) == 1)
        return true;
    // Closing drops the key: "No", the default, keeps the dialog open.
    return ask_yes_no(this,
                      translated("The imported key is not stored internally yet\nand is lost when this dialog "
                                 "closes.\nClose anyway?"),
                      true);
}

void ellip_ky_sav::cancel(wxCommandEvent&)
{
    if (may_close())
        end_with(0);
}

void ellip_ky_sav::close_box(wxCloseEvent& event)
{
    // A close that can't be vetoed, such as a forced one, skips the question because a refusal
    // would have no effect.
    if (event.CanVeto() && !may_close()) {
        event.Veto();
        return;
    }
    stop_idle_limit();
    // Lets the toolkit's own handling end the dialog.
    event.Skip();
}


void ellip_ky_sav::refresh_A(wxCommandEvent&)
{
    if (!start())
        return;
    key_form form = read_form();
    // The :: picks the plain function over this member. A failed refresh still writes the form
    // back, but doesn't renew the idle count a second time.
    if (::refresh_A(form, work_domain, cur_privkey))
        finish();
    else
        busy = false;
    write_form(form);
}

void ellip_ky_sav::make_new_key(wxCommandEvent&)
{
    if (!start())
        return;
    // The default domain applies unless the box is ticked and the selector yields another.
    work_domain.assign(cur_domain);
    if (other_domains_->GetValue()) {
        DomainSelector selector(this);
        const int chosen = selector.ShowModal();
        // chosen may be a row index, -1 for no domain or -2 for a changed list; the raw value goes
        // on, and domain_for_new_key has to deal with all three.
        domain_for_new_key(chosen, work_domain, domain_index);
    }
    key_form form = read_form();
    ::make_new_key(form, work_domain, cur_privkey);
    imported_ = false; // the user's own choice replaced the imported key
    write_form(form);
    busy = false;
}

void ellip_ky_sav::load_stored(wxCommandEvent&)
{
    if (!start())
        return;
    // Copied before the picker opens, because the picker works on cur_privkey itself and returns
    // nothing used here. A changed id shows that another key was loaded.
    const wxString shown_id = cur_privkey.id;
    {
        ellky_load1 picker(this);
        picker.ShowModal();
    }
    if (cur_privkey.id != shown_id)
        imported_ = false; // a stored key took the imported one's place
    key_form form = read_form();
    show_key(form, cur_privkey);
    // The loaded key may belong to another domain, so work_domain is set again before refresh_A
    // computes with it.
    domain_index = key_domain_or_default(cur_privkey.domname, work_domain);
    ::refresh_A(form, work_domain, cur_privkey);
    write_form(form);
    finish();
}

void ellip_ky_sav::show_privkey(wxCommandEvent&)
{
    if (!start())
        return;
    wxString text = secret_field_->GetValue();
    int result = 0;
    {
        // The inner block destroys the view, and with it the secret in its field, before the
        // edited text is used.
        PWShow view(text, this);
        result = view.ShowModal();
    }
    // Only 1 means that the text was accepted. A cancel, a time-out or the close box gives another
    // value, and the key stays untouched.
    if (result == 1) {
        key_form form = read_form();
        // read_form has just copied the old secret from the field; it is wiped before the edited
        // one replaces it.
        wipe_form_secret(form);
        form.secret = text;
        ::refresh_A(form, work_domain, cur_privkey);
        write_form(form);
    }
    // Runs on both paths, because text held the secret even if nothing was changed.
    wipe_text(text);
    busy = false;
}

void ellip_ky_sav::store_internally(wxCommandEvent&)
{
    if (!start())
        return;
    // The form carries what is in the fields now, so unsaved edits to the id or name take part in
    // the storing.
    key_form form = read_form();
    ::store_internally(form, work_domain, cur_privkey, store_public_->GetValue(), this);
    write_form(form);
    finish();
}

void ellip_ky_sav::make_pub_entry(wxCommandEvent&)
{
    if (!start())
        return;
    key_form form = read_form();
    ::make_pub_entry(form, work_domain, cur_privkey, store_public_->GetValue(), this);
    write_form(form);
    finish();
}

void ellip_ky_sav::export_pub(wxCommandEvent&)
{
    if (!start())
        return;
    // Needs neither the store box nor a parent window, unlike the two actions above.
    key_form form = read_form();
    ::export_pub(form, work_domain, cur_privkey);
    write_form(form);
    finish();
}

void ellip_ky_sav::export_secret(wxCommandEvent&)
{
    if (!start())
        return;
    key_form form = read_form();
    ::export_secret(form, work_domain, cur_privkey, export_stretch, this);
    write_form(form);
    finish();
}

void ellip_ky_sav::import_secret(wxCommandEvent&)
{
    if (!start())
        return;
    // The file is chosen first, so a cancel returns before a passphrase or a copy of the secret
    // exists.
    const wxString path = choose_private_import_file();
    if (path.empty()) { // a cancel says nothing
        busy = false;
        return;
    }
    wxString password;
    ask_passphrase(this, translated("Give private key export passwd!"), password, translated("Passphrase Dialog"));
    key_form form = read_form();
    const wxString shown_id = cur_privkey.id;
    // The id comparison catches a call that replaced the current key but returned something other
    // than 1; such a key could be lost on closing just the same.
    if (::import_secret(form, work_domain, cur_privkey, path, password) == 1 || cur_privkey.id != shown_id)
        imported_ = true;
    wipe_text(password);
    write_form(form);
    busy = false;
}

int open_key_maker(wxWindow* parent)
{
    // The dialog's destructor blanks the secret field on return, after the result has been taken.
    ellip_ky_sav dlg(parent, -1, wxDefaultPosition, wxDefaultSize);
    return dlg.ShowModal();
}
