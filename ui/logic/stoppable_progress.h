#pragma once
// The progress of long work on the user-interface thread (the conversion of an older library) that a
// close may stop: each progress call passes to the real progress window, then throws WorkStopped once a
// stop was asked, so that the work unwinds (its transaction rolls back) at its next step.
#include "model/i_prog_dlg.h"

#include <functional>
#include <stdexcept>

class WorkStopped : public std::runtime_error {
public:
    WorkStopped() : std::runtime_error("Stopped by the close of the program") {}
};

class StoppableProgress : public IProgDlg {
public:
    StoppableProgress(IProgDlg &shown, std::function<bool()> stopRequested)
        : shown_(shown), stopRequested_(std::move(stopRequested))
    {
    }

    void Show() override { shown_.Show(); }
    void Hide() override { shown_.Hide(); }
    void SetRange(unsigned total) override;
    void SetPos(unsigned position) override;
    void Step() override;
    void SetText(int kind) override;

private:
    void checkStop() const;

    IProgDlg &shown_;
    std::function<bool()> stopRequested_;
};
