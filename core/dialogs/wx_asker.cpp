/*
 * Answers the program's questions by running modal dialogs and turning their results into the
 * caller's types. The methods that open a window ask windows_allowed first and otherwise return a
 * refusal: an empty result, false or closed. The object holds no state of its own, so one shared
 * instance serves all callers.
 */
#include "core/dialogs/wx_asker.h"

#include "core/dialogs/ask_dialog.h"
#include "core/dialogs/ask_input.h"
#include "core/dialogs/core_dialogs.h"
#include "core/globals.h"
#include "core/gui_mode.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/textdlg.h>

bool wx_asker::windows_allowed()
{
    return gui_mode && on_gui_thread();
}

std::vector<wxString> wx_asker::choose_files(wxWindow* parent, const file_question& q)
{
    std::vector<wxString> out;
    if (!windows_allowed())
        return out;
    // Several names can only be chosen for opening; when q.save is set, q.multiple is ignored and
    // one name is asked for below.
    if (q.multiple && !q.save) {
        wxFileDialog dialog(parent, q.message, q.folder, q.default_name, q.wildcard,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE, wxDefaultPosition,
                            wxDefaultSize, "filedlg");
        dialog.ShowModal();
        wxArrayString paths;
        dialog.GetPaths(paths);
        for (const wxString& p : paths)
            out.push_back(p);
        return out;
    }
    long style = wxFD_OPEN;
    if (q.save)
        style = q.confirm_overwrite ? long(wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : long(wxFD_SAVE);
    const wxString name =
        wxFileSelector(q.message, q.folder, q.default_name, q.default_ext, q.wildcard, style, parent);
    // The selector gives an empty name when the user cancels, so the list stays empty then.
    if (!name.empty())
        out.push_back(name);
    return out;
}

wxString wx_asker::choose_folder(wxWindow* parent, const wxString& message, const wxString& start)
{
    if (!windows_allowed())
        return wxString();
    return wxDirSelector(message, start, wxDD_DEFAULT_STYLE, wxDefaultPosition, parent);
}

yes_no_answer wx_asker::yes_no(wxWindow* parent, const wxString& question, bool default_no)
{
    // Nobody can be asked: a risk is never taken by default.
    if (!windows_allowed())
        return yes_no_answer::closed;
    // The caller's parent wins; message_parent is the fallback when none was given.
    AskDialog dlg(parent ? parent : message_parent(), question, default_no);
    const int result = dlg.ShowModal();
    // Only 1 and 0 come from the buttons; other results, such as wxID_CANCEL from the close box,
    // count as closed.
    return result == 1 ? yes_no_answer::yes : result == 0 ? yes_no_answer::no : yes_no_answer::closed;
}

bool wx_asker::line_of_text(wxWindow* parent, const wxString& prompt, wxString& answer)
{
    if (!windows_allowed()) {
        // Cleared so that a caller who overlooks the false does not go on with old text.
        answer.clear();
        return false;
    }
    // The field starts with what answer holds, and the dialog writes the result back through the
    // pointer.
    AskInput input(parent, prompt, &answer);
    return input.ShowModal() == 1;
}

bool wx_asker::passphrase(wxWindow* parent, const wxString& prompt, const wxString& caption,
                          wxString& answer)
{
    if (!windows_allowed()) {
        answer.clear();
        return false;
    }
    // Without a caption the program's own input is used, with hidden typing and its 90-second
    // limit; with one, the toolkit's password box, which gets no time limit here.
    if (caption.empty()) {
        AskInput input(parent, prompt, &answer, wxID_ANY, wxDefaultPosition, wxDefaultSize, true);
        return input.ShowModal() == 1;
    }
    wxPasswordEntryDialog dlg(parent, prompt, caption, wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    const bool ok = dlg.ShowModal() == wxID_OK;
    answer = ok ? dlg.GetValue() : wxString();
    // The box keeps its own copy in the field: overwrite it.
    dlg.SetValue(wxString('x', answer.length()));
    return ok;
}

int wx_asker::pick_key(wxWindow*, key_side, ell_pubkey*)
{
    // Opens no window and leaves the target untouched.
    return 0;
}

wx_asker& core_wx_asker()
{
    static wx_asker asker;
    return asker;
}
