#pragma once
// The headline page without a window: the HTML of the page and of each item, built from the templates
// 133 (page) and 136 (item), and which items the page shows, in which order. The web view only renders
// what this builds, so the page logic is tested without a display.
//
// Feed text is untrusted: titles and every value that lands in an attribute are escaped; subtitles go
// through the HTML sanitiser after their relative links are fixed. Each template is filled in one pass: a
// value is never searched for placeholders again (a title holding "%url%" shows that text). Images load
// only from public hosts, unless the channel's own address is not public (a home server's feed shows its
// own pictures); the page's content policy allows exactly the image origins the sanitiser kept on the
// first screen.
//
// A page is built from the channel's items read one at a time in page order (only their ids and times are
// sorted). The document the view shows first holds the first screen of items and, for the others, one
// empty group per 50 items, as high as its items will be; a group's markup is built when the view asks for
// it (when the group comes near the view, or its item is wanted), from the items as they are then. So a
// big page is shown and laid out in the time of its first screen, and an item changed or deleted before its
// group is built shows as it is. A group away from the view goes to the page in slices of a few items,
// one a frame, so that the page never lays out much at once. Items after the first screen show images only
// of the origins the first screen's policy names.

#include "engine/item_proc_policy.h"
#include "foundation/theme_colours.h"
#include "model/db/zdb_ids.h"
#include "model/db/zdb_item.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class Zdb;

// What the page takes from the preferences.
struct HeadlinePageStyle {
    std::string font;
    std::string fontSize;
    bool hiliteNewItems = true;
    std::uint32_t hiliteColor = 0; // red in the low byte, then green, then blue

    // The current preferences.
    static HeadlinePageStyle fromPrefs();
};

// "#rrggbb" in lowercase hexadecimal for a colour with red in the low byte.
std::string hiliteColorText(std::uint32_t color);

// A font family list or size made safe for the style sheet: only letters, digits, blanks, quotes and
// , . - _ % are kept, so that a setting cannot end the rule or the style element.
std::string cssSafeText(std::string_view text);

// The item id an id text of a link names: leading blanks skipped, an optional sign, then decimal digits
// up to the first other character; 0 when there are none (or the number does not fit).
item_id_t readItemId(std::string_view text);

// The text of an item's lock links: "Unlock" when it is locked, else "Lock", without the blank the
// strings end with, so that the link's underline stops at the word; the " | " after the link gives the gap.
std::string lockLinkText(bool locked);

// The element id of an item's outer div: "iid:" and the id in decimal.
std::string itemElementId(item_id_t iid);

// The element id of the group of items number `group` (from 0) after the first screen: "items:" and the
// number in decimal.
std::string itemGroupElementId(std::size_t group);

// The text a reader sees of a piece of markup: tags dropped, the usual character references read, runs
// of white space made one blank, in Unicode's compatibility form with the case folded (for a search that
// ignores case: "STRASSE" and "straße" give the same text).
std::string searchableText(std::string_view html);

// A page in the pieces the view takes: the document with the first items and the empty groups, then the
// markup of each group's items in page order.
struct HeadlinePageParts {
    std::string document;
    std::vector<std::string> more;
};

// Takes a page piece by piece as it is built: the document first, then each group's items in order.
class HeadlinePageSink {
public:
    virtual ~HeadlinePageSink() = default;
    virtual void document(std::string html) = 0;
    virtual void piece(std::string html) = 0;
};

class HeadlinePageModel {
public:
    // Items in the document a page is shown with first: more than a screen holds.
    static constexpr std::size_t firstScreenItems = 100;
    // Items of a group after the first screen.
    static constexpr std::size_t groupItems = 50;
    // Items of a slice of a group: the page takes a group away from the view one slice a frame, so that
    // laying out the items it gets stays within a frame.
    static constexpr std::size_t sliceItems = 10;

    using Policies = std::vector<std::shared_ptr<zandrel::IItemProcPolicy>>;

    // Takes the templates from the program's resources and the one item policy: relative links fixed.
    HeadlinePageModel();
    // The given templates and policies (tests).
    HeadlinePageModel(std::string pageTemplate, std::string itemTemplate, Policies policies);

    // Without a style of its own the page takes the preferences each time it is built.
    void setStyle(const HeadlinePageStyle &style)
    {
        style_ = style;
        fixedStyle_ = true;
    }
    const HeadlinePageStyle &style() const { return style_; }
    // The theme's colours the page is drawn in (a light page until the window gives the theme's).
    void setPalette(const PagePalette &palette) { palette_ = palette; }
    // The page of an empty pane: none (the web view's own white) on a white palette, else a page of nothing
    // but the palette's background. An empty page starts no page process of the web engine.
    std::string blankPage() const;
    // The page's colours for the palette as a style sheet: the rules the template's colour block gets,
    // and the background of new items; given to a shown page when the theme changes.
    std::string themeStyleSheet() const;
    const PagePalette &palette() const { return palette_; }
    // The program file's name, which fills "%module%".
    void setModuleName(std::string name) { moduleName_ = std::move(name); }

