#include "ui/guarded_call.h"

#include "foundation/log_file.h"
#include "model/db/zdb_exception.h"
#include "ui/frame_dialogs.h"
#include "ui/res/string_table.h"

#include <wx/icon.h>
#include <wx/msgdlg.h>

#include <new>

bool guardedCall(wxWindow *owner, const FrameDialogs &dialogs, const char *where,
                 const std::function<void()> &work)
{
    LogFile *log = LogFile::instance();
    try {
        work();
        return true;
    } catch (const ZdbException &error) {
        if (log != nullptr)
            log->logError("%s: database error %d: %s", where, error.get_code(), error.what());
        if (dialogs.showDatabaseError)
            dialogs.showDatabaseError(owner, error);
    } catch (const std::bad_alloc &) {
        if (log != nullptr)
            log->logError("%s: out of memory", where);
        showProgramMessage(owner, loadString(kStrOutOfMemory), loadString(kStrAppTitle), wxOK | wxICON_ERROR);
    } catch (const std::exception &error) {
        if (log != nullptr)
            log->logError("%s: exception: %s", where, error.what());
        showProgramMessage(owner, error.what(), loadString(kStrAppTitle), wxOK | wxICON_ERROR);
    } catch (...) {
        if (log != nullptr)
            log->logError("%s: unknown exception", where);
        showProgramMessage(owner, loadString(kStrAppTitle), loadString(kStrAppTitle), wxOK | wxICON_ERROR);
    }
    return false;
}
