#pragma once
// The address rules of the import dialog: what the user typed (or pasted, or handed over from a "feed:"
// link) turned into the address that is fetched, and whether it can be imported at all.
#include <optional>
#include <string>
#include <string_view>

// Rewrites the "feed:" and "rss:" link forms into the web address they wrap, only where they lead the
// text (after blanks): "feed://h/x" and "rss://h/x" give "http://h/x", "feed:http://h/x" and
// "feed:https://h/x" give the wrapped address. The prefix is matched without regard to case, once. A
// "feed://" anywhere else (in a query, say) is left alone; so is every other text.
std::string normaliseFeedUrl(std::string_view text);

// The address to fetch for the text: normalised as above and passed through the shared scheme
// allow-list (http and https only). Nothing for any other text (file:, javascript:, "http://" alone, a
// text without a scheme).
std::optional<std::string> importableUrl(std::string_view text);

// True when importableUrl gives a result.
bool isImportableUrl(std::string_view text);
