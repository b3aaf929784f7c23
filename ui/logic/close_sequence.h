#pragma once
// How the main window closes without freeing what running work still uses. A close (the close box,
// Exit, the tray's Exit, SIGTERM, SIGINT) first tells all work to stop: modal dialogs are cancelled, a
// folder import or the conversion of an older library ends after its current transaction, the jobs and
// refresh threads are cancelled. The window then stays up, repainting, until a safe point: no modal
// dialog and no message pump of a long operation on the stack (its caller would return into a freed
// window), and every job ended or the short wait for them run out. A second close on the way changes
// nothing.

#include <chrono>

class CloseSequence {
public:
    using Clock = std::chrono::steady_clock;

    explicit CloseSequence(std::chrono::milliseconds workerWait) : workerWait_(workerWait) {}

    // A close was asked for. True the first time: the caller tells the work to stop and starts waiting;
    // false while a close is on its way already.
    bool request(Clock::time_point now);
    bool isClosing() const { return closing_; }

    // Whether the window may go now. workOnStack: a modal dialog or a pump of long work is running below
    // the caller; jobsIdle: no job is queued or running and no refresh thread is left.
    bool mayDestroy(Clock::time_point now, bool workOnStack, bool jobsIdle) const;
    // What is left of the wait for the jobs (0 once it has run out): the longest the last wait for the
    // workers, once the window is gone, may take.
    std::chrono::milliseconds remainingWait(Clock::time_point now) const;

private:
    std::chrono::milliseconds workerWait_;
    bool closing_ = false;
    Clock::time_point deadline_{};
};
