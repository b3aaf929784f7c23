/*
 * Reads an Atom document, version 0.3 or 1.0, into the channel record and its items. parse tells
 * the versions apart by the root element's namespace, gathers the feed fields from the root's
 * direct children, takes the site address from the links, and then turns each entry element below
 * the root into an item, up to the item cap. On 1.0 a date falls back from modified to updated to
 * published; on 0.3 only modified is read. An entry whose date text is missing or unreadable is
 * dated with the clock's now.
 */
#include "engine/feed_parser_atom.h"

#include "foundation/feed_date.h"
#include "foundation/ustring.h"
#include "foundation/xpath.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

// Only a root in exactly this namespace counts as Atom 1.0; any other namespace, or none, is read
// as 0.3.
constexpr const char *kAtom10Namespace = "http://www.w3.org/2005/Atom";

bool isAtom10(xmlDoc *document)
{
    const xmlNode *root = xmlDocGetRootElement(document);
    return root && root->ns && root->ns->href &&
           std::strcmp(reinterpret_cast<const char *>(root->ns->href), kAtom10Namespace) == 0;
}

std::optional<std::string> property(const xmlNode *node, const char *name)
{
    std::string value;
    // getNodeProperty reports whether the attribute exists: a missing one gives nothing, and a
    // present one is made valid UTF-8.
    if (!getNodeProperty(node, name, value))
        return std::nullopt;
    return makeValidUtf8(value);
}

// The address a list of link elements gives. Atom 1.0: the href of the last link whose rel is absent or
// "alternate" (the page the entry or feed stands for), or of the last link with an href when none is.
// Atom 0.3: the last link with an href.
std::string linkHref(const std::vector<const xmlNode *> &links, bool atom10)
{
    std::string alternate;
    std::string last;
    for (const xmlNode *link : links) {
        const auto href = property(link, "href");
        if (!href)
            continue;
        last = *href;
        const auto rel = property(link, "rel");
        if (!rel || *rel == "alternate")
            alternate = *href;
    }
    // Example: links (rel "self", href A), (no rel, href B), (rel "related", href C) give B on 1.0
    // and C on 0.3; with only A and C, 1.0 also falls back to C.
    return atom10 && !alternate.empty() ? alternate : last;
}

} // namespace

int FeedParserAtom::parse(ZdbChannel &channel, ZdbItems &items)
{
    channel.set_type(ChannelType::Atom);
    const xmlNode *root = document() ? xmlDocGetRootElement(document()) : nullptr;
    if (root == nullptr)
        return 0;
    const std::time_t current = now();
    const bool atom10 = isAtom10(document());

    // The feed's fields are the root's direct children, the first of each name; the links all count.
    const xmlNode *title = nullptr;
    const xmlNode *subtitle = nullptr;
    const xmlNode *tagline = nullptr;
    const xmlNode *modified = nullptr;
    const xmlNode *updated = nullptr;
    const xmlNode *published = nullptr;
    const xmlNode *icon = nullptr;
    std::vector<const xmlNode *> links;
    // Keeps only the first child of each name; every link is gathered, because linkHref chooses
    // among them.
    const auto first = [](const xmlNode *&field, const xmlNode *child) {
        if (field == nullptr)
            field = child;
    };
    for (const xmlNode *child = root->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (isElement(child, "title"))
            first(title, child);
        else if (isElement(child, "subtitle"))
            first(subtitle, child);
        else if (isElement(child, "tagline"))
            first(tagline, child);
        else if (isElement(child, "link"))
            links.push_back(child);
        else if (isElement(child, "modified"))
            first(modified, child);
        else if (isElement(child, "updated"))
            first(updated, child);
        else if (isElement(child, "published"))
            first(published, child);
        else if (isElement(child, "icon"))
            first(icon, child);
    }

    if (auto text = fieldText(title))
        channel.set_name(*text);
    auto descr = fieldText(subtitle);
    if (!descr)
        descr = fieldText(tagline);
    if (descr)
        channel.set_descr(*descr);
    if (atom10) {
        if (std::string site = linkHref(links, true); !site.empty())
            channel.set_site_url(site);
    } else if (!links.empty()) {
        if (auto site = property(links.front(), "href"))
            channel.set_site_url(*site);
    }
    // Atom 0.3 dates a feed by "modified"; Atom 1.0 by "updated" (or "published").
    auto date = fieldText(modified);
    if (!date && atom10) {
        date = fieldText(updated);
        if (!date)
            date = fieldText(published);
    }
    channel.set_published(date ? Iso8601Date(*date).toTime() : current);
    if (auto text = fieldText(icon))
        channel.set_logo_url(*text);

    int count = 0;
    // Entries are found at any depth below the root, but not inside another entry.
    for (const xmlNode *entry : descendants(root, "entry")) {
        if (!mayTakeItem(channel, count))
            break;
        const xmlNode *entryTitle = nullptr;
        const xmlNode *entryModified = nullptr;
        const xmlNode *entryUpdated = nullptr;
        const xmlNode *entryPublished = nullptr;
        std::vector<const xmlNode *> entryLinks;
        // Unlike the feed fields, the last child of each name is kept here.
        for (const xmlNode *child = entry->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (isElement(child, "title"))
                entryTitle = child;
            else if (isElement(child, "link"))
                entryLinks.push_back(child);
            else if (isElement(child, "modified"))
                entryModified = child;
            else if (isElement(child, "updated"))
                entryUpdated = child;
            else if (isElement(child, "published"))
                entryPublished = child;
        }
        // On 1.0 an empty modified falls through to updated and then to published; iso8601TimeOr
        // turns text that is no date into now.
        std::string entryDate = content(entryModified);
        if (entryDate.empty() && atom10) {
            entryDate = content(entryUpdated);
            if (entryDate.empty())
                entryDate = content(entryPublished);
        }
        const std::time_t time = iso8601TimeOr(entryDate, current);
        // Atom entries give no description, so the third field stays empty.
        items.emplace_back(channel.get_cid(), content(entryTitle), std::string(), linkHref(entryLinks, atom10),
                           time);
        ++count;
    }
    return count;
}
