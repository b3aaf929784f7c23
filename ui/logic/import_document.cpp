/*
 * Classifies a fetched document for the import dialog. testImportDocument parses it as XML and
 * tries the OPML, RSS, RDF and Atom tests in that order, keeping the first match, then downgrades
 * a feed that is not well-formed. importable and informationText then work only from the resulting
 * kind and title.
 */
#include "ui/logic/import_document.h"

#include "engine/feed_parser.h"
#include "foundation/ustring.h"
#include "foundation/xml_parser.h"
#include "model/opml_importer.h"
#include "ui/res/string_table.h"

#include <fmt/printf.h>

bool ImportDocumentTest::importable() const
{
    // Only Opml and the three feed kinds can be imported; a feed reaches them only when it is
    // well-formed.
    return kind != ImportDocumentKind::Empty && kind != ImportDocumentKind::NotRecognised &&
           kind != ImportDocumentKind::BrokenFeed;
}

std::string ImportDocumentTest::informationText() const
{
    switch (kind) {
    case ImportDocumentKind::Empty:
        return {};
    case ImportDocumentKind::NotRecognised:
        return loadString(kStrContentNotRecognised);
    case ImportDocumentKind::BrokenFeed:
        return loadString(kStrFailNotAFeed);
    case ImportDocumentKind::Opml:
        if (title.empty())
            return loadString(kStrOpmlOutline);
        return fmt::sprintf(loadString(kStrOpmlOutlineName), title);
    case ImportDocumentKind::Rss:
        return loadString(kStrRssFeed);
    case ImportDocumentKind::Rdf:
        return loadString(kStrRdfFeed);
    case ImportDocumentKind::Atom:
        return loadString(kStrAtomFeed);
    }
    return {};
}

ImportDocumentTest testImportDocument(std::string_view body)
{
    ImportDocumentTest test;
    // An empty body stays Empty and shows no text. Any other body starts as NotRecognised, which
    // is also kept when XML parsing yields no document.
    if (body.empty())
        return test;
    test.kind = ImportDocumentKind::NotRecognised;
    bool wellFormed = false;
    const XmlDocument document = parseXmlMemory(body, {}, {}, &wellFormed);
    if (!document)
        return test;
    std::string title;
    if (isOpmlDocument(document.get(), title)) {
        test.kind = ImportDocumentKind::Opml;
        // The title is made valid UTF-8 before it reaches the dialog's text.
        test.title = makeValidUtf8(title);
    } else if (isRssDocument(document.get())) {
        test.kind = ImportDocumentKind::Rss;
    } else if (isRdfDocument(document.get())) {
        test.kind = ImportDocumentKind::Rdf;
    } else if (isAtomDocument(document.get())) {
        test.kind = ImportDocumentKind::Atom;
    }
    // The refresh takes a feed only when its XML is whole (a recovered tree may miss items or mix them
    // up): the dialog promises no more than that.
    const bool feed = test.kind == ImportDocumentKind::Rss || test.kind == ImportDocumentKind::Rdf ||
                      test.kind == ImportDocumentKind::Atom;
    if (feed && !wellFormed)
        test.kind = ImportDocumentKind::BrokenFeed;
    return test;
}
