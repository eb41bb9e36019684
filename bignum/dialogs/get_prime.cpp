/*
 * Builds a small form that turns a typed bit length into a probable prime shown in hexadecimal.
 * The constructor creates both text fields and keeps pointers to them; on_make later reads one and
 * fills the other. The search is called straight from the button handler. Closing needs no handler
 * here, because the second button carries wxID_CANCEL.
 */
#include "bignum/dialogs/get_prime.h"
#include "bignum/prime_search.h"
#include "core/dialogs/dialog_base.h"
#include "core/messages.h"
#include "core/translate.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

get_prime::get_prime(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : quorvant_dialog(parent, id, translated("Make Prime"), pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* content = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, translated("Bit length:")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, dialog_border);
    bits_field = new wxTextCtrl(this, wxID_ANY, "256");
    bits_field->SetName("bits");
    row->Add(bits_field, 1, wxEXPAND);
    content->Add(row, 0, wxEXPAND | wxBOTTOM, dialog_border);

    result_field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(520, 160),
                                  wxTE_MULTILINE | wxTE_READONLY | wxTE_CHARWRAP);
    result_field->SetName("result");
    content->Add(result_field, 1, wxEXPAND | wxBOTTOM, dialog_border);

    auto* make = new wxButton(this, wxID_ANY, translated("Make Prime"));
    make->SetName("make");
    make->SetDefault();
    auto* close = new wxButton(this, wxID_CANCEL, translated("Close"));
    close->SetName("close");
    content->Add(ok_cancel_row(make, close), 0, wxALIGN_RIGHT);

    make->Bind(wxEVT_BUTTON, &get_prime::on_make, this);
    finish_layout(content);
}

void get_prime::on_make(wxCommandEvent&)
{
    long bits = 0;
    // ToLong refuses an empty field, letters and trailing text, so these get the same message as a
    // number out of range. The range is checked on the long, before the cast to int.
    if (!bits_field->GetValue().Trim().Trim(false).ToLong(&bits) || bits < prime_search_min_bits ||
        bits > prime_search_max_bits) {
        newsbox(translated("bit length must be a number from 8 to 4096"));
        return;
    }
    wxBusyCursor busy;
    longnumber prime(8);
    // On failure the earlier result stays in the field. The busy cursor ends with the scope on
    // both paths.
    if (!make_probable_prime(int(bits), prime))
        return;
    wxString hex;
    prime.to_hex(hex, 0);
    result_field->SetValue(hex);
}
