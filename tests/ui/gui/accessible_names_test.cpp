// What the accessibility bus exports of the self-drawn windows: the toolkit's accessibility object of each
// carries its role and the texts it draws (tool bar tips, the banner's lines, the pane captions).
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/captioned_view.h"
#include "foundation/zk/zk_tool_bar.h"
#include "ui/channel_banner.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <gtk/gtk.h>

#include <string>

namespace {

// The role and the two texts read back from one window's accessibility object; the defaults stand
// when the window has none.
struct Exported {
    AtkRole role = ATK_ROLE_INVALID;
    std::string name;
    std::string description;
};

// Reads through the GTK widget that accessibleWidgetOf gives for the window; null name or
// description become empty strings, since a std::string cannot be built from a null pointer.
Exported exported(wxWindow &window)
{
    AtkObject *accessible = gtk_widget_get_accessible(accessibleWidgetOf(window));
    Exported e;
    if (accessible == nullptr)
        return e;
    e.role = atk_object_get_role(accessible);
    const char *name = atk_object_get_name(accessible);
    const char *description = atk_object_get_description(accessible);
    e.name = name != nullptr ? name : "";
    e.description = description != nullptr ? description : "";
    return e;
}

TEST(AccessibleNames, SelfDrawnWindowsExportTheirRoleAndTexts)
{
    auto *frame = new wxFrame(nullptr, wxID_ANY, "Accessible", wxDefaultPosition, wxSize(500, 300));
    auto *bar = new ZKToolBar(frame);
    // The middle entry, with id 0 and no icon or tip, adds nothing to the bar's exported name,
    // which is expected to join the other tips in order: "Refresh, New Folder".
    const ZKToolButton buttons[] = {
        {101, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>", "Refresh"},
        {0, "", ""},
        {102, "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>", "New Folder"}};
    ASSERT_TRUE(bar->LoadToolBar(buttons, 16));
    auto *banner = new ChannelBanner();
    ASSERT_TRUE(banner->Create(frame));
    banner->SetTitle("Alpha");
    banner->SetDescription("All about alpha");
    auto *view = new CCaptionedView(frame);
    view->SetCaption("Channels");
    frame->Show();

    const Exported toolBar = exported(*bar);
    EXPECT_EQ(toolBar.role, ATK_ROLE_TOOL_BAR);
    EXPECT_EQ(toolBar.name, "Refresh, New Folder");
    // Checked first because exported dereferences the window it is given.
    ASSERT_NE(view->GetCaptionWindow(), nullptr);
    const Exported caption = exported(*view->GetCaptionWindow());
    EXPECT_EQ(caption.role, ATK_ROLE_LABEL);
    EXPECT_EQ(caption.name, "Channels");
    // The frame's destruction also takes its child windows, the bar, banner and view.
    frame->Destroy();
}

} // namespace
