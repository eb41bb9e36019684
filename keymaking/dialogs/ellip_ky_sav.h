#pragma once
// "Make/Load/Save private elliptic key": makes a key, loads a stored one,
// shows it for 30 seconds, stores it with or without its public part,
// exports its public part (".pell") and the secret key (".ciph"), imports a
// secret key. It works on cur_privkey; each handler's work is a plain
// function of keymaking/key_form.h, key_storing.h and secret_export.h.
// Closes (after disarm) at the 31st idle tick without a handler running.
#include "ecc/domains/ellipdomain.h"
#include "keymaking/key_form.h"

#include "core/dialogs/dialog_base.h"

class wxButton;
class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

class ellip_ky_sav : public quorvant_dialog {
public:
    ellip_ky_sav(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~ellip_ky_sav() override;

    void cancel(wxCommandEvent& event);
    void refresh_A(wxCommandEvent& event);
    void make_new_key(wxCommandEvent& event);
    void load_stored(wxCommandEvent& event);
    void show_privkey(wxCommandEvent& event);
    void store_internally(wxCommandEvent& event);
    void make_pub_entry(wxCommandEvent& event);
    void export_pub(wxCommandEvent& event);
    void import_secret(wxCommandEvent& event);
    void export_secret(wxCommandEvent& event);

    // The idle timer's period in milliseconds (tests shorten it first).
    static int idle_ms;

    int domain_index = -1;
    ellipdomain work_domain;
    int export_stretch = 50;
    const wxString& id_extension() const { return extension_; }

    static const wxWindowID ID_BUTTON1, ID_STATICTEXT1, ID_STATICTEXT11, ID_STATICTEXT10, ID_STATICTEXT2,
        ID_TEXTCTRL1, ID_STATICTEXT3, ID_TEXTCTRL2, ID_STATICTEXT4, ID_TEXTCTRL3, ID_STATICTEXT9, ID_TEXTCTRL7,
        ID_STATICTEXT5, ID_TEXTCTRL4, ID_BUTTON9, ID_BUTTON6, ID_BUTTON4, ID_STATICTEXT6, ID_STATICTEXT7,
        ID_TEXTCTRL5, ID_STATICTEXT8, ID_TEXTCTRL6, ID_BUTTON5, ID_CHECKBOX1, ID_BUTTON2, ID_CHECKBOX2, ID_BUTTON3,
        ID_BUTTON8, ID_BUTTON10, ID_BUTTON7;

private:
    // Handler start: false (the dialog asked to close) when the guard fails.
    bool start();
    void finish();
    // False when an imported key is not stored yet and the user keeps the dialog open.
    bool may_close();
    void close_box(wxCloseEvent& event);
    key_form read_form() const;
    void write_form(key_form& form);

    bool armed_ = false;
    // The key shown came from an import and may not be in the store yet.
    bool imported_ = false;
    wxString extension_;
    wxTextCtrl* id_field_ = nullptr;
    wxTextCtrl* name_field_ = nullptr;
    wxTextCtrl* domain_field_ = nullptr;
    wxTextCtrl* default_field_ = nullptr;
    wxTextCtrl* secret_field_ = nullptr;
    wxTextCtrl* ax_field_ = nullptr;
    wxTextCtrl* ay_field_ = nullptr;
    wxCheckBox* other_domains_ = nullptr;
    wxCheckBox* store_public_ = nullptr;
};

// The main menu's "Create Privkey" opener.
int open_key_maker(wxWindow* parent);
