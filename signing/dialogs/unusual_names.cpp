/*
 * Decides whether a picked signature or timestamp name stands or gives way to the file it was made
 * for.
 */
#include "signing/dialogs/unusual_names.h"

#include "core/ask_user.h"
#include "core/files/regular_files.h"
#include "core/translate.h"

bool settle_unusual_name(wxWindow* parent, const wxString& question, wxString& name)
{
    const wxString tail = name.Right(5);
    if (tail != translated(".ecsg") && tail != translated(".ects"))
        return true;
    const yes_no_answer answer = ask_yes_no_or_closed(parent, question);
    if (answer == yes_no_answer::yes)
        return true;
    // Both endings are five characters long, so "a.txt.ecsg" becomes "a.txt".
    const wxString shorter = name.Left(name.length() - 5);
    if (answer != yes_no_answer::no || !regular_file_exists(shorter))
        return false;
    name = shorter;
    return true;
}
