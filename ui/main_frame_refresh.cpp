// The main window: the road of a refresh. Every start is counted and ends with one refresh-queued
// message (the Engine's, or the window's own for a channel queued on this thread); the pool's job counts
// and the finished jobs come back as posted messages. A refresh is over when every start has said how
// many channels it queued and the pool is empty; Refresh, the tray and the status bar then come back to
// idle.
#include "ui/main_frame.h"

#include "engine/channel_images_job.h"
#include "engine/channel_update_job.h"
#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "model/db/zdb_exception.h"
#include "ui/guarded_call.h"
#include "ui/headline_list_ctrl.h"
#include "ui/i_channel_list.h"
#include "ui/library_tree.h"
#include "ui/logic/channel_failure.h"
#include "ui/panes.h"
#include "ui/res/string_table.h"

#include <wx/app.h>
#include <wx/statusbr.h>

void CMainFrame::RefreshFolder(folder_id_t folder)
{
    if (!refresh_.canStart())
        return;
    // The queue pane shows the channels asked for until the refresh thread's counts arrive.
    refresh_.started(channelsOf(folder));
    refreshFailure_.reset();
    onRefreshStarted();
    engine_->startRefresh(folder);
}

std::int64_t CMainFrame::channelsOf(folder_id_t folder)
{
    if (folder == -1)
        return channelCount_;
    try {
        return engine_->database().folder_channel_count(folder);
    } catch (const ZdbException &) {
        // Not known: the pane waits for the pool's count.
        return 0;
    }
}

void CMainFrame::RefreshChannel(channel_id_t cid)
{
    if (cid == -1 || !refresh_.canStart())
        return;
    refresh_.started(1);
    refreshFailure_.reset();
    // The Engine announces the channel (onChannelUpdateStarted) before it queues it.
    engine_->queueChannelUpdate(cid);
    // Posted after queueing, so it arrives after the pool's count that includes the job.
    endpoint_.target().post(engineMessage_, Engine::refreshQueued, 1);
}

void CMainFrame::OnControlsUpdate(folder_id_t folder)
{
    if (!refresh_.canStart())
        return;
    refresh_.started();
    refreshFailure_.reset();
    onRefreshStarted();
    try {
        // Posts its refresh-queued message itself once every channel is queued.
        engine_->refreshFolderTree(folder);
    } catch (...) {
        // The folder is gone: nothing was queued and no message comes, so the start ends here.
        if (refresh_.queued())
            refreshEnded();
        throw;
    }
    refreshCurrent_ = 0;
    refreshTotal_ = 0;
    if (closePending_) {
        if (LogFile *log = LogFile::instance())
            log->log("CMainFrame::OnControlsUpdate(): Returned from update, exiting.");
        Close();
    }
}

void CMainFrame::OnStop()
{
    // Stop ends a running schedule too: its scheduler is stopped and waited for.
    stopSchedule();
    refresh_.stopRequested();
    // The refresh threads first, then the pool's jobs: nothing is queued after the cancel. The pool's
    // count of 0 ends the refresh.
    engine_->stop();
    UpdateTrayIcon();
}

void CMainFrame::onEngineMessage(std::uint64_t wParam, std::int64_t lParam)
{
    if (wParam == Engine::refreshStarted) {
        onRefreshStarted();
    } else if (wParam == Engine::channelQueued) {
        onChannelUpdateStarted(lParam);
    } else if (wParam == Engine::refreshFailed) {
        // The refresh thread could not read the channels: the refresh ends with what it queued, and the
        // status bar says why until the next one starts.
        refreshFailure_ = static_cast<int>(lParam);
        if (LogFile *log = LogFile::instance())
            log->logError("The refresh ended early: %s", refreshFailedText(*refreshFailure_).c_str());
    } else if (wParam == Engine::refreshQueued) {
        if (refresh_.queued())
            refreshEnded();
    }
}

void CMainFrame::onThreadPoolMessage(std::int64_t count)
{
    progressBatch_.statusChanged();
    scheduleProgress();
    if (refresh_.jobCount(count))
        refreshEnded();
    else
        UpdateTrayIcon();
}

void CMainFrame::refreshEnded()
{
    // The last rows and counts show with the end, not a moment after it.
    showProgress(true);
    engine_->refreshEnded();
    // The message pane says how many channels failed until the next message replaces it, or "Ready".
    const std::string failed = failedChannelsText(failedInRefresh_);
    SetStatusText(wxString::FromUTF8(failed.empty() ? loadString(kStrReady) : failed), 0);
    failedInRefresh_ = 0;
    onRefreshFinished();
    // A refresh a schedule fired is over: the schedule marks its run and counts down again.
    if (schedule_ && schedule_->refreshEnded())
        UpdateTrayIcon();
}

