#pragma once
// A status bar whose changed text is painted with the window's next frame. The toolkit's own bar paints a
// changed pane at once, inside the call that sets it: a window that sets its panes many times a second
// (the queue's count during a refresh of thousands of channels) then spends its time painting the bar
// instead of taking its input and its messages.
#include <wx/statusbr.h>

class ZKStatusBar : public wxStatusBar {
public:
    ZKStatusBar(wxWindow *parent, wxWindowID id, long style, const wxString &name);

protected:
    void DoUpdateStatusText(int number) override;
};
