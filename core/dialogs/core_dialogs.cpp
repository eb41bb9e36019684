#include "core/dialogs/core_dialogs.h"
#include "core/dialogs/thrower.h"
#include "core/dialogs/wx_asker.h"
#include "core/message_gravity.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/translate.h"

#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/progdlg.h>
#include <wx/toplevel.h>

namespace {

int show_news(const wxString& text)
{
    wxGenericMessageDialog box(message_parent(), text, translated("News:"),
                        wxOK | wxCENTRE | wxSTAY_ON_TOP);
    box.ShowModal();
    return 1;
}

int show_thrown(const wxString& text, int seconds)
{
    thrower dlg(message_parent(), text, shown_seconds(text, seconds));
    return dlg.ShowModal();
}

int show_captioned(const wxString& caption, const wxString& text)
{
    wxGenericMessageDialog box(message_parent(), text, caption, wxOK | wxCENTRE);
    box.ShowModal();
    return 1;
}

const message_sink dialog_sink = {show_news, show_thrown, show_captioned};

class wx_progress : public progress_view {
public:
    wx_progress(const wxString& title, const wxString& message, int maximum)
        : dlg_(title, message, maximum, nullptr, wxPD_APP_MODAL | wxPD_AUTO_HIDE)
    {
    }
    void update(int value, const wxString& message) override { dlg_.Update(value, message); }

private:
    wxProgressDialog dlg_;
};

std::unique_ptr<progress_view> make_progress(const wxString& title, const wxString& message,
                                             int maximum)
{
    return std::make_unique<wx_progress>(title, message, maximum);
}

} // namespace

wxWindow* message_parent()
{
    for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
        // Looked at as a window only: no cast of a dialog that may be half
        // built or half taken down.
        wxWindow* progress = *it;
        if (progress->IsKindOf(wxCLASSINFO(wxGenericProgressDialog)) && progress->IsShown() &&
            !progress->IsBeingDeleted()) {
            // The toolkit marks progress dialogs as no parent for others
            // and then makes the message transient for the main window,
            // under the bar. A message is the one window it must parent.
            progress->SetExtraStyle(progress->GetExtraStyle() & ~wxWS_EX_TRANSIENT);
            return progress;
        }
    }
    return nullptr;
}

void install_core_dialogs()
{
    set_message_sink(&dialog_sink);
    set_progress_factory(make_progress);
    install_user_asker(&core_wx_asker());
}
