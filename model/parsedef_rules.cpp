/*
 * Turns a loaded definition's DOM into plain rule structures once, so later scraping needs no
 * libxml calls. readParsedefRuleSet takes the root's first element child as the rule set and reads
 * its match and linksearch options. It makes each element child a rule through readRule, which in
 * turn makes each element child or non-blank text child a pattern. parsedefRuleKind gives each
 * rule its kind from the lower-cased element name.
 */
#include "model/parsedef_rules.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>

namespace {

std::string lowerCase(std::string text)
{
    // The lambda takes unsigned char because tolower on a negative char value is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string asString(const xmlChar *text)
{
    return text ? std::string(reinterpret_cast<const char *>(text)) : std::string();
}

// The whole text of a node (an attribute's value, a text node's content).
std::string nodeContent(const xmlNode *node)
{
    xmlChar *content = xmlNodeGetContent(node);
    std::string text = asString(content);
    xmlFree(content);
    return text;
}

std::optional<std::string> attribute(const xmlNode *element, const char *name)
{
    // Attribute names compare case-sensitively here, unlike rule names. An absent attribute gives
    // nullopt, so callers can supply their own default.
    for (const xmlAttr *a = element->properties; a; a = a->next)
        if (asString(a->name) == name)
            return nodeContent(reinterpret_cast<const xmlNode *>(a));
    return std::nullopt;
}

const xmlNode *firstElementChild(const xmlNode *node)
{
    // Text, comment and other non-element nodes that come before the rule set are skipped.
    for (const xmlNode *child = node ? node->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            return child;
    return nullptr;
}

bool isBlank(const std::string &text)
{
    // An empty string counts as blank, since all_of over no characters is true.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

ParsedefPattern readElementPattern(const xmlNode *element)
{
    ParsedefPattern pattern;
    pattern.text = asString(element->name);
    for (const xmlAttr *a = element->properties; a; a = a->next) {
        ParsedefAttributePattern attr{asString(a->name), nodeContent(reinterpret_cast<const xmlNode *>(a))};
        // An empty value is stored as no value at all: for example, href="" becomes the name href
        // with no value.
        if (attr.value->empty())
            attr.value.reset();
        pattern.attributes.push_back(std::move(attr));
    }
    return pattern;
}

ParsedefRule readRule(const xmlNode *element)
{
    ParsedefRule rule;
    rule.elementName = asString(element->name);
    rule.kind = parsedefRuleKind(rule.elementName);
    // Children stay in document order. Comments and processing instructions are dropped, and
    // children nested inside a pattern element are never read.
    for (const xmlNode *child = element->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            rule.patterns.push_back(readElementPattern(child));
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            std::string text = nodeContent(child);
            if (!isBlank(text))
                rule.patterns.push_back(ParsedefPattern{true, std::move(text), {}});
        }
    }
    return rule;
}

} // namespace

bool ParsedefRuleSet::has(ParsedefRuleKind kind) const
{
    return std::any_of(rules.begin(), rules.end(), [kind](const ParsedefRule &r) { return r.kind == kind; });
}

ParsedefRuleKind parsedefRuleKind(const std::string &elementName)
{
    static const std::pair<const char *, ParsedefRuleKind> kinds[] = {
        {"start", ParsedefRuleKind::Start},       {"subheadend", ParsedefRuleKind::SubheadEnd},
        {"headline", ParsedefRuleKind::Headline}, {"subhead", ParsedefRuleKind::Subhead},
        {"link", ParsedefRuleKind::Link},         {"skipto", ParsedefRuleKind::SkipTo},
    };
    const std::string name = lowerCase(elementName);
    for (const auto &[text, kind] : kinds)
        if (name == text)
            return kind;
    // Names not in the table, including "end" itself, map to End.
    return ParsedefRuleKind::End;
}

ParsedefRuleSet readParsedefRuleSet(const _xmlNode *root)
{
    ParsedefRuleSet set;
    const xmlNode *ruleSet = firstElementChild(root);
    if (!ruleSet)
        return set;
    const std::string match = lowerCase(attribute(ruleSet, "match").value_or(""));
    // Any other or missing match value, such as "exact", falls back to Equal.
    set.match = match == "regexp"   ? ParsedefValueMatch::Wildcard
                : match == "substr" ? ParsedefValueMatch::Substring
                                    : ParsedefValueMatch::Equal;
    set.firstLinkOnly = lowerCase(attribute(ruleSet, "linksearch").value_or("")) == "first";
    for (const xmlNode *child = ruleSet->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            set.rules.push_back(readRule(child));
    return set;
}
