#pragma once
// The black strip at the top of the headline pane: the shown channel's logo on the right with a fading
// reflection, its name, its description, when it was last updated, and its unread count or state. It
// keeps copies of everything it shows (it never reads the database) and, after each paint, posts its
// parent the registered message "ZandrelChannelBannerHeightMsg" with the height its text needs (none when
// it shows no channel).
#include "foundation/zk/accessible_text_lines.h"
#include "foundation/zk/common/zk_window_reporter.h"
#include "ui/logic/banner_model.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/image.h>
#include <wx/window.h>

// The number of "ZandrelChannelBannerHeightMsg" (registered on first use; start-up asks for it first).
std::uint32_t channelBannerHeightMessage();

class ChannelBanner : public wxWindow, public IZKReportable {
public:
    ChannelBanner() = default;
    ~ChannelBanner() override;
    bool Create(wxWindow *parent);

    void SetFontName(const std::string &face);
    void SetTitle(const std::string &title);
    void SetDescription(const std::string &description);
    void SetTime(std::time_t time);
    void SetUnreadCount(unsigned count);
    void SetStatus(int status);
    // Why the last refresh failed (shown after "Error"); empty when not known.
    void SetFailure(const std::string &reason);
    void SetLogo(const std::vector<std::uint8_t> &bytes);
    void ClearLogo();
    // Empties title and description and forgets the time; logo, unread count and status stay.
    void Clear();

    const BannerContent &content() const { return content_; }
    bool hasLogo() const { return logo_.IsOk(); }
    // The lines as painted.
    BannerLines lines() const { return bannerLines(content_); }
    // The height the last paint asked for; -1 before the first paint.
    int requestedHeight() const { return requested_; }
    // How often the logo was decoded (once per SetLogo with new bytes).
    unsigned logoDecodes() const { return logoDecodes_; }
    // The painted lines, top to bottom, for the tests that read the window.
    std::vector<ZKReportedPart> ReportParts() const override;

    // Nothing in it acts on keys: Tab passes it by (a screen reader reads its lines).
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    struct BannerFonts {
        wxFont title;
        wxFont description;
        wxFont info;
        bool ok() const { return title.IsOk() && description.IsOk() && info.IsOk(); }
    };
    BannerFonts bannerFonts() const;
    void onPaint(wxPaintEvent &event);
    void changed();
    // Asks the parent for the height (posted).
    void requestHeight(int height);

    std::string face_;
    BannerContent content_;
    std::vector<std::uint8_t> logoBytes_;
    wxImage logo_;
    int requested_ = -1;
    unsigned logoDecodes_ = 0;
    // The lines as labels for a screen reader: title, description, last update, status.
    std::unique_ptr<AccessibleTextLines> accessible_;
};
