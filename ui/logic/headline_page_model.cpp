#include "ui/logic/headline_page_model.h"

#include "engine/prefs.h"
#include "foundation/base64.h"
#include "foundation/html_sanitizer.h"
#include "foundation/public_address.h"
#include "foundation/time_stamp.h"
#include "foundation/url_utils.h"
#include "model/db/zdb.h"
#include "ui/res/html_resources.h"
#include "ui/res/string_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <set>
#include <stdexcept>
#include <utility>

namespace {

using Placeholders = std::vector<std::pair<std::string_view, std::string>>;

// The template with its placeholders replaced in one pass over the template: text put in is never
// searched again, so a title holding "%url%" shows "%url%".
std::string fillPlaceholders(std::string_view text, const Placeholders &values)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
        const auto value = std::ranges::find_if(
            values, [&](const auto &entry) { return text.substr(at).starts_with(entry.first); });
        if (value == values.end()) {
            ++at;
            continue;
        }
        out.append(text.substr(from, at - from));
        out += value->second;
        at += value->first.size();
        from = at;
    }
    out.append(text.substr(from));
    return out;
}

// The image sources of the page's content policy: the origins of the images the sanitiser kept, or
// every web address for a feed whose images may come from any host; nothing at all without images.
std::string imageSources(const std::set<std::string> &origins, bool anyHost)
{
    if (anyHost)
        return "http: https:";
    if (origins.empty())
        return "'none'";
    std::string sources;
    for (const std::string &origin : origins) {
        // A policy names hosts by name or IPv4 address only; anything else is left out (and so blocked).
        if (origin.find_first_of("[]; ,'\"") != std::string::npos)
            continue;
        if (!sources.empty())
            sources += ' ';
        sources += origin;
    }
    return sources.empty() ? "'none'" : sources;
}

int timeColumn()
{
    for (int i = 0; i < item_column_count; ++i) {
        if (std::strcmp(item_column_name(i), "time") == 0)
            return i;
    }
    throw std::logic_error("items table has no time column");
}

} // namespace

HeadlinePageStyle HeadlinePageStyle::fromPrefs()
{
    const Prefs &prefs = Prefs::instance();
    return {prefs.font(), prefs.fontSize(), prefs.hiliteNewItems(), prefs.newItemHiliteColor()};
}

std::string hiliteColorText(std::uint32_t color)
{
    return fmt::format("#{:02x}{:02x}{:02x}", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

std::string cssSafeText(std::string_view text)
{
    std::string out;
    for (char c : text) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          std::strchr(" ,.-_%'\"", c) != nullptr;
        if (safe && c != '\0')
            out += c;
    }
    return out;
}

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

HeadlinePageModel::HeadlinePageModel()
    : HeadlinePageModel(loadHtmlResource(kHtmlHeadlinePage), loadHtmlResource(kHtmlHeadlineItem),
                        {std::make_shared<zandrel::IPPFixRelLinks>()})
{
}

HeadlinePageModel::HeadlinePageModel(std::string pageTemplate, std::string itemTemplate, Policies policies)
    : pageTemplate_(std::move(pageTemplate)), itemTemplate_(std::move(itemTemplate)),
      policies_(std::move(policies))
{
}

std::string HeadlinePageModel::buildPage(Zdb &db, channel_id_t cid)
{
    cid_ = cid;
    shown_.clear();
    if (!fixedStyle_)
        style_ = HeadlinePageStyle::fromPrefs();
    ZdbChannel channel;
    channelFound_ = db.get_channel(cid, channel);
    imagesFromAnyHost_ = channelFound_ && isLocalFeed(channel.get_url());
    std::set<std::string> imageOrigins;
    std::string body;
    if (channelFound_) {
        ZdbItems items;
        db.get_items_sorted(cid, items, timeColumn(), 0);
        // The query orders by time alone; items of the same time keep the order they were added in.
        std::ranges::stable_sort(items, [](const ZdbItem &a, const ZdbItem &b) {
            return a.get_time() != b.get_time() ? a.get_time() < b.get_time() : a.get_iid() < b.get_iid();
        });
        for (const ZdbItem &item : items) {
            fillItemTemplate(item, body, &imageOrigins);
            shown_.push_back(item.get_iid());
        }
    }
    return fillPageTemplate(body, imageSources(imageOrigins, imagesFromAnyHost_));
}

void HeadlinePageModel::clear()
{
    shown_.clear();
}

std::string HeadlinePageModel::renderItem(const ZdbItem &item) const
{
    std::string out;
    if (channelFound_)
        fillItemTemplate(item, out);
    return out;
}

bool HeadlinePageModel::contains(item_id_t iid) const
{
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
    const std::optional<std::string> host = urlHost(channelUrl);
    return host && !isPublicHost(*host);
}

void HeadlinePageModel::fillItemTemplate(const ZdbItem &original, std::string &out,
                                         std::set<std::string> *imageOrigins) const
{
    if (itemTemplate_.empty())
        throw std::runtime_error("Failed to load item template");
    ZdbItem item = original;
    for (const auto &policy : policies_)
        policy->process(item);

    const std::string &url = item.get_url();
    std::string urlEncoded;
    base64Encode(url.data(), url.size(), urlEncoded);
    std::string time;
    TimeStamp(item.get_time()).formatLocal(time);

    // Every value is escaped (the subtitle sanitised) and put in by one pass over the template, so feed
    // text is never read as a placeholder or as markup of the page.
    const ImageHosts images = imagesFromAnyHost_ ? ImageHosts::Any : ImageHosts::Public;
    out += fillPlaceholders(
        itemTemplate_,
        {
            {"%iid%", std::to_string(item.get_iid())},
            {"%cid%", std::to_string(cid_)},
            {"%title%", escapeHtml(item.get_title())},
            {"%subtitle%", sanitizeHtml(item.get_subtitle(), siteRootWithSlash(url), images, imageOrigins)},
            {"%unvisited%", item.get_visited() ? "0" : "1"},
            {"%locked%", item.get_locked() ? "1" : "0"},
            {"%locktext%", escapeHtml(loadString(item.get_locked() ? kStrUnlock : kStrLock))},
            {"%time%", escapeHtml(time)},
            {"%module%", escapeHtml(moduleName_)},
            {"%url_enc%", urlEncoded},
            {"%url%", escapeHtml(url)},
            {"%new%", item.get_new() && style_.hiliteNewItems ? "1" : "0"},
        });
}

std::string HeadlinePageModel::fillPageTemplate(const std::string &body,
                                                const std::string &imageSources) const
{
    if (pageTemplate_.empty())
        return {};
    return fillPlaceholders(pageTemplate_, {
                                               {"%font%", cssSafeText(style_.font)},
                                               {"%itemhilitecolor%", hiliteColorText(style_.hiliteColor)},
                                               {"%fontsize%", cssSafeText(style_.fontSize)},
                                               {"%imgsrc%", imageSources},
                                               {"%body%", body},
                                           });
}
