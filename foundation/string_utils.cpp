#include "foundation/string_utils.h"

#include <algorithm>

namespace {

constexpr std::size_t none = std::string_view::npos;

// Byte at i, or NUL past the end: the matcher's rules are written for NUL-terminated text.
char at(std::string_view s, std::size_t i)
{
    return i < s.size() ? s[i] : '\0';
}

std::string_view upToNul(std::string_view s)
{
    return s.substr(0, s.find('\0'));
}

enum class Step { Match, Mismatch, BadPattern };

bool inRange(signed char c, signed char from, signed char to)
{
    return from <= to ? c >= from && c <= to : c >= to && c <= from;
}

// Matches the set that starts at pattern[p] ("[") against one text byte. On a match, p moves past the
// set's closing "]". A fault in the set is found only as far as the set is read: after a member matched,
// the rest is only skipped up to the "]".
Step matchSet(std::string_view pattern, std::size_t &p, char textByte)
{
    const auto c = static_cast<signed char>(textByte);
    ++p;
    bool invert = false;
    if (at(pattern, p) == '!' || at(pattern, p) == '^') {
        invert = true;
        ++p;
    }
    if (at(pattern, p) == ']')
        return Step::BadPattern;
    bool member = false;
    while (at(pattern, p) != ']') {
        if (at(pattern, p) == '\\')
            ++p;
        const auto from = static_cast<signed char>(at(pattern, p));
        if (from == '\0')
            return Step::BadPattern;
        auto to = from;
        ++p;
        if (at(pattern, p) == '-') {
            ++p;
            char end = at(pattern, p);
            if (end == '\0' || end == ']')
                return Step::BadPattern;
            if (end == '\\') {
                ++p;
                end = at(pattern, p);
                if (end == '\0')
                    return Step::BadPattern;
            }
            to = static_cast<signed char>(end);
            ++p;
        }
        if (inRange(c, from, to)) {
            member = true;
            break;
        }
    }
    if (member == invert)
        return Step::Mismatch;
    while (at(pattern, p) != ']') {
        if (at(pattern, p) == '\0')
            return Step::BadPattern;
        if (at(pattern, p) == '\\') {
            ++p;
            if (at(pattern, p) == '\0')
                return Step::BadPattern;
        }
        ++p;
    }
    ++p;
    return Step::Match;
}

// Matches the pattern character (or set) at p against text[t], moving both past it.
Step matchOne(std::string_view pattern, std::size_t &p, std::string_view text, std::size_t &t)
{
    switch (pattern[p]) {
    case '?':
        break;
    case '[': {
        const Step step = matchSet(pattern, p, text[t]);
        if (step == Step::Match)
            ++t;
        return step;
    }
    case '\\':
        ++p;
        if (p == pattern.size())
            return Step::BadPattern;
        [[fallthrough]];
    default:
        if (pattern[p] != text[t])
            return Step::Mismatch;
        break;
    }
    ++p;
    ++t;
    return Step::Match;
}

} // namespace

bool matchWildcard(std::string_view pattern, std::string_view text)
{
    pattern = upToNul(pattern);
    text = upToNul(text);

    std::size_t p = 0;
    std::size_t t = 0;
    // The last star seen: where the pattern goes on after it, the text position its rest is tried at, and
    // the character that rest must begin with ("[" when it begins with a set, which may match anything).
    std::size_t starP = none;
    std::size_t starT = 0;
    char first = '\0';
    const auto nextCandidate = [&](std::size_t from) {
        if (first == '[')
            return from < text.size() ? from : none;
        return text.find(first, from);
    };

    for (;;) {
        Step step = Step::Mismatch;
        if (p == pattern.size()) {
            if (t == text.size())
                return true;
        } else if (t == text.size()) {
            return pattern.substr(p) == "*";
        } else if (pattern[p] == '*') {
            // Further stars add nothing; each "?" among them takes one character.
            for (; p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?'); ++p) {
                if (pattern[p] == '?' && t++ == text.size())
                    return false;
            }
            if (p == pattern.size())
                return true;
            first = pattern[p];
            if (first == '\\') {
                if (p + 1 == pattern.size())
                    return false;
                first = pattern[p + 1];
            }
            // A later star replaces the earlier one for good: whatever the earlier star could absorb, the
            // later one can absorb as well, so moving the earlier one on never finds another match.
            starP = p;
            starT = nextCandidate(t);
            if (starT == none)
                return false;
            t = starT;
            continue;
        } else {
            step = matchOne(pattern, p, text, t);
            if (step == Step::Match)
                continue;
            if (step == Step::BadPattern)
                return false;
        }
        // A mismatch: try the rest after the last star one candidate further on.
        if (starP == none)
            return false;
        starT = nextCandidate(starT + 1);
        if (starT == none)
            return false;
        p = starP;
        t = starT;
    }
}

std::string collapseWhitespace(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r";
    std::string out;
    out.reserve(text.size());
    std::size_t i = text.find_first_not_of(blanks);
    while (i != none) {
        const std::size_t end = std::min(text.find_first_of(blanks, i), text.size());
        if (!out.empty())
            out += ' ';
        out.append(text.substr(i, end - i));
        i = text.find_first_not_of(blanks, end);
    }
    return out;
}

bool hasVisibleText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ' ' || (c >= '\t' && c <= '\r') || c == 0xA0)
            continue;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [&](unsigned char x, unsigned char y) { return lower(x) == lower(y); });
}
