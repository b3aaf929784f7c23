/*
 * Checks the libxml2 entry points of the xml_parser wrapper. A fixture writes a marker file and a
 * matching DTD into a temporary folder and serves DTDs and text from a local HTTP server. It then
 * feeds every parse path seven documents that reach for those through external entities, external
 * subsets, parameter entities and XInclude. A test passes when neither marker appears in the
 * result and the server saw no request; two control tests swap in permissive loaders to show these
 * checks would catch a leak. Further tests cover entities, recovery, encodings, HTML, threads,
 * root-name sniffing, size limits in a limited child, and stderr silence.
 */
#include "foundation/xml_parser.h"

#include "foundation/xpath.h"
#include "tests/support/hostile_documents.h"
#include "tests/support/limited_run.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <cstring>
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <thread>
#include <vector>

namespace {

using zandrel::test::LocalHttpServer;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

const char kSecret[] = "TOP-SECRET-FILE-TEXT";
const char kRemote[] = "REMOTE-ENTITY-TEXT";

// Serializes the whole tree, DTD and entity declarations included, so a marker substituted
// anywhere shows up; the buffer comes from libxml2 and is released with xmlFree.
std::string dump(xmlDoc *doc)
{
    xmlChar *text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    std::string out(reinterpret_cast<const char *>(text), static_cast<std::size_t>(size));
    xmlFree(text);
    return out;
}

// Returns the text getXPathText leaves for //title, starting from an empty string.
std::string title(xmlDoc *doc)
{
    XPathContext ctxt = createXPathContext(doc);
    std::string out;
    getXPathText(doc, ctxt.get(), "//title", out);
    return out;
}

// A local file with a secret and a server whose DTD and entities would bring text in, plus documents
// that name them in every way a document can.
class HostileDocuments : public testing::Test {
protected:
    void SetUp() override
    {
        // Runs the parser setup before any document is parsed; every test of the fixture relies on
        // it.
        initXmlParser();
        writeFile(dir_ / "secret.txt", kSecret);
        // The local DTD declares &leak; with the local marker, and the server's two DTDs declare
        // the same entity with the remote marker, so the marker that appears tells where the text
        // came from.
        writeFile(dir_ / "secret.dtd", std::string("<!ENTITY leak \"") + kSecret + "\">");
        const std::string remoteDtd = std::string("<!ENTITY leak \"") + kRemote + "\">";
        server_.serve("/evil.dtd", remoteDtd, "application/xml-dtd");
        server_.serve("/param.dtd", remoteDtd, "application/xml-dtd");
        server_.serve("/entity.txt", kRemote, "text/plain");
    }

    std::string fileUrl(const std::string &name) const { return "file://" + (dir_ / name).string(); }

    // Seven documents. The control tests below rely on the first naming the local file by absolute
    // URL and on the fourth (index 3) naming the server's external DTD subset.
    std::vector<std::string> documents() const
    {
        return {
            // external general entity naming a local file, absolute and relative to the document
            "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY xxe SYSTEM \"" + fileUrl("secret.txt") +
                "\">]>\n<rss><channel><title>a&xxe;b</title></channel></rss>",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY xxe SYSTEM \"secret.txt\">]>\n"
            "<rss><channel><title>a&xxe;b</title></channel></rss>",
            // external parameter entity naming a local DTD that declares the entity used
            "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY % p SYSTEM \"" + fileUrl("secret.dtd") +
                "\"> %p;]>\n<rss><channel><title>a&leak;b</title></channel></rss>",
            // an external DTD subset and entities on the local server
            "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"" + server_.url("/evil.dtd") +
                "\">\n<rss><channel><title>a&leak;b</title></channel></rss>",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY % p SYSTEM \"" + server_.url("/param.dtd") +
                "\"> %p;]>\n<rss><channel><title>a&leak;b</title></channel></rss>",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY ext SYSTEM \"" + server_.url("/entity.txt") +
                "\">]>\n<rss><channel><title>a&ext;b</title></channel></rss>",
            // XInclude is not processed
            "<?xml version=\"1.0\"?>\n<rss xmlns:xi=\"http://www.w3.org/2001/XInclude\"><channel><title>a"
            "<xi:include href=\"" +
                fileUrl("secret.txt") + "\" parse=\"text\"/>b</title></channel></rss>",
        };
    }

