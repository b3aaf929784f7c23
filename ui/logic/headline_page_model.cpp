#include "ui/logic/headline_page_model.h"

#include "engine/prefs.h"
#include "foundation/base64.h"
#include "foundation/html_sanitizer.h"
#include "foundation/time_stamp.h"
#include "foundation/url_utils.h"
#include "model/db/zdb.h"
#include "ui/res/html_resources.h"
#include "ui/res/string_table.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fmt/format.h>
#include <stdexcept>

namespace {

// Replaces every occurrence of name in text, in one pass: text put in is not searched again.
void replaceAll(std::string &text, std::string_view name, std::string_view value)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, from)) {
        out.append(text, from, at - from);
        out += value;
        from = at + name.size();
    }
    if (from == 0)
        return;
    out.append(text, from, std::string::npos);
    text.swap(out);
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
    std::string body;
    if (channelFound_) {
        ZdbItems items;
        db.get_items_sorted(cid, items, timeColumn(), 0);
        // The query orders by time alone; items of the same time keep the order they were added in.
        std::ranges::stable_sort(items, [](const ZdbItem &a, const ZdbItem &b) {
            return a.get_time() != b.get_time() ? a.get_time() < b.get_time() : a.get_iid() < b.get_iid();
        });
        for (const ZdbItem &item : items) {
            fillItemTemplate(item, body);
            shown_.push_back(item.get_iid());
        }
    }
    return fillPageTemplate(body);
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

void HeadlinePageModel::fillItemTemplate(const ZdbItem &original, std::string &out) const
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

    // The order is part of the page's behaviour: a placeholder name inside a value put in by an earlier
    // step is replaced by a later one. Every value is escaped (the subtitle sanitised), so whatever a
    // later step puts into it stays text.
    std::string text = itemTemplate_;
    replaceAll(text, "%iid%", std::to_string(item.get_iid()));
    replaceAll(text, "%cid%", std::to_string(cid_));
    replaceAll(text, "%title%", escapeHtml(item.get_title()));
    replaceAll(text, "%subtitle%", sanitizeHtml(item.get_subtitle(), siteRootWithSlash(url)));
    replaceAll(text, "%unvisited%", item.get_visited() ? "0" : "1");
    replaceAll(text, "%locked%", item.get_locked() ? "1" : "0");
    replaceAll(text, "%locktext%", escapeHtml(loadString(item.get_locked() ? kStrUnlock : kStrLock)));
    replaceAll(text, "%time%", escapeHtml(time));
    replaceAll(text, "%module%", escapeHtml(moduleName_));
    replaceAll(text, "%url_enc%", urlEncoded);
    replaceAll(text, "%url%", escapeHtml(url));
    replaceAll(text, "%new%", item.get_new() && style_.hiliteNewItems ? "1" : "0");
    out += text;
}

std::string HeadlinePageModel::fillPageTemplate(const std::string &body) const
{
    if (pageTemplate_.empty())
        return {};
    std::string page = pageTemplate_;
    replaceAll(page, "%font%", cssSafeText(style_.font));
    replaceAll(page, "%itemhilitecolor%", hiliteColorText(style_.hiliteColor));
    replaceAll(page, "%fontsize%", cssSafeText(style_.fontSize));
    replaceAll(page, "%body%", body);
    return page;
}
