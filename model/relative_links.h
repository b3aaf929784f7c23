#pragma once
#include <string>
#include <string_view>

// Makes the links of an item's HTML summary work outside the item's own page: every quoted href and src
// attribute value inside a tag that is relative is resolved against the site root (scheme, host, "/") of
// the item's address through the shared URL resolver. Absolute values and "mailto:" values are left as
// they are. An href or src whose scheme is not allowed ("javascript:", the headline page's own "do:",
// "file:", ...) is removed with its attribute, as is a relative value that would resolve to such a
// scheme. Text outside tags, other attributes and unquoted values are not touched. An item address that
// is not absolute (no "://") leaves the text unchanged.
std::string fixRelativeLinks(std::string_view html, std::string_view itemUrl);
