#pragma once
// The HTML templates of the headline page, by resource id.
#include <string>

inline constexpr int kHtmlHeadlinePage = 133; // the page: style sheet and the body placeholder
inline constexpr int kHtmlHeadlineItem = 136; // one item

// The text of the template with that id (ASCII); empty when there is none.
std::string loadHtmlResource(int id);
