/*
 * Tests the XPath helpers against an Atom feed and a small OPML document. The fixture parses the
 * feed before each test and builds an evaluation context with the atom and dc prefixes registered,
 * and every query runs through that context. getXPathText and getXPathAttribute return success as
 * a bool and write the output string only on a hit, which the miss tests check by seeding the
 * string first. Standalone tests cover a context without prefixes, reading an attribute from a
 * node directly, and text from bytes that are not valid UTF-8.
 */
#include "foundation/xpath.h"

#include "foundation/xml_parser.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace {

// The feed declares a default namespace, so its unprefixed elements belong to it and are reachable
// only through a registered prefix or local-name(). subtitle is empty and only the first entry has
// a link, which the miss tests rely on.
const char kAtom[] = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom" xmlns:dc="http://purl.org/dc/elements/1.1/">
  <title>Atom &amp; friends</title>
  <subtitle/>
  <link rel="self" href="http://h/feed.xml"/>
  <link rel="alternate" href="http://h/"/>
  <dc:date>2005-07-10T12:00:00Z</dc:date>
  <entry><title>first</title><link href="http://h/1"/></entry>
  <entry><title>second</title></entry>
</feed>)";

class XPathOnAtom : public testing::Test {
protected:
    void SetUp() override
    {
        doc_ = parseXmlMemory(kAtom);
        // A fatal failure here ends SetUp, so no context is ever built over a document that failed
        // to parse.
        ASSERT_TRUE(doc_);
        // Only the URIs must match the document's declarations; the prefix names are free, as the
        // standalone test shows by registering 'a' instead.
        ctxt_ = createXPathContext(doc_.get(), {{"atom", "http://www.w3.org/2005/Atom"},
                                                {"dc", "http://purl.org/dc/elements/1.1/"}});
        ASSERT_TRUE(ctxt_);
    }

    // Members are destroyed in reverse order, so ctxt_ goes before the document it evaluates
    // against.
    XmlDocument doc_;
    XPathContext ctxt_;
};

TEST_F(XPathOnAtom, RegisteredPrefixesSelectNamespacedElements)
{
    std::string out;
    // The &amp; entity comes back decoded as a plain ampersand.
    EXPECT_TRUE(getXPathText(doc_.get(), ctxt_.get(), "/atom:feed/atom:title", out));
    EXPECT_EQ(out, "Atom & friends");
    EXPECT_TRUE(getXPathText(doc_.get(), ctxt_.get(), "//dc:date", out));
    EXPECT_EQ(out, "2005-07-10T12:00:00Z");
    // XPath positions start at 1, so [2] selects the second entry.
    EXPECT_TRUE(getXPathText(doc_.get(), ctxt_.get(), "//atom:entry[2]/atom:title", out));
    EXPECT_EQ(out, "second");
}

TEST_F(XPathOnAtom, LocalNameExpressionsNeedNoPrefix)
{
    std::string out;
    EXPECT_TRUE(
        getXPathText(doc_.get(), ctxt_.get(), "//*[local-name()='feed']/*[local-name()='title']", out));
    EXPECT_EQ(out, "Atom & friends");
    // Without a prefix, a name means "no namespace" and finds nothing in an Atom document.
    EXPECT_FALSE(getXPathText(doc_.get(), ctxt_.get(), "/feed/title", out));
}

TEST_F(XPathOnAtom, AttributesOfTheFirstSelectedElement)
{
    std::string out;
    // Two links match this path; the attribute is read from the first in document order, the self
    // link.
    EXPECT_TRUE(getXPathAttribute(ctxt_.get(), "/atom:feed/atom:link", "href", out));
    EXPECT_EQ(out, "http://h/feed.xml");
    EXPECT_TRUE(getXPathAttribute(ctxt_.get(), "/atom:feed/atom:link[@rel='alternate']", "href", out));
    EXPECT_EQ(out, "http://h/");
}

