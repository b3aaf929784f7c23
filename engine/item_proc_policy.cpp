/*
 * Rewrites the item's subtitle so its relative links resolve against the item's own address.
 */
#include "engine/item_proc_policy.h"

#include "model/relative_links.h"

namespace zandrel {

void IPPFixRelLinks::process(ZdbItem &item)
{
    item.set_subtitle(fixRelativeLinks(item.get_subtitle(), item.get_url()));
}

} // namespace zandrel
