#pragma once
// The progress sink of long work on the user-interface thread (loading and converting an older library).
// The window that shows it belongs to the user interface; the model knows only this interface.

class IProgDlg {
public:
    virtual ~IProgDlg() = default;

    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The number of steps the work will take.
    virtual void SetRange(unsigned total) = 0;
    virtual void SetPos(unsigned position) = 0;
    // One step further.
    virtual void Step() = 0;
    // 0 "Loading library...", 1 "Upgrading data...", any other kind "Please wait...".
    virtual void SetText(int kind) = 0;
};

// Shows the sink for its lifetime, so that it is hidden again when the work throws.
class ProgressShown {
public:
    explicit ProgressShown(IProgDlg &progress) : progress_(progress) { progress_.Show(); }
    ~ProgressShown() { progress_.Hide(); }
    ProgressShown(const ProgressShown &) = delete;
    ProgressShown &operator=(const ProgressShown &) = delete;

private:
    IProgDlg &progress_;
};
