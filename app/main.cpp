// Program entry: the toolkit's application object and a bare main window.
#include "core/dialogs/core_dialogs.h"
#include "core/gui_mode.h"
#include "core/translate.h"
#include "gnupg/dialogs/gnupg_dialogs.h"

#include <clocale>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>

class harbinwellFrame : public wxFrame {
public:
    harbinwellFrame() : wxFrame(nullptr, wxID_ANY, translated("Quorvant"), wxDefaultPosition, wxSize(640, 480))
    {
        SetName("harbinwellFrame");
        gui_mode = 1;
    }
};

class harbinwellApp : public wxApp {
public:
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