void CMainFrame::onChannelUpdateResult(zandrel::platform::Message &message)
{
    // The job is the window's whatever it came to; it goes when this handler ends.
    const std::unique_ptr<zandrel::ChannelUpdateJob> job = message.takePayload<zandrel::ChannelUpdateJob>();
    if (!job)
        return;
    // The id it was queued for: a job that failed before it read its channel has no record to ask.
    const channel_id_t cid = job->channelId();
    // A cancelled job stored nothing: it finished with no new items.
    const bool added = job->result() != zandrel::ChannelUpdateJob::cancelled && job->newItemCount() > 0;
    noteUpdateOutcome(*job);
    if (const int code = job->databaseError(); code != 0) {
        // The refresh could not write the library (a full disk): told in plain words, once per kind of
        // error, after this handler (the message waits while a dialog is up).
        tellDatabaseErrorLater("CMainFrame::OnChannelUpdateResult",
                               std::make_shared<ZdbException>(code, job->failureText()));
    }
    if (added) {
        unread_ = true;
        // A refresh adds and removes no channels: their number is counted when those change, not here. The
        // tree takes the counts the job carries, with those of the other jobs that finish meanwhile.
        progressBatch_.countsChanged(cid, job->counts());
        scheduleProgress();
        UpdateTrayIcon();
    }
    onChannelUpdateFinished(cid);
}

void CMainFrame::onWriteFailed(zandrel::platform::Message &message)
{
    using Failure = zandrel::platform::ValuePayload<ZdbException>;
    if (const std::unique_ptr<Failure> failure = message.takePayload<Failure>())
        tellDatabaseErrorLater("CMainFrame::onItemVisited", std::make_shared<ZdbException>(failure->value));
}

void CMainFrame::tellDatabaseErrorLater(const char *where, std::shared_ptr<ZdbException> error)
{
    CallAfter([this, where, error] {
        atSafePoint([this, where, error] { tellDatabaseError(this, options_.dialogs, where, *error); });
    });
}

void CMainFrame::noteUpdateOutcome(const zandrel::ChannelUpdateJob &job)
{
    using zandrel::ChannelUpdateJob;
    const channel_id_t cid = job.channelId();
    const ZdbChannel &channel = job.channel();
    // A cancelled job, or one that found the channel not due, says nothing new of it.
    if (job.result() == ChannelUpdateJob::cancelled)
        return;
    const bool failed = job.result() == ChannelUpdateJob::failed ||
                        (job.attempted() && channel.get_status() == static_cast<int>(ChannelStatus::Failed));
    if (!failed) {
        if (job.attempted())
            failures_.erase(cid);
        return;
    }
    ChannelFailure failure;
    failure.download = job.downloadResult();
    failure.httpStatus = job.httpStatus();
    failure.transferError = job.transferError();
    failure.documentRefused = job.documentRefused();
    failure.runError = job.failureText();
    failure.databaseError = job.databaseError();
    const std::string reason = channelFailureReason(failure);
    failures_[cid] = reason;
    ++failedInRefresh_;
    if (LogFile *log = LogFile::instance())
        log->logError("%s", channelFailureLogLine(channel.get_name(), channel.get_url(), reason).c_str());
}

std::string CMainFrame::failureOf(channel_id_t cid) const
{
    const auto found = failures_.find(cid);
    return found != failures_.end() ? found->second : std::string();
}

void CMainFrame::onChannelImagesResult(zandrel::platform::Message &message)
{
    const std::unique_ptr<zandrel::ChannelImagesJob> job = message.takePayload<zandrel::ChannelImagesJob>();
    if (!job)
        return;
    const channel_id_t cid = job->channelId();
    GetChannelList()->RedrawChannel(cid);
    if (shownChannel() != cid)
        return;
    Zdb &db = engine_->database();
    ZdbChannel channel;
    if (db.get_channel_without_raw(cid, channel))
        headlineView_->ShowChannelInBanner(channel, static_cast<unsigned>(db.items_in_channel(cid)),
                                           failureOf(cid));
}

void CMainFrame::SetChannelUpdating(channel_id_t cid, bool updating)
{
    if (cid == -1)
        return;
    // The row is drawn with those of the other channels that begin or end meanwhile.
    progressBatch_.rowChanged(cid, updating);
    scheduleProgress();
    if (!updating || cid != shownChannel())
        return;
    headlineView_->SetBannerStatus(1);
}

void CMainFrame::RefreshHeadlineView(bool clear)
{
    const bool wasUpdating = headlineUpdating_;
    headlineUpdating_ = true;
    const channel_id_t cid = shownChannel();
    if (clear)
        headlineList_->Clear();
    headlineView_->InvalidateBanner();
    if (cid != -1)
        showChannel(cid);
    headlineUpdating_ = wasUpdating;
}
