/*
 * Builds the three captioned panes of the main window. Each Create first makes the captioned base
 * with its caption, then its child control, then the pane's tool bar. layoutContent fits the
 * children into the area the base class leaves for content. The headline pane stacks a channel
 * banner above the headline control. The banner reports its height through a ZK message, which
 * sets bannerHeight_ and lays the pane out again. The pane's tool buttons are re-sent as menu
 * commands to the headline control. The banner methods assume Create succeeded, because they use
 * banner_ without a check.
 */
#include "ui/panes.h"

#include "engine/prefs.h"
#include "foundation/zk/zk_message_event.h"
#include "foundation/zk/zk_tool_bar.h"
#include "ui/channel_banner.h"
#include "ui/channel_list_ctrl.h"
#include "ui/headline_list_ctrl.h"
#include "ui/library_tree.h"
#include "ui/menu_builder.h"
#include "ui/res/command_ids.h"
#include "ui/res/string_table.h"
#include "ui/res/tool_bar_resources.h"

namespace {

// The first family of a CSS font list ("Arial, sans-serif" gives "Arial").
std::string firstFamily(const std::string &fonts)
{
    // With no comma, find gives npos and substr keeps the whole string. Leading and trailing
    // spaces and quotes are then trimmed, so "'Segoe UI', sans-serif" gives Segoe UI. A string
    // that is empty, or only spaces and quotes, gives an empty name.
    std::string face = fonts.substr(0, fonts.find(','));
    const auto first = face.find_first_not_of(" \"'");
    const auto last = face.find_last_not_of(" \"'");
    return first == std::string::npos ? std::string() : face.substr(first, last - first + 1);
}

} // namespace

bool CLibraryView::Create(wxWindow *parent)
{
    if (!CCaptionedViewEx::Create(parent, loadString(kStrCaptionLibrary)))
        return false;
    tree_ = new CLibraryTree();
    if (!tree_->Create(this, 101))
        return false;
    CreateToolBar(kToolBarLibrary);
    return true;
}

void CLibraryView::layoutContent(const wxRect &area)
{
    // tree_ is set only after the base Create, so this also covers layouts before the tree exists
    // and after a failed Create.
    if (tree_ != nullptr)
        tree_->SetSize(area);
}

bool CChannelListView::Create(wxWindow *parent)
{
    if (!CCaptionedViewEx::Create(parent, loadString(kStrCaptionChannels)))
        return false;
    list_ = new CChannelListCtrl();
    if (!list_->Create(this, 101))
        return false;
    CreateToolBar(kToolBarChannelList);
    return true;
}

void CChannelListView::layoutContent(const wxRect &area)
{
    if (list_ != nullptr)
        list_->SetSize(area);
}

bool CHeadlineView::Create(wxWindow *parent)
{
    if (!CCaptionedViewEx::Create(parent, loadString(kStrCaptionHeadlines)))
        return false;
    banner_ = new ChannelBanner();
    if (!banner_->Create(this))
        return false;
    const Prefs &prefs = Prefs::instance();
    headlines_ = new CHeadlineListCtrl();
    if (!headlines_->Create(this))
        return false;
    // The banner gets the first family of the stored font list, not the whole list.
    banner_->SetFontName(firstFamily(prefs.font()));
    // The banner's height message arrives as an EVT_ZK_MESSAGE on this pane.
    Bind(EVT_ZK_MESSAGE, &CHeadlineView::onBannerHeight, this);
    // Tool clicks are forwarded only when the tool bar was actually made.
    if (CreateToolBar(kToolBarHeadlines))
        toolBar()->Bind(wxEVT_TOOL, &CHeadlineView::onTool, this);
    // Sizes both children at once, using the starting banner height of 64 until the banner reports
    // its own.
    layout();
    return true;
}

void CHeadlineView::layoutContent(const wxRect &area)
{
    if (banner_ == nullptr || headlines_ == nullptr)
        return;
    // The banner never exceeds the area. With an area 40 high and a banner of 64, the banner gets
    // 40 and the headlines get 0.
    const int bannerHeight = std::min(bannerHeight_, area.height);
    banner_->SetSize(area.x, area.y, area.width, bannerHeight);
    // Never a negative height: the page's renderer refuses such a size (the pane is tiny while the window
    // first opens).
    headlines_->SetSize(area.x, area.y + bannerHeight, area.width, std::max(area.height - bannerHeight, 0));
}

void CHeadlineView::onBannerHeight(ZKMessageEvent &event)
{
    // Other messages are skipped so that other handlers still see them.
    if (event.message().id != channelBannerHeightMessage()) {
        event.Skip();
        return;
    }
    const int height = static_cast<int>(event.message().wParam);
    // An unchanged height skips the relayout.
    if (height == bannerHeight_)
        return;
    bannerHeight_ = height;
    layout();
}

void CHeadlineView::onTool(wxCommandEvent &event)
{
    // Every button's command goes to the headline control; the channel menu opens below its button.
    auto *forward = new wxCommandEvent(wxEVT_MENU, event.GetId());
    // Only the channel-menu command carries a screen position, one pixel below its button.
    if (commandForWxId(event.GetId()) == kCmdChannelMenu && toolBar() != nullptr) {
        const wxRect button = toolBar()->GetItemRect(toolBar()->CommandToIndex(event.GetId()));
        const wxPoint bottomLeft = toolBar()->ClientToScreen(button.GetBottomLeft() + wxPoint(0, 1));
        // Packs y into the high 16 bits and x into the low 16 bits. For example, x=300 and y=200
        // give (200<<16)|300. Each coordinate is masked to 16 bits.
        forward->SetExtraLong((static_cast<long>(bottomLeft.y & 0xFFFF) << 16) | (bottomLeft.x & 0xFFFF));
    }
    // wxQueueEvent takes the heap event and delivers it later, so the event is not deleted here.
    wxQueueEvent(headlines_, forward);
}

void CHeadlineView::ShowChannelInBanner(const ZdbChannel &channel, unsigned unread,
                                        const std::string &failure)
{
    banner_->SetTitle(channel.get_name());
    banner_->SetDescription(channel.get_descr());
    banner_->SetTime(channelShownTime(channel));
    banner_->SetStatus(channel.get_status());
    banner_->SetFailure(failure);
    banner_->SetUnreadCount(unread);
    // Without a logo the banner is cleared, so the previous channel's logo does not stay.
    if (channel.has_logo()) {
        ZdbBytes logo;
        channel.get_logo(logo);
        banner_->SetLogo(logo);
    } else {
        banner_->ClearLogo();
    }
}

void CHeadlineView::ClearBanner()
{
    banner_->Clear();
}

void CHeadlineView::SetBannerUnreadCount(unsigned count)
{
    banner_->SetUnreadCount(count);
}

void CHeadlineView::SetBannerStatus(int status)
{
    banner_->SetStatus(status);
}

void CHeadlineView::SetBannerFont(const std::string &face)
{
    banner_->SetFontName(face);
}

void CHeadlineView::InvalidateBanner()
{
    banner_->Refresh(true);
}

channel_id_t CHeadlineView::GetShownChannelId() const
{
    return headlines_->shownChannelId();
}
