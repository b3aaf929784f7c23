/*
 * Keeps exceptions thrown by handler work out of the main loop. guardedCall runs the work, passes
 * a ZdbException to tellDatabaseError, and logs and shows any other exception in a message box.
 * tellDatabaseError asks the DatabaseErrorNotice that all copies of FrameDialogs share whether to
 * log and whether to tell.
 */
#include "ui/guarded_call.h"

#include "foundation/log_file.h"
#include "model/db/zdb_exception.h"
#include "ui/frame_dialogs.h"
#include "ui/res/string_table.h"

#include <wx/icon.h>
#include <wx/msgdlg.h>

#include <new>

void tellDatabaseError(wxWindow *owner, const FrameDialogs &dialogs, const char *where,
                       const ZdbException &error)
{
    // The idle updates meet a broken library again and again: each kind is told once, each place and code
    // logged once.
    DatabaseErrorNotice *notice = dialogs.databaseErrors.get();
    // Without a notice every error is logged; shouldLog is asked only when a log exists.
    if (LogFile *log = LogFile::instance();
        log != nullptr && (notice == nullptr || notice->shouldLog(where, error.get_code())))
        log->logError("%s: database error %d: %s (%s line %d, %s)", where, error.get_code(), error.what(),
                      error.get_file().c_str(), error.get_line(), error.get_function().c_str());
    // No dialog when none is set or this kind was already told; the kind is then not marked told
    // again.
    if (!dialogs.showDatabaseError || (notice != nullptr && !notice->shouldTell(error.get_code())))
        return;
    // Marks the kind told once showDatabaseError returns, and also when it throws.
    struct Told {
        DatabaseErrorNotice *notice;
        ~Told()
        {
            if (notice != nullptr)
                notice->told();
        }
    } told{notice};
    dialogs.showDatabaseError(owner, error);
}

bool guardedCall(wxWindow *owner, const FrameDialogs &dialogs, const char *where,
                 const std::function<void()> &work)
{
    LogFile *log = LogFile::instance();
    try {
        work();
        return true;
    } catch (const ZdbException &error) {
        tellDatabaseError(owner, dialogs, where, error);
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
