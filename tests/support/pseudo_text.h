#pragma once
// The rule the pseudo-translation tests judge texts by: the build's pseudo-translation (po/pseudo) puts
// every line of every text of the catalogue between "⟦" and "⟧", so a shown text escapes the catalogue when
// a letter stands outside every bracket, other than in the user data the test names (channel and folder
// names). Numbers and punctuation the program adds (a count, a separator) are no text to translate.
#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>

namespace zandrel::test {

// The text with every bracketed part taken out (innermost first, so nested texts come out whole).
inline std::string outsideBrackets(std::string text)
{
    static const std::regex bracketed("⟦((?!⟦)[\\s\\S])*?⟧");
    for (std::string before; before != text;) {
        before = text;
        text = std::regex_replace(text, bracketed, " ");
    }
    return text;
}

inline bool escapesCatalogue(const std::string &text, const std::set<std::string> &userData = {})
{
    std::string outside = outsideBrackets(text);
    for (const std::string &name : userData)
        for (std::size_t at; !name.empty() && (at = outside.find(name)) != std::string::npos;)
            outside.replace(at, name.size(), " ");
    return std::any_of(outside.begin(), outside.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
}

} // namespace zandrel::test
