#pragma once
#include "model/db/zdb_item.h"

namespace zandrel {

// A rewrite applied to an item before it is shown; the stored item is not changed. The headline page
// holds its policies in a list and applies each to every item it renders.
class IItemProcPolicy {
public:
    virtual ~IItemProcPolicy() = default;
    virtual void process(ZdbItem &item) = 0;
};

// Makes the relative href and src values of the item's subtitle absolute against the site root of the
// item's own address, and removes those whose scheme is not allowed (fixRelativeLinks).
class IPPFixRelLinks : public IItemProcPolicy {
public:
    IPPFixRelLinks() = default;
    void process(ZdbItem &item) override;
};

} // namespace zandrel
