// Program entry: the toolkit's application object and a bare main window.
#include "core/dialogs/core_dialogs.h"
#include "core/gui_mode.h"
#include "core/process_start.h"
#include "core/translate.h"
#include "gnupg/dialogs/gnupg_dialogs.h"

#include <clocale>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/statbmp.h>

class harbinwellFrame : public wxFrame {
public:
    harbinwellFrame() : wxFrame(nullptr, wxID_ANY, translated("Quorvant"), wxDefaultPosition, wxSize(640, 480))
    {
        SetName("harbinwellFrame");
        SetClientSize(532, 323); // the picture below is a few pixels larger and fills it
        // Both pictures come from the working directory (make run starts the program in images/);
        // a missing one is reported by the toolkit and leaves the icon or the picture empty.
        const wxImage icon_image("./quorvant_icon.png", wxBITMAP_TYPE_ANY);
        if (icon_image.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(icon_image));
            SetIcon(icon);
        }
        const wxImage picture("./elliptic_m5_p4_360e_a.png", wxBITMAP_TYPE_ANY);
        wxBitmap shown;
        if (picture.IsOk())
            shown = wxBitmap(picture.Scale(536, 328, wxIMAGE_QUALITY_NORMAL));
        new wxStaticBitmap(this, wxWindow::NewControlId(), shown, wxPoint(0, 0), wxSize(536, 328), wxBORDER_SIMPLE,
                           "ID_STATICBITMAP2");
        gui_mode = 1;
    }
};

class harbinwellApp : public wxApp {
public:
    // Made by the toolkit's main before anything else runs.
    harbinwellApp() { ignore_file_size_signal(); }

    bool OnInit() override
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        wxInitAllImageHandlers();
        install_core_dialogs();
        install_gnupg_dialogs();
        auto* frame = new harbinwellFrame();
        frame->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(harbinwellApp);
