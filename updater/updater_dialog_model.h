#pragma once
// What the updater's dialog and its progress window show, worked out from the session: the dialog
// mirrors this after every tick and every progress report, so its rules are tested without a window.
#include "updater/update_session.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace updater {

// The icon of a row: offered, installed, or not installed once the run has ended.
enum class RowIcon { Pending = 0, Updated = 1, Failed = 2 };

// One update in the list. Every text is valid UTF-8.
struct UpdateRow {
    std::string section;
    std::string title;
    std::string version;
    std::string size;
    std::string description;
    RowIcon icon = RowIcon::Pending;
    bool operator==(const UpdateRow &) const = default;
};

// The session's figures the dialog shows; taken from a session, or written by hand in tests.
struct SessionFigures {
    UpdaterState state = UpdaterState::StartCheck;
    UpdateOutcome outcome = UpdateOutcome::Pending;
    std::string message;
    std::size_t updates = 0;
    unsigned checkPercent = 0;
    bool installStarted = false; // the user chose Install (the install phases exist)
    PhaseKind phase = PhaseDownload;
    unsigned installPercent = 0;
    bool stopRequested = false; // the user pressed Stop, Quit or Cancel (the dialog keeps this)

    static SessionFigures of(const UpdateSession &session, bool stopRequested);
};

struct UpdaterDialogView {
    bool dialogShown = false; // the dialog stays hidden while the check runs
    std::string title;        // the bold line
    std::string detail;       // the line under it
    std::string installText;
    bool installShown = true;
    bool installEnabled = false;
    std::string cancelText;
    bool cancelEnabled = true;
    bool cancelIsDefault = false; // Enter presses Close at the end (Install is the default before)
    bool descriptionShown = true; // the description box: a row's description, or at the end the reason
    std::string reason;           // why the run failed, shown in the description box at the end
    bool progressShown = false;   // the install progress bar and its phase line
    unsigned percent = 0;
    std::string phase;
    bool progressWindowShown = false; // the small window shown while checking
    std::string progressWindowText;
    unsigned checkPercent = 0;
    bool progressWindowCancelEnabled = true;
    bool finished = false; // the timer stops; the dialog waits for Close

    bool operator==(const UpdaterDialogView &) const = default;
};

UpdaterDialogView dialogView(const SessionFigures &figures);

// The rows of the list in the list's order; once the run has ended, each shows whether it was installed.
std::vector<UpdateRow> updateRows(const PackageList &packages, UpdaterState state, bool installStarted);

// A check that ended without offering anything ends the program; this is the message box shown first
// (none when the user quit). Its text is the headline, then the reason when there is one.
struct CheckEndMessage {
    std::string text;
    bool error = true; // an error box; "nothing newer" is information
};
std::optional<CheckEndMessage> checkEndMessage(const SessionFigures &figures);

// The run has ended before the user chose Install: the dialog closes (after checkEndMessage).
bool closesAfterCheck(const SessionFigures &figures);

} // namespace updater
