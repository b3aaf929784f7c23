// The main window: the schedule. Start Schedule starts the scheduler on the preferences' schedule; its
// fire asks for a refresh of the schedule's folder or of the next channel of a continuous schedule, its
// tick gives the seconds shown in the status bar. A periodic or continuous schedule counts down again once
// the refresh its fire started is over (the window's refresh-end rule), or at once when the fire could
// start none. Stop ends the scheduler.
#include "ui/main_frame.h"

#include "engine/prefs.h"
#include "engine/scheduler.h"
#include "foundation/log_file.h"
#include "ui/res/string_table.h"

void CMainFrame::OnStartSchedule()
{
    if (!schedule_)
        schedule_ = std::make_unique<ScheduleRunner>(endpoint_.target(), Prefs::instance());
    if (const std::optional<std::string> refusal = schedule_->startRefusal(engine_->database())) {
        if (LogFile *log = LogFile::instance())
            log->log("CMainFrame::OnStartSchedule(): the schedule's folder no longer exists");
        showProgramMessage(this, *refusal, loadString(kStrAppTitle), wxOK | wxICON_EXCLAMATION);
        return;
    }
    if (!schedule_->start(engine_->database()))
        showProgramMessage(this, loadString(kStrScheduleFailed), loadString(kStrAppTitle),
                           wxOK | wxICON_ERROR);
    UpdateTrayIcon();
}

void CMainFrame::onScheduleFire()
{
    if (!schedule_)
        return;
    const ScheduleFire fire = schedule_->fire();
    bool started = false;
    if (refresh_.canStart()) {
        if (fire.action == ScheduleFireAction::RefreshFolder) {
            RefreshFolder(fire.folder);
            started = true;
        } else if (fire.action == ScheduleFireAction::RefreshNextChannel && fire.channel != -1) {
            RefreshChannel(fire.channel);
            started = true;
        }
    }
    // A fire that started nothing (a Stop winding down) must not leave the scheduler paused for ever.
    if (!started && fire.action != ScheduleFireAction::Nothing) {
        if (LogFile *log = LogFile::instance())
            log->log("CMainFrame::OnScheduleFire(): nothing could be started now");
        schedule_->refreshEnded();
    }
}

void CMainFrame::onScheduleTick(std::uint64_t wParam, std::int64_t seconds)
{
    if (wParam != 0 || !schedule_)
        return;
    schedule_->tick(seconds);
    secondsToNextRun_ = seconds;
}

void CMainFrame::stopSchedule()
{
    if (schedule_)
        schedule_->stop();
    secondsToNextRun_ = -1;
}