    // The document's URL places it next to the secret, so relative references point at it.
    std::string documentUrl() const { return (dir_ / "feed.xml").string(); }

    void expectNothingCameIn(const std::string &text, const std::string &doc) const
    {
        // Checks both markers, so local and remote loads are caught by one call.
        EXPECT_EQ(text.find(kSecret), std::string::npos) << doc;
        EXPECT_EQ(text.find(kRemote), std::string::npos) << doc;
    }

    TempDir dir_;
    LocalHttpServer server_;
};

TEST_F(HostileDocuments, ParseFromMemoryReadsNoFileAndFetchesNothing)
{
    for (const auto &text : documents()) {
        XmlDocument doc = parseXmlMemory(text, documentUrl());
        ASSERT_TRUE(doc) << text;
        // The title still starts with the literal 'a', so the document was read up to the refused
        // reference.
        EXPECT_EQ(title(doc.get()).substr(0, 1), "a");
        expectNothingCameIn(title(doc.get()), text);
        expectNothingCameIn(dump(doc.get()), text);
    }
    // Counted over all seven documents: no document may cause even a request whose answer is then
    // discarded.
    EXPECT_EQ(server_.totalHits(), 0);
}

TEST_F(HostileDocuments, ParseFromFileReadsNoOtherFile)
{
    for (const auto &text : documents()) {
        // The document is written next to the marker file, so its relative reference resolves
        // there; reading feed.xml itself is expected, reading any other file is not.
        writeFile(dir_ / "feed.xml", text);
        XmlDocument doc = parseXmlFile(dir_ / "feed.xml");
        ASSERT_TRUE(doc) << text;
        expectNothingCameIn(dump(doc.get()), text);
    }
    EXPECT_EQ(server_.totalHits(), 0);
}

TEST_F(HostileDocuments, TextReaderReadsNoFileAndFetchesNothing)
{
    for (const auto &text : documents()) {
        XmlTextReader reader(text, documentUrl());
        ASSERT_TRUE(reader);
        std::string seen;
        // xmlTextReaderRead gives 1 per node, 0 at the end and -1 on error, so the loop stops on
        // either of the last two.
        while (xmlTextReaderRead(reader.reader()) == 1) {
            if (const xmlChar *value = xmlTextReaderConstValue(reader.reader()))
                seen += reinterpret_cast<const char *>(value);
        }
        expectNothingCameIn(seen, text);
    }
    EXPECT_EQ(server_.totalHits(), 0);
}

struct SaxCollector {
    std::string text;
};

// Callbacks of a context from createXmlSaxContext receive the parser context, so the collector is
// reached through its _private field.
void collectCharacters(void *ctx, const xmlChar *ch, int len)
{
    auto *ctxt = static_cast<xmlParserCtxt *>(ctx);
    static_cast<SaxCollector *>(ctxt->_private)->text.append(reinterpret_cast<const char *>(ch), len);
}

TEST_F(HostileDocuments, SaxParseReadsNoFileAndFetchesNothing)
{
    xmlSAXHandler handler{};
    // The default SAX2 handlers build the tree; only the character callback is replaced, to
    // collect text.
    xmlSAXVersion(&handler, 2);
    handler.characters = collectCharacters;
    for (const auto &text : documents()) {
        SaxCollector collector;
        XmlParserContext ctxt = createXmlSaxContext(text, &handler);
        ASSERT_TRUE(ctxt);
        ctxt->_private = &collector;
        xmlParseDocument(ctxt.get());
        // The built tree is handed to an XmlDocument and the context's pointer is cleared, so the
        // tree has a single owner.
        XmlDocument built(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        EXPECT_NE(collector.text.find('a'), std::string::npos);
        expectNothingCameIn(collector.text, text);
    }
    EXPECT_EQ(server_.totalHits(), 0);
}

TEST_F(HostileDocuments, HtmlParseFetchesNoDtd)
{
    // A PUBLIC identifier with a system URL on the server: the HTML parser must not fetch the DTD,
    // and &leak; stays undeclared.
    const std::string page = "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"" +
                             server_.url("/evil.dtd") +
                             "\"><html><head><title>a</title></head><body>&leak;</body></html>";
    XmlDocument doc = parseHtmlMemory(page, server_.url("/page.html"));
    ASSERT_TRUE(doc);
    expectNothingCameIn(dump(doc.get()), page);
    EXPECT_EQ(server_.totalHits(), 0);
}

// The loader installed at start-up guards parses that do not come through this file too: libxml2's
// own defaults set to substitute entities and load external DTDs (as older code did), and a direct call
// asking for both, still read nothing.
TEST_F(HostileDocuments, RefusingLoaderGuardsEveryParseInTheProcess)
{
    // Both process-wide defaults are set to permissive values and restored after the loop;
    // xmlSubstituteEntitiesDefault returns the old value so it can be restored.
    const int oldSubstitute = xmlSubstituteEntitiesDefault(1);
    const int oldLoadDtd = xmlLoadExtDtdDefaultValue;
    xmlLoadExtDtdDefaultValue = XML_DETECT_IDS | XML_COMPLETE_ATTRS;
    for (const auto &text : documents()) {
        XmlDocument viaEntryPoint = parseXmlMemory(text, documentUrl());
        ASSERT_TRUE(viaEntryPoint);
        expectNothingCameIn(dump(viaEntryPoint.get()), text);

        // Calls libxml2 directly with entity substitution, DTD loading and XInclude requested,
        // bypassing the wrapper's options, so only the loader stands between these documents and
        // the files.
        XmlDocument direct(
            xmlReadMemory(text.data(), static_cast<int>(text.size()), documentUrl().c_str(), nullptr,
                          XML_PARSE_RECOVER | XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_DTDATTR |
                              XML_PARSE_XINCLUDE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
        // A direct parse may refuse a document; only a produced result is checked.
        if (direct)
            expectNothingCameIn(dump(direct.get()), text);
    }
    xmlSubstituteEntitiesDefault(oldSubstitute);
    xmlLoadExtDtdDefaultValue = oldLoadDtd;
    EXPECT_EQ(server_.totalHits(), 0);
}

// Shows that the documents above do reach the secret when a loader lets local files through, so the
// tests above would notice a leak.
TEST_F(HostileDocuments, ControlPermissiveLoaderWouldLeakTheFile)
{
    // The current loader is saved and put back before the assertions, so a failed ASSERT cannot
    // leave the permissive loader in place for later tests.
    const xmlExternalEntityLoader ours = xmlGetExternalEntityLoader();
    // libxml2's no-network loader still opens local files, which the first document names.
    xmlSetExternalEntityLoader(xmlNoNetExternalEntityLoader);
    const std::string text = documents().front();
    XmlDocument doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), documentUrl().c_str(), nullptr,
                                  XML_PARSE_NOENT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlSetExternalEntityLoader(ours);
    ASSERT_TRUE(doc);
    EXPECT_NE(dump(doc.get()).find(kSecret), std::string::npos);
}

xmlParserInputPtr loadAnything(const char *url, const char *, xmlParserCtxtPtr ctxt)
{
    // Opens any URL through libxml2's own input opener, with no check at all.
    return xmlNewInputFromFile(ctxt, url);
}

// The same for the network: a loader that fetches makes the server see the request.
TEST_F(HostileDocuments, ControlFetchingLoaderWouldHitTheServer)
{
    const xmlExternalEntityLoader ours = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(loadAnything);
    const std::string text = documents()[3];
    XmlDocument doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), documentUrl().c_str(), nullptr,
                      XML_PARSE_NOENT | XML_PARSE_DTDLOAD | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlSetExternalEntityLoader(ours);
    ASSERT_TRUE(doc);
    EXPECT_GT(server_.hits("/evil.dtd"), 0);
    // The remote marker arrives through the entity declared in the external subset.
    EXPECT_NE(dump(doc.get()).find(kRemote), std::string::npos);
}

TEST(XmlParser, InternalEntitiesAndCharacterReferencesAreRead)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY co \"Zandrel &amp; Co\">]>\n"
                             "<rss><channel><title>&co; &#233;&lt;x&gt;</title></channel></rss>";
    XmlDocument doc = parseXmlMemory(text);
    ASSERT_TRUE(doc);
    // The internal entity expands, &amp; inside it resolves, and &#233; becomes two UTF-8 bytes.
    EXPECT_EQ(title(doc.get()), "Zandrel & Co \xC3\xA9<x>");
}

TEST(XmlParser, RecoversBrokenDocumentsAndRefusesEmptyOnes)
{
    // Recovery keeps what parsed before the cut, and the unclosed second title is not the first
    // match.
    XmlDocument doc = parseXmlMemory("<rss><channel><title>kept</title><item><title>cut");
    ASSERT_TRUE(doc);
    EXPECT_EQ(title(doc.get()), "kept");
    // Empty input and a missing file give no document, not an empty one.
    EXPECT_FALSE(parseXmlMemory(""));
    EXPECT_FALSE(parseXmlFile("/nonexistent/folder/feed.xml"));
}

TEST(XmlParser, DeclaredAndGivenEncodingsGiveUtf8)
{
    XmlDocument declared =
        parseXmlMemory("<?xml version=\"1.0\" encoding=\"windows-1251\"?><t><title>\xCF\xF0\xE8</title></t>");
    ASSERT_TRUE(declared);
    EXPECT_EQ(title(declared.get()), "\xD0\x9F\xD1\x80\xD0\xB8");
    // The third argument names the encoding when the document declares none; the URL is left
    // empty.
    XmlDocument given = parseXmlMemory("<t><title>caf\xE9</title></t>", {}, "ISO-8859-1");
    ASSERT_TRUE(given);
    EXPECT_EQ(title(given.get()), "caf\xC3\xA9");
}

TEST(HtmlParser, ReadsTagSoupAndGivenEncoding)
{
    XmlDocument doc = parseHtmlMemory("<html><head><title>\xCF\xF0\xE8</title><link rel=icon href=/f.ico>"
                                      "</head><body><p>one<p>two</body>",
                                      "http://h/", "windows-1251");
    ASSERT_TRUE(doc);
    XPathContext ctxt = createXPathContext(doc.get());
    std::string href, text;
    EXPECT_TRUE(getXPathAttribute(ctxt.get(), "//html/head/link[@rel='icon']", "href", href));
    EXPECT_EQ(href, "/f.ico");
    EXPECT_TRUE(getXPathText(doc.get(), ctxt.get(), "//title", text));
    EXPECT_EQ(text, "\xD0\x9F\xD1\x80\xD0\xB8");
    // A second paragraph exists only if the parser closed the first <p> at the second.
    EXPECT_TRUE(getXPathText(doc.get(), ctxt.get(), "(//p)[2]", text));
    EXPECT_EQ(text, "two");
}

struct HtmlSaxRecord {
    std::vector<std::string> elements;
    std::string text;
};

void recordStart(void *ctx, const xmlChar *name, const xmlChar **)
{
    static_cast<HtmlSaxRecord *>(ctx)->elements.emplace_back(reinterpret_cast<const char *>(name));
}

void recordCharacters(void *ctx, const xmlChar *ch, int len)
{
    static_cast<HtmlSaxRecord *>(ctx)->text.append(reinterpret_cast<const char *>(ch), len);
}

TEST(HtmlParser, SaxContextCallsTheGivenHandlersWithTheGivenData)
{
    xmlSAXHandler handler{};
    handler.startElement = recordStart;
    handler.characters = recordCharacters;
    HtmlSaxRecord record;
    const std::string page = "<html><body><a href=x>caf\xE9</a></body></html>";
    // For HTML SAX the given pointer is passed straight to the callbacks, unlike the XML SAX
    // context above.
    XmlParserContext ctxt = createHtmlSaxContext(page, "ISO-8859-1", &handler, &record);
    ASSERT_TRUE(ctxt);
    htmlParseDocument(ctxt.get());
    XmlDocument built(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    EXPECT_EQ(record.elements, (std::vector<std::string>{"html", "body", "a"}));
    // Text reaches the callbacks already converted from ISO-8859-1 to UTF-8.
    EXPECT_EQ(record.text, "caf\xC3\xA9");
}

TEST(XmlParser, ParsesFromManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<int> ok(8, 0);
    for (std::size_t t = 0; t < ok.size(); ++t) {
        threads.emplace_back([t, &ok] {
            // Setup runs in every thread, so it is also exercised concurrently and repeatedly.
            initXmlParser();
            for (int i = 0; i < 50; ++i) {
                XmlDocument doc =
                    parseXmlMemory("<rss><channel><title>t" + std::to_string(t) + "</title></channel></rss>");
                // Each thread parses its own title and counts only results that match it, so
                // results crossing between threads would show.
                if (doc && title(doc.get()) == "t" + std::to_string(t))
                    ++ok[t];
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    for (int n : ok)
        EXPECT_EQ(n, 50);
}

} // namespace

namespace {

using zandrel::test::amplifiedDocuments;
using zandrel::test::attributeFloods;
using zandrel::test::describe;
using zandrel::test::LimitedOutcome;
using zandrel::test::runLimited;

std::size_t textLength(xmlDoc *doc)
{
    // Length of all text under the root element; 0 when there is no root or no text.
    xmlChar *text = xmlNodeGetContent(xmlDocGetRootElement(doc));
    const std::size_t length = text ? std::strlen(reinterpret_cast<const char *>(text)) : 0;
    xmlFree(text);
    return length;
}

// The root element's local name is read from its start tag, past whatever may come before it; bytes
// without an element give none.
TEST(XmlRootName, ReadsTheFirstStartTagOnly)
{
    // Only the first start tag counts: an entity value holding '<rss>' in the prologue, or an
    // <rss/> inside the body, does not change the answer.
    const struct {
        const char *name;
        std::string bytes;
        const char *root;
    } cases[] = {
        {"plain", "<rss version=\"2.0\"><channel/></rss>", "rss"},
        {"prefixed", "<rdf:RDF xmlns:rdf=\"urn:r\"/>", "RDF"},
        {"prologue",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- c -->\n<?pi x?>\n"
         "<!DOCTYPE feed [<!ENTITY e \"<rss>\">]>\n<feed>&e;</feed>",
         "feed"},
        {"htmlPage", "<!DOCTYPE html>\n<html><head><title>x</title></head><body><rss/></body></html>", "html"},
        {"brokenAfterTheRoot", "<html><body><p>unclosed & <b>tags</body>", "html"},
        {"text", "just text", ""},
        {"empty", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(xmlRootName(c.bytes), c.root) << c.name;
}

// Each amplified document is refused by every XML entry point, in a child with a time and memory limit
// far below what reading its expansion would take (1.6 GB of text).
TEST(XmlParserLimits, EntityAmplificationIsRefusedByEveryEntryPoint)
{
    for (const auto &doc : amplifiedDocuments()) {
        // The lambda returns true only if every path refuses: no document, a SAX parse that is not
        // well-formed, a text reader that fails, and a root-name read that finishes. Any
        // acceptance returns false early.
        const auto outcome = runLimited([&] {
            if (XmlDocument parsed = parseXmlMemory(doc.text)) {
                // Walks the whole text, so an accepted document also has to produce its expansion
                // within the limits.
                textLength(parsed.get());
                return false;
            }
            xmlSAXHandler handler{};
            xmlSAXVersion(&handler, 2);
            XmlParserContext ctxt = createXmlSaxContext(doc.text, &handler);
            if (!ctxt)
                return false;
            xmlParseDocument(ctxt.get());
            XmlDocument built(ctxt->myDoc);
            ctxt->myDoc = nullptr;
            if (ctxt->wellFormed)
                return false;
            XmlTextReader reader(doc.text);
            if (reader)
                return false;
            xmlRootName(doc.text);
            return true;
        });
        EXPECT_EQ(outcome, LimitedOutcome::Passed) << doc.name << ": " << describe(outcome);
    }
}

// A few ordinary entities, and one entity named more often than any real document would but within the
// budget, still read.
TEST(XmlParserLimits, OrdinaryEntityUseStillReads)
{
    const std::string few = zandrel::test::bigEntityDoctype("rss", 200) + "<rss><channel><title>&a;-&a;</title>"
                                                                          "</channel></rss>";
    XmlDocument doc = parseXmlMemory(few);
    ASSERT_TRUE(doc);
    // Each &a; expands to 200 characters, giving 200 + 1 + 200.
    EXPECT_EQ(title(doc.get()), std::string(200, 'x') + "-" + std::string(200, 'x'));

    // The sanitizer's realloc copies the growing text at every reference (minutes for 2 MB): its build
    // reads a tenth of them.
    const std::size_t references = zandrel::test::kSanitized ? 2000 : 20000;
    const std::string many = zandrel::test::bigEntityDoctype("rss", 100) + "<rss><channel><title>" +
                             zandrel::test::entityReferences(references) + "</title></channel></rss>";
    XmlDocument manyDoc = parseXmlMemory(many);
    ASSERT_TRUE(manyDoc);
    // Each reference adds the entity's 100 characters: 20000 references give 2,000,000 characters,
    // and 2000 give 200,000.
    EXPECT_EQ(textLength(manyDoc.get()), references * 100);
    // The text reader must accept the same document too.
    EXPECT_TRUE(XmlTextReader(many));
}

// Elements with tens of thousands of attributes are refused before libxml2 compares them pairwise; the
// same attributes spread over many elements read.
TEST(XmlParserLimits, AttributeFloodsAreRefusedAndSpreadAttributesRead)
{
    for (const auto &doc : attributeFloods()) {
        const auto outcome = runLimited([&] {
            // Flood names starting with "html" go to the HTML entry points; substr clamps, so a
            // shorter name is simply not HTML.
            const bool html = std::string_view(doc.name).substr(0, 4) == "html";
            if (html) {
                xmlSAXHandler handler{};
                return !parseHtmlMemory(doc.text) && !createHtmlSaxContext(doc.text, {}, &handler);
            }
            return !parseXmlMemory(doc.text) && !createXmlSaxContext(doc.text) && !XmlTextReader(doc.text);
        });
        EXPECT_EQ(outcome, LimitedOutcome::Passed) << doc.name << ": " << describe(outcome);
    }

    std::string spread = "<rss><channel>";
    for (int i = 0; i < 3000; ++i)
        spread += "<item" + zandrel::test::manyAttributes(10) + " t='a > b' u=\"it's\"><title>x</title></item>";
    spread += "<title>spread</title></channel></rss>";
    XmlDocument doc = parseXmlMemory(spread);
    ASSERT_TRUE(doc);
    // The first item's title comes first in document order.
    EXPECT_EQ(title(doc.get()), "x");
    EXPECT_TRUE(parseHtmlMemory("<html><body><div" + zandrel::test::manyAttributes(500) + ">x</div></body></html>"));

    // Scripts are raw text in HTML: comparisons and long token runs in them are no attributes.
    std::string tokens;
    for (int i = 0; i < 20000; ++i)
        tokens += " t" + std::to_string(i);
    std::string page = "<html><head>";
    for (int i = 0; i < 5; ++i)
        page += "<script>for(i=0;i<n" + tokens + ";i++){}</script><SCRIPT type=x>if(a<b" + tokens + "){}</SCRIPT>";
    // A raw '<' followed by 20000 tokens, in script bodies of both tag cases and in body text,
    // must not be taken as an attribute flood.
    page += "</head><body><p>a < b" + tokens + "</p></body></html>";
    EXPECT_TRUE(parseHtmlMemory(page));
}

// libxml2's own messages (here: bytes that are no text in the declared encoding) never reach the
// standard error stream.
TEST(XmlParserLimits, LibxmlMessagesStayOffStandardError)
{
    initXmlParser();
    // Both parses feed bytes the declared encoding cannot read, so libxml2 has something to
    // report; nothing may reach the captured stream.
    testing::internal::CaptureStderr();
    XmlDocument doc = parseXmlMemory("<?xml version=\"1.0\" encoding=\"windows-1251\"?><rss><channel><title>"
                                     "\x98\x98</title></channel></rss>");
    XmlDocument html = parseHtmlMemory("<html><body>\xff\xfe\x8e</body></html>", {}, "EUC-JP");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
