#include "foundation/zk/common/zk_dialog_placement.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

ZKDialogPlacement::ZKDialogPlacement()
{
    wxEvtHandler::AddFilter(this);
}

ZKDialogPlacement::~ZKDialogPlacement()
{
    wxEvtHandler::RemoveFilter(this);
}

int ZKDialogPlacement::FilterEvent(wxEvent &event)
{
    if (event.GetEventType() != wxEVT_SHOW || !static_cast<wxShowEvent &>(event).IsShown())
        return Event_Skip;
    auto *dialog = dynamic_cast<wxDialog *>(event.GetEventObject());
    if (dialog == nullptr)
        return Event_Skip;
    wxWeakRef<wxDialog> shown(dialog);
    dialog->CallAfter([shown] {
        if (shown)
            shown->CentreOnParent();
    });
    return Event_Skip;
}
