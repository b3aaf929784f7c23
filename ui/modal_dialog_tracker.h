#pragma once
// Keeps count of the modal dialogs on the stack: every ShowModal of the process (the program's own
// dialogs, message boxes, file and folder choosers) passes through it. While one runs, its caller is
// below it on the stack and will return into the windows it uses, so the main window must not go; a
// close first asks each to end (closeAll), and from then on no modal dialog opens at all.
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/weakref.h>

#include <functional>
#include <vector>

// A modal dialog that runs work of its own (a folder import): asked to stop, it ends the work after its
// current step and then closes itself.
class CStoppableWork {
public:
    virtual ~CStoppableWork() = default;
    virtual void RequestStop() = 0;
};

class CModalDialogTracker : public wxModalDialogHook {
public:
    // Registers itself; unregistered by the base's destructor.
    CModalDialogTracker();

    bool any();
    // Called each time a modal dialog opens while none was open (before it shows): the windows under it
    // take no more actions until allClosed.
    void setFirstOpened(std::function<void()> firstOpened) { firstOpened_ = std::move(firstOpened); }
    // Called each time the last open modal dialog has ended (from inside its end: defer real work).
    void setAllClosed(std::function<void()> allClosed) { allClosed_ = std::move(allClosed); }
    // Asks every open modal dialog to end, the innermost first: work of its own is told to stop, any
    // other is cancelled. ShowModal of any dialog opened from now on answers wxID_CANCEL at once.
    void closeAll();

protected:
    int Enter(wxDialog *dialog) override;
    void Exit(wxDialog *dialog) override;

private:
    // Forgets the dialogs that are gone: one whose Exit never came (another hook answered it at once).
    void prune();

    std::vector<wxWeakRef<wxDialog>> open_;
    bool refusing_ = false;
    std::function<void()> firstOpened_;
    std::function<void()> allClosed_;
};
