#pragma once
// What a document fetched for the import dialog is: an OPML outline, one of the three feed formats, or
// nothing the import can take. The document is parsed through the one safe XML entry point, so nothing
// it declares (a DTD, an external entity naming a file or an address) is ever read or fetched.
#include <string>
#include <string_view>

enum class ImportDocumentKind {
    Empty,         // no bytes (a failed download)
    NotRecognised, // not parsed, or a document of another kind (an HTML page)
    BrokenFeed,    // a feed whose XML is broken: the refresh refuses it, so the import does too
    Opml,
    Rss,
    Rdf,
    Atom,
};

struct ImportDocumentTest {
    ImportDocumentKind kind = ImportDocumentKind::Empty;
    // The head title of an outline (valid UTF-8; may be empty).
    std::string title;

    // The import can take it.
    bool importable() const;
    // The dialog's "Link information" line: "OPML outline "News & Views"", "RSS Feed", "Content not
    // recognised"...; empty for an empty document.
    std::string informationText() const;
};

ImportDocumentTest testImportDocument(std::string_view body);
