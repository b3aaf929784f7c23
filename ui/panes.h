#pragma once
// The three panes of the main window: the library tree, the channel list, and the headlines (the channel
// banner above the headline page).
#include "ui/captioned_view_ex.h"

#include <cstdint>
#include <string>
#include <vector>

#include "model/db/zdb_channel.h"

class CChannelListCtrl;
class CHeadlineListCtrl;
class CLibraryTree;
class ChannelBanner;
class ZKMessageEvent;
class HeadlinePageModel;

class CLibraryView : public CCaptionedViewEx {
public:
    bool Create(wxWindow *parent);
    CLibraryTree *tree() const { return tree_; }

protected:
    void layoutContent(const wxRect &area) override;

private:
    CLibraryTree *tree_ = nullptr;
};

class CChannelListView : public CCaptionedViewEx {
public:
    bool Create(wxWindow *parent);
    CChannelListCtrl *list() const { return list_; }

protected:
    void layoutContent(const wxRect &area) override;

private:
    CChannelListCtrl *list_ = nullptr;
};

class CHeadlineView : public CCaptionedViewEx {
public:
    bool Create(wxWindow *parent);
    CHeadlineListCtrl *headlines() const { return headlines_; }
    ChannelBanner *banner() const { return banner_; }
    int bannerHeight() const { return bannerHeight_; }

    // failure: why the channel's last refresh failed (empty when it did not, or when that is not known).
    void ShowChannelInBanner(const ZdbChannel &channel, unsigned unread, const std::string &failure = {});
    void ClearBanner();
    void SetBannerUnreadCount(unsigned count);
    void SetBannerStatus(int status);
    void SetBannerFont(const std::string &face);
    void InvalidateBanner();
    // The channel the headline page shows now; -1 while the page is blank.
    channel_id_t GetShownChannelId() const;

protected:
    void layoutContent(const wxRect &area) override;

private:
    void onBannerHeight(ZKMessageEvent &event);
    void onTool(wxCommandEvent &event);

    CHeadlineListCtrl *headlines_ = nullptr;
    ChannelBanner *banner_ = nullptr;
    int bannerHeight_ = 64;
};
