/*
 * Turns an update session into what the updater's windows show. SessionFigures::of copies the
 * session's state, outcome, message, update count and both trackers' progress into a plain value,
 * together with the dialog's own stop flag. dialogView maps those figures to a complete view in
 * one of three cases: before Install, during the install states, and after the install has ended.
 * updateRows builds the list rows, while closesAfterCheck and checkEndMessage decide whether a
 * check that offered nothing ends the program, and which box it shows first.
 */
#include "updater/updater_dialog_model.h"

#include "updater/description_text.h"
#include "updater/updater_strings.h"
#include "updater/updater_texts.h"

namespace updater {
namespace {

// Relies on the enum order: every state from Download through SaveList counts as part of the
// install run.
bool isInstallState(UpdaterState state)
{
    return state >= UpdaterState::Download && state <= UpdaterState::SaveList;
}

} // namespace

SessionFigures SessionFigures::of(const UpdateSession &session, bool stopRequested)
{
    SessionFigures figures;
    figures.state = session.state();
    figures.outcome = session.outcome();
    figures.message = session.message();
    figures.updates = session.packages().updateCount();
    figures.checkPercent = session.checkTracker().percent();
    // Install counts as started as soon as the install tracker holds any phase.
    figures.installStarted = session.installTracker().phaseCount() > 0;
    figures.phase = session.installTracker().currentKind();
    figures.installPercent = session.installTracker().percent();
    figures.stopRequested = stopRequested;
    return figures;
}

UpdaterDialogView dialogView(const SessionFigures &figures)
{
    UpdaterDialogView view;
    view.installText = installButtonText(figures.updates);
    view.cancelText = loadString(kStrQuit);
    view.checkPercent = figures.checkPercent;
    view.progressWindowText = loadString(kStrCheckingDots);
    view.progressWindowCancelEnabled = !figures.stopRequested;

    if (!figures.installStarted) {
        // Before Install, the dialog appears only while it waits for the user. During the check
        // and after it, only the small progress window shows, and it is hidden once the state
        // reaches Finished.
        if (figures.state == UpdaterState::AwaitUser) {
            view.dialogShown = true;
            view.title = loadString(kStrUpdatesAvailable);
            view.detail = loadString(kStrNotReady);
            // With no updates the button shows the "No items" text and stays disabled.
            view.installEnabled = figures.updates > 0;
        } else {
            view.title = loadString(kStrChecking);
            view.detail = loadString(kStrPleaseWait);
            view.progressWindowShown = figures.state != UpdaterState::Finished;
            view.finished = figures.state == UpdaterState::Finished;
        }
        return view;
    }

    // From here Install has been chosen, so the Install button and the description box stay hidden
    // for the rest of the run.
    view.dialogShown = true;
    view.installShown = false;
    view.installEnabled = false;
    view.descriptionShown = false;
    if (isInstallState(figures.state)) {
        view.title = loadString(kStrUpdatesAvailable);
        view.detail = loadString(kStrNotReady);
        view.progressShown = true;
        view.percent = figures.installPercent;
        view.phase = phaseText(figures.phase, figures.installPercent);
        view.cancelText = loadString(kStrStop);
        // Once the run rolls back or cleans up, it finishes that before anything else.
        view.cancelEnabled = figures.state <= UpdaterState::Install && !figures.stopRequested;
        return view;
    }
    // Finished: the result, why it went wrong when it did (in the box that held the descriptions, where
    // a long reason can scroll), and only the Close button.
    view.title = resultTitle(figures.outcome);
    view.reason = descriptionText(figures.message);
    view.descriptionShown = !view.reason.empty();
    view.cancelText = loadString(kStrClose);
    view.cancelIsDefault = true;
    view.finished = true;
    return view;
}

std::vector<UpdateRow> updateRows(const PackageList &packages, UpdaterState state, bool installStarted)
{
    // A check that finished without an install keeps every icon Pending.
    const bool ended = installStarted && state == UpdaterState::Finished;
    std::vector<UpdateRow> rows;
    for (const auto &[section, package] : packages.updates()) {
        UpdateRow row;
        row.section = descriptionText(section);
        // A package without a title is listed under its section name.
        row.title = descriptionText(package.title.empty() ? section : package.title);
        row.version = formatVersion(package.version);
        row.size = formatSize(package.totalSize());
        row.description = descriptionText(package.description);
        row.icon = !ended ? RowIcon::Pending : package.updated ? RowIcon::Updated : RowIcon::Failed;
        rows.push_back(std::move(row));
    }
    return rows;
}

bool closesAfterCheck(const SessionFigures &figures)
{
    return figures.state == UpdaterState::Finished && !figures.installStarted;
}

std::optional<CheckEndMessage> checkEndMessage(const SessionFigures &figures)
{
    // There is no box while the dialog stays open, nor when the user quit.
    if (!closesAfterCheck(figures) || figures.outcome == UpdateOutcome::Cancelled)
        return std::nullopt;
    CheckEndMessage box;
    box.text = resultTitle(figures.outcome);
    box.error = figures.outcome != UpdateOutcome::NoUpdates;
    std::string reason = descriptionText(figures.message);
    // The session may already open its message with the headline.
    if (!box.text.empty() && reason.starts_with(box.text)) {
        // For example, the headline "No updates found." and the message "No updates
        // found.\n\nServer busy" leave the reason "Server busy". A message that is only the
        // headline leaves no reason.
        const auto rest = reason.find_first_not_of(" \n", box.text.size());
        reason = rest == std::string::npos ? std::string() : reason.substr(rest);
    }
    if (!reason.empty())
        box.text += box.text.empty() ? reason : "\n\n" + reason;
    return box;
}

} // namespace updater
