#pragma once
// A progress dialog for long operations (application-modal, hides itself at
// its maximum). It shows nothing when gui_mode is clear, off the GUI thread,
// or when no dialog layer is installed; update() is then a no-op.
#include <memory>
#include <wx/string.h>

class progress_view {
public:
    virtual ~progress_view() = default;
    virtual void update(int value, const wxString& message) = 0;
};

using progress_factory = std::unique_ptr<progress_view> (*)(const wxString& title,
                                                            const wxString& message, int maximum);
void set_progress_factory(progress_factory factory);

class progress_box {
public:
    progress_box(const wxString& title, const wxString& message, int maximum = 100);
    ~progress_box();
    progress_box(const progress_box&) = delete;
    progress_box& operator=(const progress_box&) = delete;

    void update(int value);
    void update(int value, const wxString& message);
    bool shown() const { return view_ != nullptr; }

private:
    std::unique_ptr<progress_view> view_;
    int maximum_;
};
