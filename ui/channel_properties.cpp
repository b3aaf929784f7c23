/*
 * Loads the channel into a local record, runs the dialog on it, and on OK stores only the dialog's
 * change set. A missing channel, Cancel or a ZdbException returns a result with both flags false.
 */
#include "ui/channel_properties.h"

#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "ui/channel_prop_dialog.h"
#include "ui/zdb_exception_dialog.h"

ChannelPropertiesResult ShowChannelProperties(Zdb &db, channel_id_t cid, wxWindow *owner,
                                              const std::function<int(CChannelPropDialog &)> &run)
{
    ChannelPropertiesResult result;
    try {
        ZdbChannel channel;
        // A channel that cannot be read returns without showing anything.
        if (!db.get_channel(cid, channel))
            return result;
        CChannelPropDialog dialog(&channel, owner);
        if ((run ? run(dialog) : dialog.ShowModal()) != wxID_OK)
            return result;
        // Only the changed columns: a refresh stored while the dialog was open keeps its own.
        db.update_properties(cid, dialog.GetEdit());
        result.confirmed = true;
        result.titleChanged = dialog.IsTitleChanged();
    } catch (const ZdbException &e) {
        LogFile::instance()->logError("ShowChannelProperties(): %s", e.what());
        showZdbException(owner, e);
    }
    return result;
}
