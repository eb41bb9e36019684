/*
 * Sends the cap question and the message boxes through one shared, replaceable set of hooks, with
 * a fixed answer when a hook is empty.
 */
#include "pkcipher/pk_questions.h"

#include "core/messages.h"

pk_hooks& pk_seams()
{
    // Built on first use, so it is ready even for code that runs during static initialisation.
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

void pk_message_box(const wxString& caption, const wxString& text)
{
    if (pk_seams().message_box)
        pk_seams().message_box(caption, text);
    else
        captioned_box(caption, text);
}
