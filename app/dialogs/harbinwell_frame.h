#pragma once
// The main window. Its constructor is the program's whole start-up: the
// window, the folders, the placeholder session key, the curves, the pool, the
// login or first run, the settings and the curve-domain list. A fatal step
// closes the window (the ordinary close request) and ends the constructor;
// the program then ends when the toolkit deletes it.
#include <wx/frame.h>

class wxStaticBitmap;
class wxStatusBar;

class harbinwellFrame : public wxFrame {
public:
    harbinwellFrame(wxWindow* parent, wxWindowID id = -1);
    // Saves the pool while a session is logged in.
    ~harbinwellFrame() override;

    // "Logout and Quit": the close request.
    void OnQuit(wxCommandEvent& event);
    // Any close of a started window writes "settings.txt" (once); the
    // destructor then saves the pool.
    void OnClose(wxCloseEvent& event);

    // The main menu's other 28 commands (app/dialogs/main_menu_frame.cpp).
    void OnChangePassphrase(wxCommandEvent& event);
    void OnSettings(wxCommandEvent& event);
    void OnSeedRng(wxCommandEvent& event);
    void OnEllipSign(wxCommandEvent& event);
    void OnEllipVerify(wxCommandEvent& event);
    void OnEllipEncrypt(wxCommandEvent& event);
    void OnEllipDecrypt(wxCommandEvent& event);
    void OnSignEncrypt(wxCommandEvent& event);
    void OnMakeTimestamp(wxCommandEvent& event);
    void OnCheckTimestamp(wxCommandEvent& event);
    void OnCreatePrivkey(wxCommandEvent& event);
    void OnEditPubkeyList(wxCommandEvent& event);
    void OnEditPrivkeyList(wxCommandEvent& event);
    void OnLoadSavePublic(wxCommandEvent& event);
    void OnDomainDialog(wxCommandEvent& event);
    void OnCheckDefaultDomain(wxCommandEvent& event);
    void OnViewDefaultDomain(wxCommandEvent& event);
    void OnGpgSelectVersion(wxCommandEvent& event);
    void OnGpgManagePubkeys(wxCommandEvent& event);
    void OnGpgManagePrivkeys(wxCommandEvent& event);
    void OnGpgSign(wxCommandEvent& event);
    void OnGpgVerify(wxCommandEvent& event);
    void OnGpgEncrypt(wxCommandEvent& event);
    void OnGpgDecrypt(wxCommandEvent& event);
    void OnHardenedEncrypt(wxCommandEvent& event);
    void OnCreateHash(wxCommandEvent& event);
    void OnMakePrime(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    // The guard, then fresh blank lists where locked ones are missing.
    void OnResetKeyFiles();

    // True when the constructor ran to its end (no fatal step).
    bool started() const { return started_; }

    // The window's control identifiers, from the toolkit's generator: the
    // picture, the main menu's 32 items and submenus, the status bar.
    static constexpr int menu_id_count = 32;
    static const wxWindowID id_picture;
    static const wxWindowID menu_ids[menu_id_count];
    static const wxWindowID id_status_bar;

private:
    bool start_up();

    wxStaticBitmap* picture_ = nullptr;
    wxStatusBar* status_bar_ = nullptr;
    bool started_ = false;
    bool settings_written_ = false;
};
