#pragma once
// PNG pictures of windows as test artefacts (build folder tests/artefacts/).
//
// The picture is read from the window's own drawing surface through GDK, not
// from the screen: under Xvfb there is no compositor, and a screen grab shows
// whatever was drawn there last (a closed dialog, the black root) rather than
// a window that is not on top or not yet mapped where the toolkit says. The
// GDK functions are looked up at run time: the toolkit has them loaded, and
// the tests need no GTK headers to build.
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace screenshot_detail {

// The window's pixels from its GDK window, or an invalid image.
inline wxImage from_gdk_window(wxWindow* window, int width, int height)
{
    using widget_window_fn = void* (*)(void*);
    using pixbuf_fn = void* (*)(void*, int, int, int, int);
    using int_fn = int (*)(void*);
    using pixels_fn = unsigned char* (*)(void*);
    using unref_fn = void (*)(void*);
    static const auto widget_window = reinterpret_cast<widget_window_fn>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    static const auto from_window = reinterpret_cast<pixbuf_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_from_window"));
    static const auto channels = reinterpret_cast<int_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_n_channels"));
    static const auto rowstride = reinterpret_cast<int_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_rowstride"));
    static const auto pixels = reinterpret_cast<pixels_fn>(dlsym(RTLD_DEFAULT, "gdk_pixbuf_get_pixels"));
    static const auto unref = reinterpret_cast<unref_fn>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    if (!widget_window || !from_window || !channels || !rowstride || !pixels || !unref || !window->GetHandle())
        return wxImage();
    void* gdk_window = widget_window(window->GetHandle());
    void* pixbuf = gdk_window ? from_window(gdk_window, 0, 0, width, height) : nullptr;
    if (!pixbuf)
        return wxImage();
    const int n = channels(pixbuf);
    const int stride = rowstride(pixbuf);
    const unsigned char* data = pixels(pixbuf);
    wxImage picture(width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = data + size_t(y) * size_t(stride) + size_t(x) * size_t(n);
            picture.SetRGB(x, y, p[0], p[1], p[2]);
        }
    unref(pixbuf);
    return picture;
}

inline wxImage from_screen(const wxRect& r)
{
    wxBitmap picture(r.width, r.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC into(picture);
        into.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
    }
    return picture.ConvertToImage();
}

} // namespace screenshot_detail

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
    wxImage picture = screenshot_detail::from_gdk_window(window, r.width, r.height);
    if (!picture.IsOk())
        picture = screenshot_detail::from_screen(r);
    const std::string folder = std::string(QUORVANT_ARTEFACTS);
    mkdir(folder.c_str(), 0755);
    return picture.SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG);
}
