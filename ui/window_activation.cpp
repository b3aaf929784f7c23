#include "ui/window_activation.h"

#include <dlfcn.h>

#include <wx/toplevel.h>

namespace {

// gtk_window_set_startup_id (GtkWindow *, const gchar *), looked up in the GTK that wx runs on: the
// program builds without GTK's headers.
using SetStartupId = void (*)(void *, const char *);

SetStartupId setStartupIdFunction()
{
    static const SetStartupId function =
        reinterpret_cast<SetStartupId>(::dlsym(RTLD_DEFAULT, "gtk_window_set_startup_id"));
    return function;
}

} // namespace

void presentWindow(wxTopLevelWindow &window, const std::string &activationToken)
{
    if (!window.IsShown())
        window.Show();
    if (window.IsIconized())
        window.Iconize(false);
    if (!activationToken.empty() && window.GetHandle() != nullptr) {
        if (SetStartupId setStartupId = setStartupIdFunction())
            setStartupId(window.GetHandle(), activationToken.c_str());
    }
    window.Raise();
}
