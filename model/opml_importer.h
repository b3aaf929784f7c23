#pragma once
#include "foundation/xml_parser.h"
#include "model/db/zdb_ids.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class Zdb;
struct _xmlNode;

// An outline whose address was not taken, and why.
struct OpmlRefusal {
    std::string name; // the outline's name ("title", else "text"); may be empty
    std::string url;  // the address as the outline gave it
    std::string reason;

    // One line for the user: "Outline 'News': address 'file:///x' refused: <reason>".
    std::string text() const;
};

// Imports an OPML outline into the library: the head title becomes a folder under the given parent, every
// named outline without a feed address a folder below the enclosing one, and every outline with an
// "xmlUrl" a channel linked into each enclosing folder up to the title folder. The document is read
// through the safe XML entry point, so nothing it declares is fetched or expanded from outside. Feed
// addresses other than http and https are refused one by one (see refusals()); the rest of the outline is
// still imported. The walk is written in one transaction: a database failure leaves none of it behind.
// Folder links and counts are written once per folder, so a file of 100,000 outlines takes seconds.
class OpmlImporter {
public:
    // Parses the text when it is not empty, otherwise the file at the path (UTF-8).
    OpmlImporter(Zdb &db, std::string path, std::string_view text = {});
    virtual ~OpmlImporter();
    OpmlImporter(const OpmlImporter &) = delete;
    OpmlImporter &operator=(const OpmlImporter &) = delete;

    // A document was parsed and its root is "opml".
    bool isValid() const { return valid_; }

    // Imports the outline under the parent folder (-1: the top of the library). newFolder is the id of
    // the folder made for the head title, -1 when the outline has none. False when the importer is not
    // valid or the body holds no outline; ZdbException passes to the caller.
    bool import(folder_id_t parent, folder_id_t &newFolder);

    // Outlines refused by the last import, in document order.
    const std::vector<OpmlRefusal> &refusals() const { return refusals_; }
    // What the last import took: channels and folders made (the title folder included).
    int importedChannels() const { return importedChannels_; }
    int importedFolders() const { return importedFolders_; }

private:
    void importOutlines(const _xmlNode *first);
    void importOutline(const _xmlNode *outline);
    // Keeps the refusal and writes it, without the address, to the diagnostic log.
    void refuse(OpmlRefusal refusal);

    Zdb &db_;
    std::string path_;
    XmlDocument document_;
    bool valid_ = false;
    std::vector<folder_id_t> openFolders_;
    // The channels to link into each folder, in document order; linked after the walk, one folder at a
    // time, so that a large file does not recount a folder per outline.
    std::map<folder_id_t, std::vector<channel_id_t>> links_;
    std::vector<OpmlRefusal> refusals_;
    int importedChannels_ = 0;
    int importedFolders_ = 0;
};

// True when the document's root element is named exactly "opml"; title is then the text of the head's
// title (empty when there is none). title is cleared first.
bool isOpmlDocument(xmlDoc *document, std::string &title);

// Parses the text the way the importer does and tells whether it is an OPML document.
bool isOpmlText(std::string_view text);
