#include "engine/item_proc_policy.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(IPPFixRelLinks, RewritesTheSubtitleOnlyAgainstTheItemsSiteRoot)
{
    ZdbItem item(7, "Title", R"~(<img src="pic.png"> <a href="javascript:x()">y</a> <a href="/x.html">)~",
                 "http://h.example/news/a.html", 1000);
    const ZdbItem before = item;
    std::vector<std::shared_ptr<zandrel::IItemProcPolicy>> policies{
        std::make_shared<zandrel::IPPFixRelLinks>()};
    for (const auto &policy : policies)
        policy->process(item);
    EXPECT_EQ(R"(<img src="http://h.example/pic.png"> <a >y</a> <a href="http://h.example/x.html">)",
              item.get_subtitle());
    // Nothing else changes.
    item.set_subtitle(before.get_subtitle());
    EXPECT_EQ(before, item);
}

TEST(IPPFixRelLinks, ItemWithoutAbsoluteAddressIsUnchanged)
{
    // With an empty address there is no root to resolve against, so the subtitle is left as
    // written.
    ZdbItem item(7, "Title", R"(<img src="pic.png">)", "", 1000);
    zandrel::IPPFixRelLinks().process(item);
    EXPECT_EQ(R"(<img src="pic.png">)", item.get_subtitle());
}
