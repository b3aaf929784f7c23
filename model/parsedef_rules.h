#pragma once
#include <optional>
#include <string>
#include <vector>

struct _xmlNode;

// The scraping rules of a PARSEDEF, read once from the definition document. The rule set is the root's
// first element child; its element children are the rules, in document order.

// A rule's kind, named by its element (compared ignoring case); also the scraper state it sets.
enum class ParsedefRuleKind {
    End = 0,        // "end", and any other name
    Start = 1,      // "start"
    SubheadEnd = 2, // "subheadend"
    Headline = 3,   // "headline"
    Subhead = 4,    // "subhead"
    Link = 5,       // "link"
    SkipTo = 6,     // "skipto": waits for the next headline list
};

// How attribute values are compared: the rule set's "match" attribute.
enum class ParsedefValueMatch {
    Equal,     // equal ignoring case (any other or no "match")
    Substring, // "substr": the value contains the pattern ignoring case
    Wildcard,  // "regexp": wildcard pattern ("*", "?", bracketed sets) over lower-cased texts
};

struct ParsedefAttributePattern {
    std::string name;
    std::optional<std::string> value; // absent when the pattern's attribute is empty
};

// One pattern of a rule: an element child (an element start with that name, optionally with attribute
// patterns) or a non-blank text child (a text chunk containing it).
struct ParsedefPattern {
    bool isText = false;
    std::string text; // the element name, or the text to look for
    std::vector<ParsedefAttributePattern> attributes;
};

struct ParsedefRule {
    ParsedefRuleKind kind = ParsedefRuleKind::End;
    std::string elementName; // as written in the definition
    std::vector<ParsedefPattern> patterns;
};

struct ParsedefRuleSet {
    ParsedefValueMatch match = ParsedefValueMatch::Equal;
    // "linksearch"="first": the first link of a headline is kept, later ones are ignored.
    bool firstLinkOnly = false;
    std::vector<ParsedefRule> rules;

    bool has(ParsedefRuleKind kind) const;
};

// The rule set of a definition whose root element is given: its first element child. Empty when the root
// is null or has no element child.
ParsedefRuleSet readParsedefRuleSet(const _xmlNode *root);

// The kind of a rule element's name.
ParsedefRuleKind parsedefRuleKind(const std::string &elementName);
