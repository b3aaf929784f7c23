#include "ui/captioned_view_ex.h"

#include "ui/menu_builder.h"
#include "ui/res/frame_toolbars.h"
#include "ui/res/string_table.h"
#include "ui/svg_icon.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

bool CCaptionedViewEx::Create(wxWindow *parent, const std::string &caption)
{
    if (!wxPanel::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE))
        return false;
    caption_ = new wxWindow(this, 101, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    captionHeight_ = GetCharHeight() + 6;
    caption_->Bind(wxEVT_PAINT, &CCaptionedViewEx::onPaintCaption, this);
    captionText_ = caption;
    Bind(wxEVT_SIZE, &CCaptionedViewEx::onSize, this);
    return true;
}

void CCaptionedViewEx::SetCaption(const std::string &text)
{
    captionText_ = text;
    if (caption_ != nullptr)
        caption_->Refresh();
}

void CCaptionedViewEx::SetCaptionActive(bool active)
{
    active_ = active;
    if (caption_ != nullptr)
        caption_->Refresh();
}

bool CCaptionedViewEx::CreateToolBar(int toolBarId)
{
    if (toolBar_ != nullptr)
        return true;
    const auto buttons = findFrameToolBar(toolBarId);
    if (buttons.empty())
        return false;
    toolBar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER | wxBORDER_NONE);
    const wxSize size(kToolBarButtonSize, kToolBarButtonSize);
    toolBar_->SetToolBitmapSize(size);
    for (const ToolBarButton &button : buttons) {
        if (button.isSeparator()) {
            toolBar_->AddSeparator();
            continue;
        }
        const wxString tip = wxString::FromUTF8(loadCommandTip(button.command));
        toolBar_->AddTool(wxIdForCommand(button.command), tip, loadSvgIcon(button.icon, size), tip);
    }
    toolBar_->Realize();
    layout();
    return true;
}

int CCaptionedViewEx::GetCaptionHeight() const
{
    return captionHeight_ + (toolBar_ != nullptr ? toolBar_->GetBestSize().y : 0);
}

void CCaptionedViewEx::layout()
{
    const wxSize size = GetClientSize();
    if (caption_ != nullptr)
        caption_->SetSize(0, 0, size.x, captionHeight_);
    if (toolBar_ != nullptr)
        toolBar_->SetSize(0, captionHeight_, size.x, toolBar_->GetBestSize().y);
    const int top = GetCaptionHeight();
    layoutContent(wxRect(0, top, size.x, std::max(size.y - top, 0)));
}

void CCaptionedViewEx::onSize(wxSizeEvent &event)
{
    layout();
    event.Skip();
}

void CCaptionedViewEx::onPaintCaption(wxPaintEvent &)
{
    wxPaintDC dc(caption_);
    const wxSize size = caption_->GetClientSize();
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(active_ ? wxSYS_COLOUR_ACTIVECAPTION : wxSYS_COLOUR_INACTIVECAPTION)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawLine(0, size.y - 1, size.x, size.y - 1);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(wxSystemSettings::GetColour(active_ ? wxSYS_COLOUR_CAPTIONTEXT : wxSYS_COLOUR_INACTIVECAPTIONTEXT));
    const wxString text = wxString::FromUTF8(captionText_);
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, (size.x - extent.x) / 2, (size.y - 1 - extent.y) / 2);
}
