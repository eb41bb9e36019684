#include "app/dialogs/session_link.h"

#include "app/dialogs/startup_session.h"
#include "app/startup_steps.h"
#include "core/translate.h"

#include <wx/dirdlg.h>

void install_startup_dialogs()
{
    set_key_tray_chooser([] {
        return wxDirSelector(translated("key_tray folder not found, select alternative!"), wxEmptyString,
                             wxDD_DEFAULT_STYLE, wxDefaultPosition, nullptr);
    });
}