TEST_F(XPathOnAtom, MissesLeaveTheOutputAlone)
{
    std::string out = "unchanged";
    EXPECT_FALSE(getXPathText(doc_.get(), ctxt_.get(), "//atom:nothing", out));
    // subtitle matches but has no child nodes, so there is no text to return and the call fails.
    EXPECT_FALSE(getXPathText(doc_.get(), ctxt_.get(), "/atom:feed/atom:subtitle", out)); // no children
    EXPECT_FALSE(getXPathText(doc_.get(), ctxt_.get(), "//atom:entry[", out));            // invalid
    // count() yields a number rather than a node set, and only node sets produce text here.
    EXPECT_FALSE(getXPathText(doc_.get(), ctxt_.get(), "count(//atom:entry)", out));      // not a node set
    // The second entry element matches but has no href attribute of its own.
    EXPECT_FALSE(getXPathAttribute(ctxt_.get(), "//atom:entry[2]", "href", out));
    EXPECT_FALSE(getXPathAttribute(ctxt_.get(), "//atom:nothing", "href", out));
    EXPECT_FALSE(getXPathText(doc_.get(), nullptr, "//atom:title", out));
    EXPECT_EQ(out, "unchanged");
}

TEST(XPath, UnregisteredPrefixSelectsNothing)
{
    XmlDocument doc = parseXmlMemory(kAtom);
    // No prefixes are registered, so atom: cannot resolve and the first query fails.
    XPathContext ctxt = createXPathContext(doc.get());
    std::string out = "unchanged";
    EXPECT_FALSE(getXPathText(doc.get(), ctxt.get(), "/atom:feed/atom:title", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_TRUE(registerXPathNamespace(ctxt.get(), "a", "http://www.w3.org/2005/Atom"));
    EXPECT_TRUE(getXPathText(doc.get(), ctxt.get(), "/a:feed/a:title", out));
    EXPECT_FALSE(createXPathContext(nullptr));
}

TEST(XPath, NodeProperty)
{
    // xmlUrl is present but empty, which lets the test tell an empty value from an absent
    // attribute.
    XmlDocument doc =
        parseXmlMemory("<opml version=\"2.0\"><body><outline text=\"A &amp; B\" xmlUrl=\"\"/></body></opml>");
    ASSERT_TRUE(doc);
    xmlNode *root = xmlDocGetRootElement(doc.get());
    std::string out = "unchanged";
    EXPECT_TRUE(getNodeProperty(root, "version", out));
    EXPECT_EQ(out, "2.0");
    // The root's first element child is body, and body's first element child is outline.
    xmlNode *outline = xmlFirstElementChild(xmlFirstElementChild(root));
    EXPECT_TRUE(getNodeProperty(outline, "text", out));
    EXPECT_EQ(out, "A & B");
    EXPECT_TRUE(getNodeProperty(outline, "xmlUrl", out));
    EXPECT_EQ(out, "");
    out = "unchanged";
    EXPECT_FALSE(getNodeProperty(outline, "htmlUrl", out));
    EXPECT_FALSE(getNodeProperty(nullptr, "text", out));
    EXPECT_EQ(out, "unchanged");
}

TEST(XPath, TextIsValidUtf8EvenFromBrokenInput)
{
    // Bytes that are not UTF-8 in a document that claims to be.
    XmlDocument doc =
        parseXmlMemory("<?xml version=\"1.0\" encoding=\"UTF-8\"?><t><title>caf\xE9 ok</title></t>");
    ASSERT_TRUE(doc);
    XPathContext ctxt = createXPathContext(doc.get());
    std::string out;
    // The result is not asserted because the parser may reject the bytes; the checks run only when
    // text comes back.
    if (getXPathText(doc.get(), ctxt.get(), "//title", out)) {
        EXPECT_NE(out.find("caf"), std::string::npos);
        EXPECT_NE(out.find("ok"), std::string::npos);
        EXPECT_EQ(out.find('\xE9'), out.find("\xC3\xA9")); // never a lone latin-1 byte
    }
}

} // namespace
