#include "pkcipher/pk_questions.h"

#include "core/messages.h"

pk_hooks& pk_seams()
{
    static pk_hooks hooks;
    return hooks;
}

void reset_pk_seams()
{
    pk_seams() = pk_hooks();
}

int& cap_question_period()
{
    static int ms = 30000;
    return ms;
}

int ask_cap_key(wxWindow* parent, const wxString& prompt, wxString& key_text, bool& legacy)
{
    if (pk_seams().cap_question)
        return pk_seams().cap_question(parent, prompt, key_text, legacy);
    key_text.clear();
    return 0;
}

int ask_pk_input(wxWindow* parent, const wxString& prompt, wxString& answer, bool hide_typed)
{
    if (pk_seams().ask_input)
        return pk_seams().ask_input(parent, prompt, answer, hide_typed);
    answer.clear();
    return 0;
}

int ask_pk_yes_no(wxWindow* parent, const wxString& question)
{
    if (pk_seams().ask_dialog)
        return pk_seams().ask_dialog(parent, question);
    return 0;
}

void pk_message_box(const wxString& caption, const wxString& text)
{
    if (pk_seams().message_box)
        pk_seams().message_box(caption, text);
    else
        captioned_box(caption, text);
}

wxString choose_pk_file(wxWindow* parent, const pk_file_question& q)
{
    if (pk_seams().choose_file)
        return pk_seams().choose_file(parent, q);
    return wxString();
}

int pick_pk_public_key(wxWindow* parent, ell_pubkey& target)
{
    if (pk_seams().pick_public_key)
        return pk_seams().pick_public_key(parent, target);
    return 0;
}

int pick_pk_private_key(wxWindow* parent)
{
    if (pk_seams().pick_private_key)
        return pk_seams().pick_private_key(parent);
    return 0;
}
