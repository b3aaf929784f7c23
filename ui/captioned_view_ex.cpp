/*
 * Adds an optional tool bar under the base view's caption and lays the pane's content out below
 * both. Layout runs on each resize and when the bar first appears.
 */
#include "ui/captioned_view_ex.h"

#include "foundation/zk/zk_tool_bar.h"
#include "ui/tool_bar_loader.h"

bool CCaptionedViewEx::Create(wxWindow *parent, const std::string &caption)
{
    if (!CCaptionedView::Create(parent))
        return false;
    SetCaption(caption);
    Bind(wxEVT_SIZE, &CCaptionedViewEx::onSize, this);
    return true;
}

// If the resource fails to load, the new bar is destroyed and toolBar_ stays null, so a later call
// can try again.
bool CCaptionedViewEx::CreateToolBar(int toolBarId)
{
    if (toolBar_ != nullptr)
        return true;
    auto *bar = new ZKToolBar(this);
    if (!loadToolBarResource(*bar, toolBarId)) {
        bar->Destroy();
        return false;
    }
    toolBar_ = bar;
    layout();
    return true;
}

int CCaptionedViewEx::GetCaptionHeight() const
{
    return CCaptionedView::GetCaptionHeight() + (toolBar_ != nullptr ? toolBar_->GetBestSize().y : 0);
}

// The bar sits at the bottom edge of the base caption. For example, with a caption of 20, a bar of
// 24 and a client 300 high, content starts at y 44 with height 256. The height never goes
// negative.
void CCaptionedViewEx::layout()
{
    const wxSize size = GetClientSize();
    if (toolBar_ != nullptr)
        toolBar_->SetSize(0, CCaptionedView::GetCaptionHeight(), size.x, toolBar_->GetBestSize().y);
    const int top = GetCaptionHeight();
    layoutContent(wxRect(0, top, size.x, std::max(size.y - top, 0)));
}

void CCaptionedViewEx::onSize(wxSizeEvent &event)
{
    layout();
    event.Skip(); // the caption follows in the base
}
