#pragma once
// Documents built to cost a reader time or memory: internal-entity amplification (one large entity named
// many thousand times) and elements with tens of thousands of attributes, wrapped as each document kind
// the program reads; pictures whose few bytes declare many pixels.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel::test {

// A BMP of the given size whose 8-bit run-length data ends at once: 60 bytes that decode to width x height
// pixels.
inline std::string emptyRle8Bmp(std::uint32_t width, std::uint32_t height)
{
    std::string file = "BM";
    const auto put = [&file](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file += static_cast<char>(value >> (8 * i));
    };
    for (const std::uint32_t value : {60u, 0u, 58u, 40u, width, height})
        put(value, 4);
    put(1, 2);
    put(8, 2);
    for (const std::uint32_t value : {1u, 2u, 2835u, 2835u, 1u, 0u, 0x00FF0000u})
        put(value, 4);
    file += std::string("\0\1", 2);
    return file;
}

// "<!DOCTYPE root [<!ENTITY a "xxx...">]>" with an entity of entityBytes bytes.
inline std::string bigEntityDoctype(std::string_view root, std::size_t entityBytes = 40000)
{
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + std::string(root) + " [<!ENTITY a \"" +
           std::string(entityBytes, 'x') + "\">]>\n";
}

// The entity named count times: "&a;&a;...".
inline std::string entityReferences(std::size_t count = 40000)
{
    std::string refs;
    refs.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i)
        refs += "&a;";
    return refs;
}

// A start tag body of count attributes: " a0=\"1\" a1=\"1\" ...".
inline std::string manyAttributes(std::size_t count = 30000)
{
    std::string attrs;
    for (std::size_t i = 0; i < count; ++i)
        attrs += " a" + std::to_string(i) + "=\"1\"";
    return attrs;
}

// HTML's attributes without a value: " b0 b1 ...".
inline std::string valuelessAttributes(std::size_t count = 30000)
{
    std::string attrs;
    for (std::size_t i = 0; i < count; ++i)
        attrs += " b" + std::to_string(i);
    return attrs;
}

struct HostileDocument {
    const char *name;
    std::string text;
};

// RSS, RDF, Atom and OPML documents, each amplified in element text and in an attribute value.
inline std::vector<HostileDocument> amplifiedDocuments()
{
    const std::string refs = entityReferences();
    return {
        {"rss text", bigEntityDoctype("rss") + "<rss version=\"2.0\"><channel><title>t</title><item><title>" +
                         refs + "</title></item></channel></rss>"},
        {"rss attribute", bigEntityDoctype("rss") +
                              "<rss version=\"2.0\"><channel><title>t</title>"
                              "<item><title x=\"" +
                              refs + "\">t</title></item></channel></rss>"},
        {"rdf text", bigEntityDoctype("rdf:RDF") +
                         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                         "xmlns=\"http://purl.org/rss/1.0/\"><channel><title>" +
                         refs + "</title></channel><item><title>i</title></item></rdf:RDF>"},
        {"atom text", bigEntityDoctype("feed") +
                          "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title>"
                          "<entry><title>" +
                          refs + "</title></entry></feed>"},
        {"opml attribute", bigEntityDoctype("opml") + "<opml version=\"1.0\"><body><outline text=\"" + refs +
                               "\" xmlUrl=\"http://example.com/feed\"/></body></opml>"},
        {"opml text",
         bigEntityDoctype("opml") + "<opml version=\"1.0\"><head><title>" + refs +
             "</title></head><body><outline text=\"a\" xmlUrl=\"http://example.com/f\"/></body></opml>"},
    };
}

// The same kinds with one element of many attributes.
inline std::vector<HostileDocument> attributeFloods()
{
    const std::string attrs = manyAttributes();
    return {
        {"rss", "<rss version=\"2.0\"><channel><title" + attrs +
                    ">t</title><item><title>i</title></item>"
                    "</channel></rss>"},
        {"atom", "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title><entry" + attrs +
                     "><title>i</title></entry></feed>"},
        {"opml",
         "<opml version=\"1.0\"><body><outline" + attrs + " xmlUrl=\"http://example.com/f\"/></body></opml>"},
        {"html", "<html><body><div" + attrs + "><a href=\"/x\">x</a></div></body></html>"},
        {"html without values", "<html><body><div" + valuelessAttributes() + "><p></p></div></body></html>"},
    };
}

} // namespace zandrel::test
