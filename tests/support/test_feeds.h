#pragma once
// A small RSS 2.0 document for the display tests' local servers: a channel with a title and one item per
// given title, each linking to 127.0.0.1.
#include <string>
#include <vector>

namespace zandrel::test {

inline std::string rss(const std::string &title, const std::vector<std::string> &items)
{
    std::string body = "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>" + title +
                       "</title><link>http://127.0.0.1/</link><description>d</description>";
    for (const std::string &item : items)
        body += "<item><title>" + item + "</title><link>http://127.0.0.1/" + item + "</link></item>";
    return body + "</channel></rss>";
}

// An RSS 2.0 channel titled "T" with nothing else.
inline const std::string kRssTitledT =
    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>T</title></channel></rss>";

} // namespace zandrel::test
