/*
 * A black strip that paints a channel's logo with a reflection and up to four text lines: title,
 * description, update time and status. It tells its parent the height it needs. Each setter stores
 * one piece and calls changed(). changed() repaints, renames the window for screen readers and,
 * while the strip still has no height, measures the lines and asks for room. onPaint asks for the
 * height it actually used. Requests reach the parent as a queued message under an id registered
 * once. The logo is decoded in SetLogo, not while painting.
 */
#include "ui/channel_banner.h"

#include "foundation/zk/wx_text.h"

#include "foundation/ustring.h"
#include "foundation/zk/accessible_name.h"
#include "foundation/zk/favicon_drawing.h"
#include "foundation/zk/image_decoder.h"
#include "foundation/zk/theme_palette.h"
#include "foundation/zk/zk_message_event.h"
#include "platform/post_target.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include <memory>

// The id is registered on the first call and kept in the static, so every caller gets the same
// one.
std::uint32_t channelBannerHeightMessage()
{
    static const std::uint32_t id = zandrel::platform::registerMessage("ZandrelChannelBannerHeightMsg");
    return id;
}

namespace {

// A failure's status line, readable on the black strip (7.5:1).
const wxColour kFailureColour(0xFF, 0x6A, 0x6A);

// Draws one line cut with an ellipsis to the width; returns its height (0 for an empty text).
int drawLine(wxDC &dc, const std::string &text, const wxRect &area)
{
    if (text.empty())
        return 0;
    // A negative width, left over after the logo takes its share, is treated as zero.
    const wxString shown = wxControl::Ellipsize(toWxText(text), dc, wxELLIPSIZE_END, std::max(area.width, 0));
    dc.DrawText(shown, area.x, area.y);
    return dc.GetCharHeight();
}

} // namespace

bool ChannelBanner::Create(wxWindow *parent)
{
    if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxCLIP_CHILDREN | wxBORDER_NONE,
                          "Channel Banner"))
        return false;
    // The paint handler clears the whole area to black itself, which is the style
    // wxAutoBufferedPaintDC needs.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ChannelBanner::onPaint, this);
    // The lines are fetched again on each query, so the accessible text follows later setters
    // without being pushed.
    accessible_ = std::make_unique<AccessibleTextLines>(*this, [this] {
        const BannerLines shown = lines();
        return std::vector<std::string>{shown.title, shown.description, shown.updated, shown.status};
    });
    return true;
}

ChannelBanner::~ChannelBanner() = default;

void ChannelBanner::changed()
{
    Refresh(true);
    // Named by the channel it shows, for a screen reader that meets it among the pane's parts.
    setAccessible(*this, AccessibleRole::Panel, toWxText(content_.title));
    // A banner without height is never painted, so its first line would never ask for room: it asks
    // here, measured as the paint measures.
    const BannerLines lines = bannerLines(content_);
    if (GetClientSize().y > 0 || bannerEmpty(lines))
        return;
    // Without usable fonts no height is requested, just as onPaint draws no text in that case.
    const BannerFonts fonts = bannerFonts();
    if (!fonts.ok())
        return;
    wxClientDC dc(this);
    const auto heightOf = [&dc](const wxFont &font) {
        dc.SetFont(font);
        return dc.GetCharHeight();
    };
    requestHeight(
        bannerHeight(lines, {heightOf(fonts.title), heightOf(fonts.description), heightOf(fonts.info)}));
}

// All three fonts share one face: the chosen face, otherwise the default GUI font's. The face name
// is cut to 31 bytes of UTF-8. Every font is bold, and the description is also italic.
ChannelBanner::BannerFonts ChannelBanner::bannerFonts() const
{
    wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    std::string face = face_.empty() ? base.GetFaceName().utf8_string() : face_;
    face = truncateUtf8(face, 31);
    return {wxFont(wxFontInfo(kBannerTitlePoints).FaceName(toWxText(face)).Bold()),
            wxFont(wxFontInfo(kBannerDescriptionPoints).FaceName(toWxText(face)).Bold().Italic()),
            wxFont(wxFontInfo(kBannerInfoPoints).FaceName(toWxText(face)).Bold())};
}

// The height is stored and sent even when unchanged. With no parent, only the stored value
// changes.
void ChannelBanner::requestHeight(int height)
{
    requested_ = height;
    if (wxWindow *parent = GetParent())
        wxQueueEvent(parent, new ZKMessageEvent(zandrel::platform::Message(
                                 channelBannerHeightMessage(), static_cast<std::uint64_t>(height))));
}

