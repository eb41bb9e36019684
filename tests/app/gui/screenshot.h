#pragma once
// PNG pictures of windows as test artefacts (build folder tests/artefacts/),
// taken from the screen so that the window manager's view is what is kept.
#include <string>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

// pump: let pending events run first (not from inside a handler that must
// not be re-entered).
inline bool save_screenshot(wxWindow* window, const std::string& name, bool pump = true)
{
    if (!window)
        return false;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // Let the window draw itself first.
    for (int i = 0; pump && i < 20; ++i) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        window->Update();
        wxMilliSleep(10);
    }
    const wxRect r = window->GetScreenRect();
    if (r.width <= 0 || r.height <= 0)
        return false;
    wxBitmap picture(r.width, r.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC into(picture);
        into.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    const std::string folder = std::string(QUORVANT_ARTEFACTS);
    mkdir(folder.c_str(), 0755);
    return picture.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}
