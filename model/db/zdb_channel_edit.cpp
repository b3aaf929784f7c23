/*
 * Copies each set field of an edit into a channel record; unset fields keep the record's values.
 */
#include "model/db/zdb_channel_edit.h"

#include "model/db/zdb_channel.h"

void ZdbChannelEdit::apply_to(ZdbChannel &channel) const
{
    // Read before the rename clears protection, so an edit without name_prot restores the record's
    // own flag.
    const bool prot = name_prot.value_or(channel.get_name_prot());
    if (name) {
        // set_name keeps a protected name; the user's own rename passes.
        channel.set_name_prot(false);
        channel.set_name(*name);
    }
    channel.set_name_prot(prot);
    if (url)
        channel.set_url(*url);
    if (ignore_interval)
        channel.set_ignore_interval(*ignore_interval);
    if (keep)
        channel.set_keep(*keep);
    if (data)
        channel.set_data(*data);
}
