#include "engine/feed_parser_atom.h"

#include "foundation/feed_date.h"
#include "foundation/ustring.h"
#include "foundation/xpath.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

constexpr const char *kAtom10Namespace = "http://www.w3.org/2005/Atom";

bool isAtom10(xmlDoc *document)
{
    const xmlNode *root = xmlDocGetRootElement(document);
    return root && root->ns && root->ns->href &&
           std::strcmp(reinterpret_cast<const char *>(root->ns->href), kAtom10Namespace) == 0;
}

std::string localName(const xmlNode *node)
{
    return node->name ? reinterpret_cast<const char *>(node->name) : "";
}

std::optional<std::string> property(const xmlNode *node, const char *name)
{
    std::string value;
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
    return atom10 && !alternate.empty() ? alternate : last;
}

// The direct children of an element with a local name, in document order.
std::vector<const xmlNode *> children(const xmlNode *element, const char *name)
{
    std::vector<const xmlNode *> found;
    for (const xmlNode *child = element->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && localName(child) == name)
            found.push_back(child);
    return found;
}

} // namespace

int FeedParserAtom::parse(ZdbChannel &channel, ZdbItems &items)
{
    channel.set_type(ChannelType::Atom);
    const XPathContext context = createXPathContext(document());
    if (!context)
        return 0;
    const std::time_t current = now();
    const bool atom10 = isAtom10(document());

    if (auto title = text(context.get(), "//*[local-name()='feed']/*[local-name()='title']"))
        channel.set_name(*title);
    auto descr = text(context.get(), "//*[local-name()='feed']/*[local-name()='subtitle']");
    if (!descr)
        descr = text(context.get(), "//*[local-name()='feed']/*[local-name()='tagline']");
    if (descr)
        channel.set_descr(*descr);

    if (atom10) {
        std::vector<const xmlNode *> links;
        for (const xmlNode *link : nodes(context.get(), "//*[local-name()='feed']/*[local-name()='link']"))
            links.push_back(link);
        if (std::string site = linkHref(links, true); !site.empty())
            channel.set_site_url(site);
    } else if (auto site =
                   attribute(context.get(), "//*[local-name()='feed']/*[local-name()='link']", "href")) {
        channel.set_site_url(*site);
    }

    // Atom 0.3 dates a feed by "modified"; Atom 1.0 by "updated" (or "published").
    auto modified = text(context.get(), "//*[local-name()='feed']/*[local-name()='modified']");
    if (!modified && atom10) {
        modified = text(context.get(), "//*[local-name()='feed']/*[local-name()='updated']");
        if (!modified)
            modified = text(context.get(), "//*[local-name()='feed']/*[local-name()='published']");
    }
    channel.set_published(modified ? Iso8601Date(*modified).toTime() : current);
    if (auto icon = text(context.get(), "//*[local-name()='feed']/*[local-name()='icon']"))
        channel.set_logo_url(*icon);

    int count = 0;
    for (const xmlNode *entry : nodes(context.get(), "//*[local-name()='entry']")) {
        auto fields = childContents(entry);
        std::string date = fields["modified"];
        if (date.empty() && atom10)
            date = !fields["updated"].empty() ? fields["updated"] : fields["published"];
        std::time_t time = current;
        if (!date.empty()) {
            if (const std::time_t parsed = Iso8601Date(date).toTime(); parsed != -1)
                time = parsed;
        }
        items.emplace_back(channel.get_cid(), fields["title"], std::string(),
                           linkHref(children(entry, "link"), atom10), time);
        ++count;
    }
    return count;
}