void ChannelBanner::SetFontName(const std::string &face)
{
    face_ = face;
    changed();
}

void ChannelBanner::SetTitle(const std::string &title)
{
    content_.title = title;
    changed();
}

void ChannelBanner::SetDescription(const std::string &description)
{
    content_.description = description;
    changed();
}

void ChannelBanner::SetTime(std::time_t time)
{
    content_.time = time;
    changed();
}

void ChannelBanner::SetUnreadCount(unsigned count)
{
    content_.unread = count;
    changed();
}

void ChannelBanner::SetStatus(int status)
{
    content_.status = status;
    changed();
}

// Returns nothing while the banner is hidden. Each non-empty line becomes a part numbered from 0
// in drawing order. Every part gets the banner's whole screen rectangle rather than its own
// line's.
std::vector<ZKReportedPart> ChannelBanner::ReportParts() const
{
    std::vector<ZKReportedPart> parts;
    if (!IsShownOnScreen())
        return parts;
    const BannerLines shown = lines();
    const wxRect screen(ClientToScreen(wxPoint(0, 0)), GetClientSize());
    for (const std::string *line : {&shown.title, &shown.description, &shown.updated, &shown.status}) {
        if (line->empty())
            continue;
        ZKReportedPart part;
        part.id = static_cast<long long>(parts.size());
        part.text = *line;
        part.screenRect = screen;
        parts.push_back(std::move(part));
    }
    return parts;
}

void ChannelBanner::SetFailure(const std::string &reason)
{
    content_.failure = reason;
    changed();
}

void ChannelBanner::SetLogo(const std::vector<std::uint8_t> &bytes)
{
    // The same bytes as last time skip decoding, even if they failed to decode. Only an empty
    // vector while no image is held decodes again, and counts, on every call.
    if (bytes != logoBytes_ || (!logo_.IsOk() && logoBytes_.empty())) {
        logoBytes_ = bytes;
        // Decoded here, once per new logo, never at paint time; a logo that cannot be read is left out.
        std::optional<wxImage> image = decodeImage(logoBytes_, kLogoLimits);
        logo_ = image ? *image : wxImage();
        ++logoDecodes_;
    }
    changed();
}

// The stored bytes are emptied too, so a later SetLogo with the old bytes decodes them again.
void ChannelBanner::ClearLogo()
{
    logoBytes_.clear();
    logo_ = wxImage();
    changed();
}

// Resets only the title, description and time, with -1 meaning no time. The unread count, status,
// failure and logo stay.
void ChannelBanner::Clear()
{
    content_.title.clear();
    content_.description.clear();
    content_.time = -1;
    changed();
}

void ChannelBanner::onPaint(wxPaintEvent &)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    wxRect area(0, 0, size.x, size.y);
    // The margin is taken from every side. area.y therefore starts at kBannerMargin, and the logo
    // is fitted inside the margins.
    area.Deflate(kBannerMargin);

    if (logo_.IsOk() && area.width > 0 && area.height > 0) {
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (gc) {
            try {
                wxRect used;
                draw_image_with_reflection(*gc, logo_, area, *wxWHITE, used);
                // Only the width shrinks, by the logo's width plus one pixel; x stays where it
                // was.
                area.width -= used.width + 1;
            } catch (const std::exception &) {
                // The picture is left out; the text takes the whole width.
            }
        }
    }

    // Without usable fonts, the logo stays drawn but no text is written and no height is
    // requested.
    const BannerFonts fonts = bannerFonts();
    if (!fonts.ok())
        return;

    const BannerLines lines = bannerLines(content_);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(*wxWHITE);
    dc.SetFont(fonts.title);
    // Each drawn line moves the next one down by its font's character height, so area.y ends at
    // the bottom of the last drawn line.
    area.y += drawLine(dc, lines.title, area);
    // The banner is black whatever the theme; its grey description is checked against it.
    dc.SetTextForeground(toWxColour(
        readableColour(Rgb::fromHex(fixed_colours::kBannerDescription), Rgb{0, 0, 0}, themeTextColours())));
    dc.SetFont(fonts.description);
    area.y += drawLine(dc, lines.description, area);
    dc.SetFont(fonts.info);
    area.y += drawLine(dc, lines.updated, area);
    // Only the status line takes the failure colour, because it is drawn last.
    if (lines.failed)
        dc.SetTextForeground(kFailureColour);
    area.y += drawLine(dc, lines.status, area);

    requestHeight(bannerEmpty(lines) ? 0 : area.y + kBannerMargin);
}
