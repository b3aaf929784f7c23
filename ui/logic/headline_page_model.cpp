/*
 * Builds the headline page's HTML from a page template and an item template, and tracks which
 * items the page lists and in what order. The constructor translates the item template's link
 * texts and cuts it at its placeholders once. beginPage then sorts the channel's item ids by time,
 * writes the first items in full and an empty placeholder group for each later run of items, and
 * records where each group starts. takeGroup, reached through buildGroup or buildGroupSlices,
 * later fills a group once from the database as it is at that time. shown_, order_, groupStarts_
 * and groupBuilt_ are shared state that beginPage resets and clear empties.
 */
#include "ui/logic/headline_page_model.h"

#include "engine/prefs.h"
#include "foundation/base64.h"
#include "foundation/html_sanitizer.h"
#include "foundation/page_image_address.h"
#include "foundation/public_address.h"
#include "foundation/time_stamp.h"
#include "foundation/translation.h"
#include "foundation/url_utils.h"
#include "foundation/ustring.h"
#include "model/db/zdb.h"
#include "ui/logic/page_script.h"
#include "ui/res/html_resources.h"
#include "ui/res/string_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <glib.h>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

// The image sources of the page's content policy: the program's own address scheme, under which every
// picture of the page is named; the page loads nothing from the network itself.
std::string imageSources()
{
    // Only the scheme and its colon are returned, so the policy admits every address under that
    // scheme and no host.
    return std::string(kPageImageScheme) + ":";
}

// The item template's placeholders, in the order the page's description lists them.
enum ItemField { Iid, Cid, Title, Subtitle, Unvisited, Locked, LockText, Time, Module, UrlEnc, Url, New };
// Placeholders are matched in this array's order, and each index equals its ItemField value;
// fillItemTemplate relies on that to store values by enum.
constexpr std::array<std::string_view, 12> itemFields{"%iid%",       "%cid%",     "%title%",    "%subtitle%",
                                                      "%unvisited%", "%locked%",  "%locktext%", "%time%",
                                                      "%module%",    "%url_enc%", "%url%",      "%new%"};

// The item template's own link texts, put into the user's language as the page is made: each is the
// whole text of a link or of the span that names one ("...>Delete</a>", ">More...</span>"); the template
// holds no feed text yet, so text of a feed is never touched here.
constexpr std::array<const char *, 3> templateLinkTexts{N_("Delete"), N_("Menu"), N_("More...")};

// A text is replaced only where it is the whole content between '>' and "</". For example
// ">Delete</a>" becomes ">" plus the escaped translation plus "</a>", while "Delete all" elsewhere
// stays as it is.
std::string translateTemplateLinks(std::string itemTemplate)
{
    for (const char *english : templateLinkTexts) {
        // The search resumes after the inserted text, so a translation that contains the English
        // word is not matched again.
        const std::string from = std::string(">") + english + "</";
        const std::string to = ">" + escapeHtml(translate(english)) + "</";
        for (std::size_t at = itemTemplate.find(from); at != std::string::npos;
             at = itemTemplate.find(from, at + to.size()))
            itemTemplate.replace(at, from.size(), to);
    }
    return itemTemplate;
}

// As with itemFields, each PageField value is the index of its name here.
enum PageField { Font, HiliteColor, FontSize, ImgSrc, Body, Colours, PageTitle };
constexpr std::array<std::string_view, 7> pageFields{"%font%", "%itemhilitecolor%", "%fontsize%", "%imgsrc%",
                                                     "%body%", "%colours%",         "%pagetitle%"};

// The text cut at every placeholder of `names`; text that names none stays text.
template <std::size_t N>
HeadlinePageModel::Template cutTemplate(std::string_view text, const std::array<std::string_view, N> &names)
{
    // The result always has one more text than placeholders. For example "a%title%b" gives texts
    // {"a","b"} and placeholders {Title}, and a template with none gives one text.
    HeadlinePageModel::Template cut;
    std::string piece;
    for (std::size_t at = 0; at < text.size();) {
        int found = -1;
        // A '%' that starts no known name is copied as text, so "100%" survives.
        if (text[at] == '%') {
            for (std::size_t n = 0; n < N && found < 0; ++n) {
                if (text.compare(at, names[n].size(), names[n]) == 0)
                    found = static_cast<int>(n);
            }
        }
        if (found < 0) {
            piece += text[at++];
            continue;
        }
        // The text before the placeholder may be empty, as with two placeholders next to each
        // other; it is still pushed so texts and placeholders stay paired.
        cut.texts.push_back(std::move(piece));
        cut.placeholders.push_back(found);
        piece.clear();
        at += names[static_cast<std::size_t>(found)].size();
    }
    cut.texts.push_back(std::move(piece));
    return cut;
}

