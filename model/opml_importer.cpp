/*
 * Reads an OPML document, parsed from the given text or else from the file, and writes its outline
 * tree into the database as folders and channels. The constructor parses and checks the root;
 * import() finds the first body outline by XPath, opens one transaction and adds a folder for a
 * non-empty head title. importOutlines walks sibling nodes and importOutline recurses into folder
 * outlines, keeping the enclosing folders as a stack in openFolders_. Channel ids gather per
 * folder in links_ and are linked after the walk, just before the commit.
 */
#include "model/opml_importer.h"

#include "foundation/log_file.h"
#include "foundation/url_utils.h"
#include "foundation/xpath.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

namespace {

XmlDocument parseOpml(const std::string &path, std::string_view text)
{
    if (!text.empty())
        return parseXmlMemory(text);
    return parseXmlFile(path);
}

std::string property(const xmlNode *node, const char *name)
{
    std::string value;
    getNodeProperty(node, name, value);
    return value;
}

// Frees the XPath result on every return path of firstBodyOutline.
struct XPathObjectFree {
    void operator()(xmlXPathObject *object) const noexcept { xmlXPathFreeObject(object); }
};
using XPathObject = std::unique_ptr<xmlXPathObject, XPathObjectFree>;

// Null when evaluation fails, the result is no node set, or the set is empty; otherwise the first
// match in document order, from which the walk follows next siblings.
const xmlNode *firstBodyOutline(xmlXPathContext *ctxt)
{
    const XPathObject result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>("//opml/body/outline"), ctxt));
    if (!result || result->type != XPATH_NODESET || result->nodesetval == nullptr ||
        result->nodesetval->nodeNr == 0)
        return nullptr;
    return result->nodesetval->nodeTab[0];
}

// Any element counts, whatever its name; text and comment nodes between outlines are passed over.
bool isOutlineElement(const xmlNode *node)
{
    return node->type == XML_ELEMENT_NODE;
}

} // namespace

std::string OpmlRefusal::text() const
{
    return "Outline '" + name + "': address '" + url + "' refused: " + reason;
}

OpmlImporter::OpmlImporter(Zdb &db, std::string path, std::string_view text)
    : db_(db), path_(std::move(path)), document_(parseOpml(path_, text))
{
    std::string title;
    valid_ = document_ && isOpmlDocument(document_.get(), title);
}

OpmlImporter::~OpmlImporter() = default;

bool OpmlImporter::import(folder_id_t parent, folder_id_t &newFolder)
{
    // Reset before the validity check, so a false return still reports an empty last import.
    refusals_.clear();
    openFolders_.clear();
    links_.clear();
    importedChannels_ = 0;
    importedFolders_ = 0;
    if (!valid_)
        return false;
    const XPathContext ctxt = createXPathContext(document_.get());
    if (!ctxt)
        return false;

    // Set before the next early return, so a body without outlines reports no title folder.
    newFolder = invalid_id;
    // An outline without a body outline adds nothing, not even the folder for its title; the title folder
    // is written with the walk, so a failure leaves neither behind.
    const xmlNode *first = firstBodyOutline(ctxt.get());
    if (first == nullptr)
        return false;
    ZdbTransaction transaction(db_);
    std::string title;
    folder_id_t titleFolder = invalid_id;
    if (getXPathText(document_.get(), ctxt.get(), "//opml/head/title", title) && !title.empty()) {
        titleFolder = db_.add_folder(parent, title);
        openFolders_.push_back(titleFolder);
        ++importedFolders_;
    }
    importOutlines(first);
    // Each folder gets its whole channel list in one call, in folder id order.
    for (const auto &[fid, cids] : links_)
        db_.add_folder_channels(fid, cids);
    transaction.commit();
    // Assigned only after the commit, so a throw leaves newFolder at invalid_id.
    newFolder = titleFolder;
    if (LogFile *log = LogFile::instance())
        log->log("OPML import: %d channel(s) and %d folder(s) taken, %d outline(s) refused", importedChannels_,
                 importedFolders_, static_cast<int>(refusals_.size()));
    return true;
}

// libxml2 refuses documents nested deeper than a few hundred elements, which bounds this recursion.
void OpmlImporter::importOutlines(const xmlNode *first)
{
    for (const xmlNode *node = first; node != nullptr; node = node->next) {
        if (isOutlineElement(node))
            importOutline(node);
    }
}

void OpmlImporter::importOutline(const xmlNode *outline)
{
    std::string name = property(outline, "title");
    if (name.empty())
        name = property(outline, "text");
    const std::string feedUrl = property(outline, "xmlUrl");

    // An outline with a feed address is a channel even when it has children or no name.
    if (!feedUrl.empty()) {
        // A channel outline; anything below it is not looked at.
        const std::optional<std::string> url = checkedUrl(feedUrl);
        if (!url) {
            refuse({name, feedUrl, "only http and https feeds are imported"});
            return;
        }
        std::string siteUrl = property(outline, "htmlUrl");
        // A refused site address is logged and dropped, but the channel is still added.
        if (!siteUrl.empty()) {
            if (std::optional<std::string> checked = checkedUrl(siteUrl)) {
                siteUrl = std::move(*checked);
            } else {
                refuse({name, siteUrl,
                        "only http and https site addresses are kept; the channel is imported "
                        "without one"});
                siteUrl.clear();
            }
        }
        ZdbChannel channel(name, property(outline, "description"), *url, siteUrl);
        const channel_id_t cid = db_.add_channel(channel);
        ++importedChannels_;
        // Example: a channel inside folder B inside A under title folder T is queued for T, A and
        // B alike.
        for (folder_id_t fid : openFolders_)
            links_[fid].push_back(cid);
        return;
    }
    // A nameless folder outline is skipped whole, so nothing below it is imported.
    if (name.empty())
        return; // neither a folder nor a channel: skipped with everything below it

    // invalid_id when there is neither a title folder nor an enclosing folder: the folder goes to
    // the top of the library.
    const folder_id_t parent = openFolders_.empty() ? invalid_id : openFolders_.back();
    openFolders_.push_back(db_.add_folder(parent, name));
    ++importedFolders_;
    if (outline->children != nullptr)
        importOutlines(outline->children);
    // Popping restores the stack, so the next sibling links to the same enclosing folders.
    openFolders_.pop_back();
}

void OpmlImporter::refuse(OpmlRefusal refusal)
{
    // The address itself stays out of the log: it may carry a user name and password.
    if (LogFile *log = LogFile::instance())
        log->logError("OPML import: outline '%s', %s address refused: %s", refusal.name,
                      urlScheme(refusal.url).empty() ? "an unnamed" : urlScheme(refusal.url), refusal.reason);
    // Kept in walk order, which is document order.
    refusals_.push_back(std::move(refusal));
}

bool isOpmlDocument(xmlDoc *document, std::string &title)
{
    title.clear();
    const xmlNode *root = document != nullptr ? xmlDocGetRootElement(document) : nullptr;
    if (root == nullptr || root->name == nullptr ||
        std::strcmp(reinterpret_cast<const char *>(root->name), "opml") != 0)
        return false;
    const XPathContext ctxt = createXPathContext(document);
    // Without an XPath context the title stays empty, yet the root alone makes the document OPML.
    if (ctxt)
        getXPathText(document, ctxt.get(), "//opml/head/title", title);
    return true;
}

bool isOpmlText(std::string_view text)
{
    const XmlDocument document = parseXmlMemory(text);
    std::string title;
    return document && isOpmlDocument(document.get(), title);
}
