/*
 * Checks that the built-in resources turn into working toolkit objects. Every SVG icon the views
 * name must decode and draw at least one visible pixel at 24 by 24. Context menus, tool bars and
 * the tray menu are built from resource ids, and their entries must carry the toolkit ids that
 * wxIdForCommand maps the program's commands to. Unknown names or ids, such as NO_SUCH_ICON or the
 * id 1, must give an empty or failing result rather than a crash.
 */
#include "foundation/zk/zk_tool_bar.h"
#include "ui/menu_builder.h"
#include "ui/res/command_ids.h"
#include "ui/res/menu_resources.h"
#include "ui/res/svg_resources.h"
#include "ui/res/tool_bar_resources.h"
#include "ui/svg_icon.h"
#include "ui/tool_bar_loader.h"
#include "ui/tray_menu.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/menu.h>

namespace {

TEST(SvgIcons, EveryIconTheViewsNameRenders)
{
    for (const char *name :
         {"HEADLINE_REFRESH", "HEADLINE_CLEAR", "HEADLINE_DELETE", "HEADLINE_MENU", "LOCK_0", "LOCK_1",
          "TOOLBAR_STOP", "TOOLBAR_UPDATE", "TOOLBAR_NEW_FOLDER", "TOOLBAR_NEW_CHANNEL", "TOOLBAR_REFRESH",
          "TRAY_IDLE", "TRAY_UNREAD", "TRAY_REFRESHING", "TRAY_REFRESHING_UNREAD", "TRAY_SCHEDULE",
          "TRAY_SCHEDULE_UNREAD"}) {
        // The raw resource is checked first, so a failure tells missing data apart from failed
        // rendering.
        ASSERT_FALSE(loadSvgResource(name).empty()) << name;
        const wxBitmapBundle bundle = loadSvgIcon(name, wxSize(24, 24));
        ASSERT_TRUE(bundle.IsOk()) << name;
        const wxImage image = bundle.GetBitmap(wxSize(24, 24)).ConvertToImage();
        ASSERT_EQ(image.GetWidth(), 24) << name;
        // Something was drawn: not every pixel is transparent.
        bool drawn = false;
        // Stops at the first visible pixel; an image with no alpha channel counts as drawn.
        for (int y = 0; y < 24 && !drawn; ++y)
            for (int x = 0; x < 24 && !drawn; ++x)
                drawn = !image.HasAlpha() || image.GetAlpha(x, y) > 0;
        EXPECT_TRUE(drawn) << name;
    }
    EXPECT_FALSE(loadSvgIcon("NO_SUCH_ICON", wxSize(24, 24)).IsOk());
}

TEST(ContextMenus, BuiltFromTheResources)
{
    const std::unique_ptr<wxMenu> channel = buildContextMenu(kMenuChannelHtml);
    // The channel menu is expected as item, separator, item.
    ASSERT_EQ(channel->GetMenuItemCount(), 3u);
    EXPECT_EQ(channel->FindItemByPosition(0)->GetId(), wxIdForCommand(kCmdCopyChannelLink));
    EXPECT_EQ(channel->FindItemByPosition(0)->GetItemLabelText(), "Copy Link");
    EXPECT_TRUE(channel->FindItemByPosition(1)->IsSeparator());
    EXPECT_EQ(channel->FindItemByPosition(2)->GetId(), wxIdForCommand(kCmdChannelProperties));

    const std::unique_ptr<wxMenu> item = buildContextMenu(kMenuItem);
    ASSERT_EQ(item->GetMenuItemCount(), 1u);
    EXPECT_EQ(item->FindItemByPosition(0)->GetId(), wxIdForCommand(kCmdCopyItemLink));
    // commandForWxId must turn a toolkit id back into the same command.
    EXPECT_EQ(commandForWxId(wxIdForCommand(kCmdEditPaste)), kCmdEditPaste);
    // An id that names no menu gives an empty menu, not a null pointer, since the result is
    // dereferenced.
    EXPECT_EQ(buildContextMenu(1)->GetMenuItemCount(), 0u);
}

TEST(ToolBars, LoadedFromTheResourcesWithToolkitIdsAndTips)
{
    auto *frame = new wxFrame(nullptr, wxID_ANY, "tool bars");
    auto *toolBar = new ZKToolBar(frame);
    // The main bar is checked on its own before any other resource is loaded into the same bar.
    ASSERT_TRUE(loadToolBarResource(*toolBar, kToolBarMain));
    EXPECT_EQ(toolBar->GetToolCount(), 3);
    EXPECT_EQ(toolBar->CommandToIndex(wxIdForCommand(kCmdUpdate)), 2);
    EXPECT_EQ(toolBar->GetToolTipText(wxIdForCommand(kCmdStop)), "Stop");
    EXPECT_EQ(toolBar->GetImages().imageCount(), 2);
    for (const int id : {kToolBarLibrary, kToolBarChannelList, kToolBarHeadlines})
        EXPECT_TRUE(loadToolBarResource(*toolBar, id)) << id;
    // The count is checked only after the last of the three loads into the same bar.
    EXPECT_EQ(toolBar->GetToolCount(), 4);
    // Loading an unknown id reports failure.
    EXPECT_FALSE(loadToolBarResource(*toolBar, 1));
    // The tool bar is a child of the frame and goes with it.
    frame->Destroy();
}

TEST(TrayMenu, ShowThenSeparatorThenExitWithToolkitIds)
{
    const std::vector<TrayMenuEntry> entries = trayMenuFromResource(kMenuSysTray);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].id, wxIdForCommand(kCmdShowApp));
    EXPECT_EQ(entries[0].label, "&Show Zandrel");
    // The separator entry is marked by the id 0.
    EXPECT_EQ(entries[1].id, 0);
    EXPECT_EQ(entries[2].id, wxIdForCommand(kCmdAppExit));
    // An unknown id gives no entries.
    EXPECT_TRUE(trayMenuFromResource(1).empty());
}

} // namespace
