// Program entry: the toolkit's application object and a bare main window.
#include "core/dialogs/core_dialogs.h"
#include "core/gui_mode.h"
#include "core/process_start.h"
#include "core/translate.h"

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
    // Made by the toolkit's main before anything else runs.
    harbinwellApp() { ignore_file_size_signal(); }

    bool OnInit() override
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        wxInitAllImageHandlers();
        install_core_dialogs();
        auto* frame = new harbinwellFrame();
        frame->Show(true);
        return true;
    }
};

wxIMPLEMENT_APP(harbinwellApp);