// An empty group of `items` items. The page's style sheet gives an empty group the height of that many
// items of the page's mean height, so that the page is about as high as it will be (page_script.h).
void emptyGroup(std::size_t group, std::size_t items, std::string &out)
{
    // The group's number is its index in groupStarts_. The --items value carries the item count to
    // the style sheet.
    out += fmt::format(R"(<div class="{}" id="{}" style="--items:{}"></div>)", kItemGroupClass,
                       itemGroupElementId(group), items);
}

// The character a reference names, as UTF-8, for the references the markup of items holds; nothing for
// others (they stay as written).
std::optional<std::string> referencedText(std::string_view name)
{
    // Unknown names and malformed numeric references return nothing, so the caller keeps the '&'
    // as literal text.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> named{
        {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}}};
    for (const auto &[key, text] : named) {
        if (name == key)
            return std::string(text);
    }
    if (name.size() < 2 || name[0] != '#')
        return std::nullopt;
    // "#x41" and "#65" both give "A". An empty digit run such as "#x" fails from_chars and is
    // rejected.
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    std::uint32_t code = 0;
    const auto [last, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
    // The whole digit run must be consumed. Zero and values above the Unicode range are rejected
    // and left as written.
    if (error != std::errc() || last != digits.data() + digits.size() || code == 0 || code > 0x10FFFF)
        return std::nullopt;
    // A numeric no-break space yields the same text as the "nbsp" entry above.
    if (code == 0xA0)
        return std::string(" ");
    std::string out;
    // A surrogate code point cannot be encoded in UTF-8, so it becomes U+FFFD.
    appendUtf8(out, code >= 0xD800 && code <= 0xDFFF ? char32_t{0xFFFD} : static_cast<char32_t>(code));
    return out;
}

} // namespace

HeadlinePageStyle HeadlinePageStyle::fromPrefs()
{
    const Prefs &prefs = Prefs::instance();
    return {prefs.font(), prefs.fontSize(), prefs.hiliteNewItems(), prefs.newItemHiliteColor()};
}

