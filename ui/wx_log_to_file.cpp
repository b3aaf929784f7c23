#include "ui/wx_log_to_file.h"

#include "foundation/log_file.h"

#include <wx/log.h>

namespace zandrel {

namespace {

class DiagnosticLogTarget : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString &message) override
    {
        LogFile *log = LogFile::instance();
        if (log == nullptr)
            return;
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

} // namespace

void routeWxLogToDiagnosticLog()
{
    delete wxLog::SetActiveTarget(new DiagnosticLogTarget());
    wxSetAssertHandler(logAssertion);
}

} // namespace zandrel
