// Each part of the main window and each page of "Add New Channel" has a page of its own in the help
// document.
#include "ui/logic/help_place.h"

#include "foundation/help_topics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(HelpPlace, EachPartOfTheWindowAndEachImportPageOpensAPageOfItsOwn)
{
    std::set<std::string> pages;
    for (HelpPlace place : {HelpPlace::mainWindow, HelpPlace::libraryTree, HelpPlace::channelList,
                            HelpPlace::headlinePage, HelpPlace::channelBanner, HelpPlace::ticker}) {
        const char *page = helpPageOf(place);
        EXPECT_NE(helpTopicForPage(page), nullptr) << page;
        EXPECT_TRUE(pages.insert(page).second) << page;
    }
    for (unsigned page : {0U, 1U, 2U}) {
        EXPECT_NE(helpTopicForPage(importDialogHelpPage(page)), nullptr) << page;
        EXPECT_TRUE(pages.insert(importDialogHelpPage(page)).second) << page;
    }
    EXPECT_STREQ(helpPageOf(HelpPlace::mainWindow), help_page::kMainWindow);
    EXPECT_STREQ(helpPageOf(HelpPlace::channelList), help_page::kChannelList);
    EXPECT_STREQ(importDialogHelpPage(2), help_page::kAddFolder);
    // A page number the dialog never has: its first page.
    EXPECT_STREQ(importDialogHelpPage(7), help_page::kAddUrl);
}

} // namespace