    // Builds the page of the channel: its undeleted items, oldest first (an item without a time
    // first; items of the same time in id order). The channel record is read once; without one the
    // body is empty. Remembers the items shown. Throws std::runtime_error "Failed to load item template"
    // when the item template is missing and the channel has items; database errors pass.
    std::string buildPage(Zdb &db, channel_id_t cid);
    // The same in pieces: the document holds the first `firstItems` items and the empty groups, then
    // every group's items follow. Each piece goes to the sink as soon as it is complete.
    void buildPage(Zdb &db, channel_id_t cid, HeadlinePageSink &sink,
                   std::size_t firstItems = firstScreenItems);
    HeadlinePageParts buildPageParts(Zdb &db, channel_id_t cid, std::size_t firstItems = firstScreenItems);
    // The document alone: the first `firstItems` items and one empty group for each `groupItems` of the
    // others, as high as that many items of the page's mean height; tells whether there are groups.
    // The page lists every item of the channel from here on; those of groups are read when built.
    bool beginPage(Zdb &db, channel_id_t cid, HeadlinePageSink &sink,
                   std::size_t firstItems = firstScreenItems);
    // The markup of a group's items, read now (one deleted meanwhile is left out, and taken off the
    // page's list), once: empty for a group built before or one that does not exist.
    std::string buildGroup(Zdb &db, std::size_t group);
    // The same markup in slices of at most `itemsPerSlice` items each (at least one), in page order: none
    // for a group built before, one that does not exist, or one whose items were all deleted.
    std::vector<std::string> buildGroupSlices(Zdb &db, std::size_t group,
                                              std::size_t itemsPerSlice = sliceItems);
    std::size_t groupCount() const { return groupStarts_.size(); }
    bool isGroupBuilt(std::size_t group) const { return group < groupBuilt_.size() && groupBuilt_[group]; }
    // The group that holds the item; nothing for an item of the first screen or not on the page.
    std::optional<std::size_t> groupOf(item_id_t iid) const;
    // The groups not built yet whose items' text holds the text (case of ASCII letters ignored, white
    // space as one blank): what a search of the page needs built to find every match.
    std::vector<std::size_t> unbuiltGroupsWithText(Zdb &db, std::string_view text) const;
    // Forgets the page (a blank page is shown). The channel id stays.
    void clear();

    // The HTML of one item, for the page's channel.
    std::string renderItem(const ZdbItem &item) const;
    // The whole page around a body, its content policy allowing images of the program's own address
    // scheme only (foundation/page_image_address.h); empty when the page template is missing.
    std::string fillPageTemplate(const std::string &body) const;

    // Whether a channel's address names a host that is not public: its items' images may then come
    // from any host.
    static bool isLocalFeed(const std::string &channelUrl);

    // What the page's document is named to a screen reader (its title): the channel's name, or
    // "Headlines" for a page without a channel.
    std::string pageTitle() const;

    channel_id_t channelId() const { return cid_; }
    bool hasChannel() const { return channelFound_; }
    // The ids of the items on the page, in page order.
    const std::vector<item_id_t> &itemIds() const { return shown_; }
    bool contains(item_id_t iid) const;
    // Takes an item off the page; false when it was not on it.
    bool remove(item_id_t iid);

    // A template cut at its placeholders: its text between them and the placeholder that follows each
    // piece of text (none after the last).
    struct Template {
        std::vector<std::string> texts;
        std::vector<int> placeholders;
    };

private:
    void fillItemTemplate(const ZdbItem &item, std::string &out) const;
    // The background of new items: the user's highlight colour, made to suit the palette.
    Rgb newItemBackground() const;
    // The page template's text before and after the body, its other placeholders filled.
    std::pair<std::string, std::string> pageAroundBody() const;

    std::string pageTemplate_;
    std::string itemTemplate_;
    Template itemPieces_;
    Policies policies_;
    HeadlinePageStyle style_;
    PagePalette palette_;
    bool fixedStyle_ = false;
    std::string moduleName_;
    channel_id_t cid_ = -1;
    bool channelFound_ = false;
    std::string pageTitle_;
    bool imagesFromAnyHost_ = false;
    // A local feed's own "host:port": the one host beside public ones its pictures may come from.
    std::optional<std::string> ownOrigin_;
    std::vector<item_id_t> shown_;
    // The markup of the items order_[from, to) that are still there, appended to out; the ids of those
    // deleted meanwhile go to gone.
    void buildItems(Zdb &db, std::size_t from, std::size_t to, std::string &out,
                    std::vector<item_id_t> *gone) const;
    // The slices of a group not built yet, marking it built; nothing for any other.
    std::vector<std::string> takeGroup(Zdb &db, std::size_t group, std::size_t itemsPerSlice);

    // Every item's id and time in page order, the index in it where each group starts (the first screen
    // before the first), and which groups were built.
    std::vector<std::pair<item_id_t, std::time_t>> order_;
    std::vector<std::size_t> groupStarts_;
    std::vector<bool> groupBuilt_;
};
