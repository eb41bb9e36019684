#pragma once
// The application object: OnInit registers the picture handlers, creates the
// main window (whose constructor runs the start-up), shows it, makes it the
// top window and returns true, also when the start-up closed it already.
#include <wx/app.h>

class harbinwellApp : public wxApp {
public:
    harbinwellApp();
    ~harbinwellApp() override;
    bool OnInit() override;
};

wxDECLARE_APP(harbinwellApp);
