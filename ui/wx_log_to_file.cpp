/*
 * Sends wx log records, wx assertion failures and GLib-family messages into the diagnostic log;
 * each handler drops its message when no log instance exists.
 */
#include "ui/wx_log_to_file.h"

#include "foundation/log_file.h"

#include <wx/log.h>

#include <glib.h>

namespace zandrel {

namespace {

class DiagnosticLogTarget : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString &message) override
    {
        LogFile *log = LogFile::instance();
        if (log == nullptr)
            return;
        // wxLogLevel counts up from fatal, so fatal, error and warning records are written as
        // errors, and the rest as plain lines.
        if (level <= wxLOG_Warning)
            log->logError("wx: %s", message.utf8_string());
        else
            log->log("wx: %s", message.utf8_string());
    }
};

void logAssertion(const wxString &file, int line, const wxString &function, const wxString &condition,
                  const wxString &message)
{
    if (LogFile *log = LogFile::instance())
        log->logError("wx assertion %s:%d %s: %s %s", file.utf8_string(), line, function.utf8_string(),
                      condition.utf8_string(), message.utf8_string());
}

void logToolkitMessage(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer)
{
    LogFile *log = LogFile::instance();
    if (log == nullptr)
        return;
    // Critical is tested first because the flags are a bit mask; whatever the kind, the line is
    // written as an error.
    const char *kind = (level & G_LOG_LEVEL_CRITICAL) != 0  ? "critical"
                       : (level & G_LOG_LEVEL_WARNING) != 0 ? "warning"
                                                            : "message";
    log->logError("%s %s: %s", domain != nullptr ? domain : "GLib", kind, message != nullptr ? message : "");
}

} // namespace

void routeToolkitMessagesToDiagnosticLog()
{
    constexpr auto levels =
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE);
    // g_log_set_handler matches one domain exactly, so each listed domain needs its own
    // registration.
    for (const char *domain : {"Gtk", "Gdk", "GLib", "GLib-GObject", "GLib-GIO", "Pango", "GdkPixbuf"})
        g_log_set_handler(domain, levels, logToolkitMessage, nullptr);
}

void routeWxLogToDiagnosticLog()
{
    // SetActiveTarget hands back the previous target, which is deleted here.
    delete wxLog::SetActiveTarget(new DiagnosticLogTarget());
    wxSetAssertHandler(logAssertion);
}

} // namespace zandrel
