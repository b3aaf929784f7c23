/*
 * Checks testImportDocument, which sorts a document body into an ImportDocumentKind, gives the
 * dialog's information text and says whether the document is importable. A table covers outlines,
 * the three feed formats, HTML, plain text, broken feeds and an empty body. Further tests check
 * that an outline title in a declared non-UTF-8 encoding comes back as UTF-8. They also check that
 * external entities are neither read from disk nor fetched from a local HTTP server.
 */
#include "ui/logic/import_document.h"

#include "tests/support/local_http_server.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <string>

using zandrel::test::LocalHttpServer;
using zandrel::test::TempDir;
using zandrel::test::writeFile;

TEST(ImportDocument, ClassifiesOutlinesFeedsPagesAndNothing)
{
    struct Case {
        const char *name;
        std::string body;
        ImportDocumentKind kind;
        const char *information;
    };
    // The &amp; in the first title shows that entities are decoded in the information text. An
    // outline without a title gets just "OPML outline", and an empty body gets empty text.
    const Case cases[] = {
        {"outline with a title holding &",
         "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>News &amp; Views</title></head>"
         "<body><outline text=\"a\" xmlUrl=\"http://a.test/\"/></body></opml>",
         ImportDocumentKind::Opml, "OPML outline \"News & Views\""},
        {"outline without a title", "<opml><head/><body/></opml>", ImportDocumentKind::Opml, "OPML outline"},
        {"RSS", "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title></channel></rss>",
         ImportDocumentKind::Rss, "RSS Feed"},
        {"RDF",
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
         "xmlns=\"http://purl.org/rss/1.0/\"><channel/></rdf:RDF>",
         ImportDocumentKind::Rdf, "RDF Feed"},
        {"Atom", "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title></feed>",
         ImportDocumentKind::Atom, "Atom Feed"},
        {"HTML page", "<!DOCTYPE html><html><head><title>x</title></head><body><p>hi</body></html>",
         ImportDocumentKind::NotRecognised, "Content not recognised"},
        {"plain text", "just some words", ImportDocumentKind::NotRecognised, "Content not recognised"},
        // The refresh refuses a feed whose XML is broken, so the dialog promises nothing for it.
        {"RSS with broken XML",
         "<rss version=\"2.0\"><channel><title>t</title><item><title>a</channel></rss>",
         ImportDocumentKind::BrokenFeed,
         "The document is not a readable feed (broken XML, or no feed at all)"},
        {"Atom cut short", "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>t</title><entry>",
         ImportDocumentKind::BrokenFeed,
         "The document is not a readable feed (broken XML, or no feed at all)"},
        {"empty", "", ImportDocumentKind::Empty, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ImportDocumentTest test = testImportDocument(c.body);
        EXPECT_EQ(test.kind, c.kind);
        EXPECT_EQ(test.informationText(), c.information);
        // In this table only Opml, Rss, Rdf and Atom are importable; a broken feed is recognised
        // but still refused.
        const bool importable = c.kind != ImportDocumentKind::Empty &&
                                c.kind != ImportDocumentKind::NotRecognised &&
                                c.kind != ImportDocumentKind::BrokenFeed;
        EXPECT_EQ(test.importable(), importable);
    }
}

TEST(ImportDocument, OutlineTitleIsMadeValidUtf8)
{
    // The XML declaration names ISO-8859-1, so the single byte in the title must be converted to
    // its UTF-8 form rather than passed through.
    const ImportDocumentTest test =
        testImportDocument("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><opml><head><title>Caf\xe9</title>"
                           "</head><body/></opml>");
    EXPECT_EQ(test.kind, ImportDocumentKind::Opml);
    EXPECT_EQ(test.title, "Caf\xc3\xa9");
}

TEST(ImportDocument, ExternalEntitiesNamingAFileOrALocalAddressAreNeitherReadNorFetched)
{
    TempDir dir;
    writeFile(dir / "secret.txt", "SECRET-CONTENT");
    LocalHttpServer server;
    server.serve("/entity", "FETCHED-CONTENT", "text/plain");
    server.serve("/dtd", "<!ENTITY remote \"FETCHED-DTD\">", "application/xml-dtd");

    const std::string fileEntity = "file://" + (dir / "secret.txt").string();
    // Three routes for pulling outside content into the title: a SYSTEM entity naming a local
    // file, a SYSTEM entity naming an HTTP address, and an external DTD that defines the entity.
    // Each document must still be classified as an outline.
    const std::string documents[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY x SYSTEM \"" + fileEntity +
            "\">]><opml><head><title>&x;</title></head><body/></opml>",
        "<?xml version=\"1.0\"?><!DOCTYPE opml [<!ENTITY x SYSTEM \"" + server.url("/entity") +
            "\">]><opml><head><title>&x;</title></head><body/></opml>",
        "<?xml version=\"1.0\"?><!DOCTYPE opml SYSTEM \"" + server.url("/dtd") +
            "\"><opml><head><title>&remote;</title></head><body/></opml>",
    };
    for (const std::string &document : documents) {
        SCOPED_TRACE(document);
        const ImportDocumentTest test = testImportDocument(document);
        EXPECT_EQ(test.kind, ImportDocumentKind::Opml);
        EXPECT_EQ(test.title.find("SECRET"), std::string::npos) << test.title;
        EXPECT_EQ(test.title.find("FETCHED"), std::string::npos) << test.title;
    }
    // Counting server hits catches a fetch whose result was dropped rather than placed in the
    // title.
    EXPECT_EQ(server.totalHits(), 0);
}