std::string hiliteColorText(std::uint32_t color)
{
    // The low byte is printed first. For example 0x0000FF gives "#ff0000" and 0xFF0000 gives
    // "#0000ff".
    return fmt::format("#{:02x}{:02x}{:02x}", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

std::string lockLinkText(bool locked)
{
    std::string text = loadString(locked ? kStrUnlock : kStrLock);
    // find_last_not_of returns npos on an all-blank string, and npos + 1 wraps to 0, so the whole
    // text is erased rather than failing.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string cssSafeText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr(" ,.-_%'\"", c) != nullptr;
        // strchr also matches the string's terminator when c is '\0', so NUL is excluded here
        // explicitly.
        if (safe && c != '\0')
            out += c;
    }
    return out;
}

// For example " +42x" gives 42. "-" and "+" give 0, because no digits follow, and a number too
// large for item_id_t gives 0 through result_out_of_range.
item_id_t readItemId(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    std::size_t end = pos;
    if (end < text.size() && (text[end] == '-' || text[end] == '+'))
        ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    std::string_view number = text.substr(pos, end - pos);
    // std::from_chars accepts a leading '-' but not '+', so the plus sign is removed before
    // parsing.
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    item_id_t id = 0;
    const auto [last, error] = std::from_chars(number.data(), number.data() + number.size(), id);
    return error == std::errc() && last == number.data() + number.size() ? id : 0;
}

std::string itemElementId(item_id_t iid)
{
    return "iid:" + std::to_string(iid);
}

std::string itemGroupElementId(std::size_t group)
{
    return std::string(kItemGroupClass) + ":" + std::to_string(group);
}

namespace {

// The text in compatibility form with its case folded, for all of Unicode ("Straße" and "STRASSE" alike):
// a search then matches as the web view's own search would, or more widely.
std::string foldedText(const std::string &text)
{
    // The text is made valid UTF-8 first because g_utf8_normalize fails on invalid input. The
    // valid copy is also the fallback if either GLib step fails.
    const std::string valid = makeValidUtf8(text);
    const std::unique_ptr<gchar, decltype(&g_free)> normal(
        g_utf8_normalize(valid.data(), static_cast<gssize>(valid.size()), G_NORMALIZE_ALL_COMPOSE), &g_free);
    if (!normal)
        return valid;
    const std::unique_ptr<gchar, decltype(&g_free)> folded(g_utf8_casefold(normal.get(), -1), &g_free);
    return folded ? std::string(folded.get()) : valid;
}

} // namespace

// For example "a &amp;<b>b</b>\n " gives "a &b". Each run of blanks becomes one space, and no
// blank is kept at either end.
std::string searchableText(std::string_view html)
{
    std::string out;
    out.reserve(html.size() / 2);
    bool blank = true; // a blank at the start is dropped
    const auto add = [&](std::string_view text) {
        for (char c : text) {
            const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
            if (space) {
                if (!blank)
                    out += ' ';
                blank = true;
                continue;
            }
            out += c;
            blank = false;
        }
    };
    for (std::size_t at = 0; at < html.size();) {
        if (html[at] == '<') {
            const std::size_t close = html.find('>', at);
            // A '<' with no closing '>' drops the rest of the markup.
            at = close == std::string_view::npos ? html.size() : close + 1;
            continue;
        }
        if (html[at] == '&') {
            const std::size_t semicolon = html.find(';', at);
            // Only a ';' within ten characters of the '&' is tried, which bounds the name passed
            // to referencedText.
            if (semicolon != std::string_view::npos && semicolon - at <= 10) {
                if (const std::optional<std::string> text =
                        referencedText(html.substr(at + 1, semicolon - at - 1))) {
                    add(*text);
                    at = semicolon + 1;
                    continue;
                }
            }
        }
        add(html.substr(at, 1));
        ++at;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return foldedText(out);
}

HeadlinePageModel::HeadlinePageModel()
    : HeadlinePageModel(loadHtmlResource(kHtmlHeadlinePage), loadHtmlResource(kHtmlHeadlineItem),
                        {std::make_shared<zandrel::IPPFixRelLinks>()})
{
}

// The link texts are translated before cutting, so itemPieces_ holds the translated texts and
// fillItemTemplate never translates again.
HeadlinePageModel::HeadlinePageModel(std::string pageTemplate, std::string itemTemplate, Policies policies)
    : pageTemplate_(std::move(pageTemplate)), itemTemplate_(translateTemplateLinks(std::move(itemTemplate))),
      itemPieces_(cutTemplate(itemTemplate_, itemFields)), policies_(std::move(policies))
{
}

std::string HeadlinePageModel::buildPage(Zdb &db, channel_id_t cid)
{
    // With no limit on first items, every item goes into the document, no groups are made, and the
    // single document is returned.
    return buildPageParts(db, cid, std::numeric_limits<std::size_t>::max()).document;
}

HeadlinePageParts HeadlinePageModel::buildPageParts(Zdb &db, channel_id_t cid, std::size_t firstItems)
{
    // This sink gathers the pieces in the order buildPage produces them: the document first, then
    // one entry in more per group.
    struct Collect : HeadlinePageSink {
        HeadlinePageParts parts;
        void document(std::string html) override { parts.document = std::move(html); }
        void piece(std::string html) override { parts.more.push_back(std::move(html)); }
    } collect;
    buildPage(db, cid, collect, firstItems);
    return std::move(collect.parts);
}

void HeadlinePageModel::buildPage(Zdb &db, channel_id_t cid, HeadlinePageSink &sink, std::size_t firstItems)
{
    // Each group is built right after the document, in page order, so the result is a complete
    // page.
    beginPage(db, cid, sink, firstItems);
    for (std::size_t group = 0; group < groupCount(); ++group)
        sink.piece(buildGroup(db, group));
}

bool HeadlinePageModel::beginPage(Zdb &db, channel_id_t cid, HeadlinePageSink &sink, std::size_t firstItems)
{
    // All per-page state is reset here, so the same model can build one channel's page after
    // another's.
    cid_ = cid;
    shown_.clear();
    order_.clear();
    groupStarts_.clear();
    groupBuilt_.clear();
    if (!fixedStyle_)
        style_ = HeadlinePageStyle::fromPrefs();
    ZdbChannel channel;
    channelFound_ = db.get_channel_without_raw(cid, channel);
    pageTitle_ = channelFound_ ? channel.get_name() : std::string();
    ownOrigin_ = channelFound_ ? localFeedOrigin(channel.get_url()) : std::nullopt;
    imagesFromAnyHost_ = ownOrigin_.has_value();
    // Oldest first, an item without a time first, items of the same time in the order they were added: only
    // ids and times are sorted, then each item is read and written out in turn.
    if (channelFound_)
        db.get_item_times(cid, order_);
    // Times sort ascending, and items without a time (-1 or 0) come before dated ones. Equal times
    // fall back to the id.
    std::ranges::sort(order_, [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    shown_.reserve(order_.size());
    std::string body;
    ZdbItem item;
    std::size_t next = 0;
    // firstItems counts items actually written, so deleted items are skipped without shrinking the
    // first screen.
    for (; next < order_.size() && shown_.size() < firstItems; ++next) {
        // An item deleted since the ids were read is left out.
        const item_id_t iid = order_[next].first;
        if (!db.get_item(iid, item) || item.get_deleted())
            continue;
        fillItemTemplate(item, body);
        shown_.push_back(iid);
    }
    // Without a page template no groups are made and the sink gets an empty document, although
    // shown_ still lists the items written above.
    if (pageTemplate_.empty())
        order_.clear();
    // For example, with 230 items all present and firstItems 100, groups start at 100, 150 and 200
    // and hold 50, 50 and 30 items. Their ids enter shown_ now, unchecked; takeGroup removes any
    // that are gone when the group is built.
    for (std::size_t start = next; start < order_.size(); start += groupItems) {
        const std::size_t items = std::min(groupItems, order_.size() - start);
        emptyGroup(groupStarts_.size(), items, body);
        groupStarts_.push_back(start);
        for (std::size_t i = start; i < start + items; ++i)
            shown_.push_back(order_[i].first);
    }
    groupBuilt_.assign(groupStarts_.size(), false);
    auto [document, tail] = pageAroundBody();
    document += body;
    document += tail;
    sink.document(pageTemplate_.empty() ? std::string() : std::move(document));
    // The return value tells the caller whether any group is left to request.
    return !groupStarts_.empty();
}

// This is const and marks nothing built, so callers such as the search can read a group without
// consuming it.
void HeadlinePageModel::buildItems(Zdb &db, std::size_t from, std::size_t to, std::string &out,
                                   std::vector<item_id_t> *gone) const
{
    ZdbItem item;
    for (std::size_t i = from; i < to; ++i) {
        const item_id_t iid = order_[i].first;
        if (db.get_item(iid, item) && !item.get_deleted())
            fillItemTemplate(item, out);
        else if (gone != nullptr)
            gone->push_back(iid);
    }
}

std::string HeadlinePageModel::buildGroup(Zdb &db, std::size_t group)
{
    std::string out;
    // A group holds at most groupItems items, so this yields one slice at most; the slices are
    // joined into one string.
    for (const std::string &slice : takeGroup(db, group, groupItems))
        out += slice;
    return out;
}

std::vector<std::string> HeadlinePageModel::buildGroupSlices(Zdb &db, std::size_t group,
                                                             std::size_t itemsPerSlice)
{
    // A value of 0 is raised to 1, so each slice holds at least one item.
    return takeGroup(db, group, std::max<std::size_t>(itemsPerSlice, 1));
}

std::vector<std::string> HeadlinePageModel::takeGroup(Zdb &db, std::size_t group, std::size_t itemsPerSlice)
{
    std::vector<std::string> slices;
    // Each group is handed out at most once. A repeat request, or a number past the last group,
    // returns no slices.
    if (group >= groupStarts_.size() || groupBuilt_[group])
        return slices;
    const std::size_t from = groupStarts_[group];
    const std::size_t to = group + 1 < groupStarts_.size() ? groupStarts_[group + 1] : order_.size();
    std::vector<item_id_t> gone;
    std::string slice;
    std::size_t inSlice = 0;
    ZdbItem item;
    for (std::size_t i = from; i < to; ++i) {
        // An item deleted since the page was written is left out, and taken off the page's list.
        const item_id_t iid = order_[i].first;
        if (!db.get_item(iid, item) || item.get_deleted()) {
            gone.push_back(iid);
            continue;
        }
        // Space is reserved only when a new slice starts, so an emptied slice is never reserved
        // again.
        if (inSlice == 0)
            slice.reserve(itemsPerSlice * 1536);
        fillItemTemplate(item, slice);
        if (++inSlice == itemsPerSlice) {
            slices.push_back(std::move(slice));
            slice = std::string();
            inSlice = 0;
        }
    }
    if (inSlice > 0)
        slices.push_back(std::move(slice));
    // The group is marked built even when every item was gone and no slices are returned.
    groupBuilt_[group] = true;
    for (item_id_t iid : gone)
        remove(iid);
    return slices;
}

std::optional<std::size_t> HeadlinePageModel::groupOf(item_id_t iid) const
{
    if (groupStarts_.empty() || !contains(iid))
        return std::nullopt;
    // index is the item's position in order_. upper_bound finds the first group starting after it,
    // and the group before that one holds the item.
    const auto at = std::ranges::find_if(order_, [iid](const auto &entry) { return entry.first == iid; });
    const auto index = static_cast<std::size_t>(at - order_.begin());
    const auto after = std::ranges::upper_bound(groupStarts_, index);
    // No group starts at or before the index, so the item is on the first screen. For example,
    // with starts {100,150} index 50 gives nothing, while 120 gives group 0.
    if (after == groupStarts_.begin())
        return std::nullopt;
    return static_cast<std::size_t>(after - groupStarts_.begin()) - 1;
}

std::vector<std::size_t> HeadlinePageModel::unbuiltGroupsWithText(Zdb &db, std::string_view text) const
{
    // The search text is escaped first, so that after searchableText a typed "<b>" stays literal
    // text rather than being dropped as a tag, and "&" matches the markup's "&amp;".
    const std::string wanted = searchableText(escapeHtml(text));
    std::vector<std::size_t> found;
    if (wanted.empty())
        return found;
    std::string markup;
    for (std::size_t group = 0; group < groupStarts_.size(); ++group) {
        if (groupBuilt_[group])
            continue;
        const std::size_t to = group + 1 < groupStarts_.size() ? groupStarts_[group + 1] : order_.size();
        markup.clear();
        // Each unbuilt group is rendered from the database on every call, and the items already
        // written are not searched.
        buildItems(db, groupStarts_[group], to, markup, nullptr);
        if (searchableText(markup).find(wanted) != std::string::npos)
            found.push_back(group);
    }
    return found;
}

void HeadlinePageModel::clear()
{
    shown_.clear();
    // cid_ and the channel data are kept, so renderItem still works for this channel.
    order_ = {};
    groupStarts_.clear();
    groupBuilt_.clear();
}

std::string HeadlinePageModel::renderItem(const ZdbItem &item) const
{
    std::string out;
    // With no channel record the item is not rendered, and an empty string is returned.
    if (channelFound_)
        fillItemTemplate(item, out);
    return out;
}

bool HeadlinePageModel::contains(item_id_t iid) const
{
    // This is a linear search through the page's ids.
    return std::ranges::find(shown_, iid) != shown_.end();
}

bool HeadlinePageModel::remove(item_id_t iid)
{
    const auto it = std::ranges::find(shown_, iid);
    if (it == shown_.end())
        return false;
    shown_.erase(it);
    return true;
}

bool HeadlinePageModel::isLocalFeed(const std::string &channelUrl)
{
    return localFeedOrigin(channelUrl).has_value();
}

void HeadlinePageModel::fillItemTemplate(const ZdbItem &original, std::string &out) const
{
    // An empty template is checked only here, so a channel with no items builds without throwing.
    if (itemTemplate_.empty())
        throw std::runtime_error("Failed to load item template");
    // The policies change a copy, so the caller's item is never modified.
    ZdbItem item = original;
    for (const auto &policy : policies_)
        policy->process(item);

    const std::string &url = item.get_url();
    std::array<std::string, itemFields.size()> values;
    values[Iid] = std::to_string(item.get_iid());
    values[Cid] = std::to_string(cid_);
    values[Title] = escapeHtml(item.get_title());
    const ImageHosts images = imagesFromAnyHost_ ? ImageHosts::Any : ImageHosts::Public;
    // Relative links in the subtitle resolve against the site root of the item's own URL. Any
    // image host is allowed only for a local feed, together with its own origin.
    values[Subtitle] = sanitizeHtml(item.get_subtitle(), siteRootWithSlash(url), images, ownOrigin_);
    values[Unvisited] = item.get_visited() ? "0" : "1";
    values[Locked] = item.get_locked() ? "1" : "0";
    values[LockText] = escapeHtml(lockLinkText(item.get_locked()));
    // An item without a time (0 from an older library, -1 from a feed without dates) shows none.
    std::string time;
    // Zero and negative times leave the time field empty.
    if (item.get_time() > 0)
        TimeStamp(item.get_time()).formatLocal(time);
    values[Time] = escapeHtml(time);
    values[Module] = escapeHtml(moduleName_);
    base64Encode(url.data(), url.size(), values[UrlEnc]);
    values[Url] = escapeHtml(url);
    // An item is marked new only when highlighting is switched on.
    values[New] = item.get_new() && style_.hiliteNewItems ? "1" : "0";

    // One pass: every value is escaped (the subtitle sanitised) and never searched again, so a
    // placeholder name inside a feed's text stays text.
    for (std::size_t i = 0; i < itemPieces_.placeholders.size(); ++i) {
        // Placeholder i follows text i, and the template's last text is appended after the loop.
        out += itemPieces_.texts[i];
        out += values[static_cast<std::size_t>(itemPieces_.placeholders[i])];
    }
    out += itemPieces_.texts.back();
}

Rgb HeadlinePageModel::newItemBackground() const
{
    // The user's highlight has red in the low byte.
    const Rgb userHilite{static_cast<std::uint8_t>(style_.hiliteColor & 0xFF),
                         static_cast<std::uint8_t>((style_.hiliteColor >> 8) & 0xFF),
                         static_cast<std::uint8_t>((style_.hiliteColor >> 16) & 0xFF)};
    // pageNewItemBackground adjusts the user's colour to suit the palette.
    return pageNewItemBackground(palette_, userHilite);
}

std::string HeadlinePageModel::blankPage() const
{
    // On a white palette the empty string is returned, so the view keeps its own blank page.
    if (palette_.background == Rgb{255, 255, 255})
        return {};
    // The policy allows only inline styles, and the color-scheme follows whether the palette's
    // background is dark.
    return fmt::format(
        "<!DOCTYPE html><html><head><meta http-equiv=\"Content-Security-Policy\" "
        "content=\"default-src 'none'; style-src 'unsafe-inline'\"><style>:root {{ color-scheme: {}; }} "
        "html, body {{ background-color: {}; }}</style></head><body></body></html>",
        isDark(palette_.background) ? "dark" : "light", palette_.background.css());
}

std::string HeadlinePageModel::themeStyleSheet() const
{
    const Rgb newItems = newItemBackground();
    // The colour block is followed by one more rule that gives these two item classes the new-item
    // background.
    return headlinePageColourCss(palette_, newItems) +
           fmt::format(".item_1_1, .item_0_1 {{ background-color: {}; }}\n", newItems.css());
}

std::pair<std::string, std::string> HeadlinePageModel::pageAroundBody() const
{
    // The page template is cut on every call, since it is used once per page.
    const Template cut = cutTemplate(pageTemplate_, pageFields);
    const Rgb newItems = newItemBackground();
    const std::array<std::string, pageFields.size()> values{cssSafeText(style_.font),
                                                            newItems.css(),
                                                            cssSafeText(style_.fontSize),
                                                            imageSources(),
                                                            {},
                                                            headlinePageColourCss(palette_, newItems),
                                                            escapeHtml(pageTitle())};
    // The body goes where the template names it (the program's template names it once).
    std::pair<std::string, std::string> around;
    // Text goes to the first half until the first %body% and to the second half after it. A
    // further %body% adds nothing, and a template without one leaves the second half empty.
    std::string *side = &around.first;
    for (std::size_t i = 0; i < cut.placeholders.size(); ++i) {
        *side += cut.texts[i];
        if (cut.placeholders[i] == Body)
            side = &around.second;
        else
            *side += values[static_cast<std::size_t>(cut.placeholders[i])];
    }
    *side += cut.texts.back();
    return around;
}

std::string HeadlinePageModel::pageTitle() const
{
    // An empty name, or no channel at all, falls back to the caption string.
    return pageTitle_.empty() ? loadString(kStrCaptionHeadlines) : pageTitle_;
}

std::string HeadlinePageModel::fillPageTemplate(const std::string &body) const
{
    // A missing page template gives an empty page, whatever the body.
    if (pageTemplate_.empty())
        return {};
    const auto [head, tail] = pageAroundBody();
    return head + body + tail;
}
