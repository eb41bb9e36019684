#include "signing/dialogs/signing_seams.h"

#include "keystore/dialogs/LoadEllKey.h"
#include "keystore/dialogs/ellky_load1.h"

#include <wx/filedlg.h>

namespace {
signing_file_chooser file_chooser;
private_key_picker private_picker;
public_key_picker public_picker;
} // namespace

void set_signing_file_chooser(signing_file_chooser chooser)
{
    file_chooser = std::move(chooser);
}

std::vector<wxString> choose_signing_files(wxWindow* parent, const wxString& message,
                                           const wxString& folder, const wxString& wildcard,
                                           bool multiple)
{
    if (file_chooser)
        return file_chooser(parent, message, folder, wildcard, multiple);
    std::vector<wxString> out;
    if (multiple) {
        wxFileDialog dialog(parent, message, folder, wxEmptyString, wildcard,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE,
                            wxDefaultPosition, wxDefaultSize, "filedlg");
        dialog.ShowModal();
        wxArrayString paths;
        dialog.GetPaths(paths);
        for (const wxString& p : paths)
            out.push_back(p);
    } else {
        const wxString name = wxFileSelector(message, folder, wxEmptyString, wxEmptyString,
                                             wildcard, 0, nullptr);
        if (!name.empty())
            out.push_back(name);
    }
    return out;
}

void set_private_key_picker(private_key_picker picker)
{
    private_picker = std::move(picker);
}

void set_public_key_picker(public_key_picker picker)
{
    public_picker = std::move(picker);
}

int pick_private_key(wxWindow* parent)
{
    if (private_picker)
        return private_picker(parent);
    ellky_load1 picker(parent);
    return picker.ShowModal();
}

int pick_public_key(wxWindow* parent, ell_pubkey* target)
{
    if (public_picker)
        return public_picker(parent, target);
    LoadEllKey picker(parent, target);
    return picker.ShowModal();
}

int& signing_idle_period()
{
    static int period = 6000;
    return period;
}

int& timestamp_idle_period()
{
    static int period = 30000;
    return period;
}
