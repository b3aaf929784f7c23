/*
 * Loads the older XML channel library into memory: its channels, a folder tree, the id counters,
 * each channel's cached items and the digests of items already dealt with. Each loader goes
 * through loadFile, which reads the file whole within a size cap and hands an XML text reader to
 * the matching reading code. Folders come in two shapes: flat "LibFolder" elements naming their
 * parent, placed by addFlatFolder, and one nested "Folders" element read recursively. Either way
 * index_ maps folder ids to nodes of the tree owned by root_, and special_ points at folder -1.
 * ChannelLibrary's methods here take the recursive lock, so calls among them while it is held do
 * not deadlock.
 */
#include "model/channel_library.h"

#include "foundation/data_folder.h"
#include "foundation/file_reader.h"
#include "foundation/file_utils.h"
#include "foundation/log_file.h"
#include "foundation/message_pump.h"
#include "foundation/xml_parser.h"

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

// The older files were a few megabytes at most; a larger file is refused rather than read whole.
constexpr std::uint64_t maxLibraryFileSize = 512ull * 1024 * 1024;
// readContent runs the message pump only once at least this much time has passed since its last
// run, so messages are handled during a long read but not on every node.
constexpr std::chrono::milliseconds pumpInterval{50};

// Runs the loader on a text reader over the file; a damaged document is logged with the loader's name.
void loadFile(const std::string &path, const char *loaderName,
              const std::function<void(xmlTextReader *)> &load)
{
    // A file that FileReader cannot give whole ends here as cannotOpen, the same code a missing
    // file gets.
    FileReader file(path, maxLibraryFileSize);
    if (!file.isValid())
        throw XmlPersistException(XmlPersistException::cannotOpen, path);
    XmlTextReader reader(std::string(file.contents()), path);
    if (!reader)
        throw XmlPersistException(XmlPersistException::cannotOpen, path);
    try {
        load(reader.reader());
    } catch (const XmlException &e) {
        // With no log instance the error is only rethrown; either way the caller gets the original
        // XmlException.
        if (LogFile *log = LogFile::instance())
            log->logError("XML exception in %s, code = %d", loaderName, e.code());
        throw;
    }
}

// The error_code overload never throws: a path whose existence cannot be checked counts as
// missing.
bool fileExists(const std::string &path)
{
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

// --- LibFolder -------------------------------------------------------------------------------------------

LibFolder::LibFolder(std::int32_t id, std::int32_t parentId, std::string name)
    : id_(id), parentId_(parentId), name_(std::move(name))
{
}

void LibFolder::readAttributes(xmlTextReader *reader)
{
    // A missing id reads as 0, which addFlatFolder turns into a fresh id from nextFolderId_.
    readIntAttribute(reader, "id", id_, 0);
    readIntAttribute(reader, "parentid", parentId_, 0);
    readBoolAttribute(reader, "expanded", expanded_, false);
    readIntAttribute(reader, "selChannelIndex", selChannelIndex_, -1);
    readWideStringAttribute(reader, "folderName", name_);
}

void LibFolder::readChildren(xmlTextReader *reader)
{
    // Cleared first, so reading into the same folder twice does not append the ids again.
    channelIds_.clear();
    // <LibFolder .../> has no end tag: reading on would swallow the elements that follow it.
    if (isEmptyElement(reader))
        return;
    // The loop stops at the first end tag it meets, so for that to be the folder's own, readText
    // and readFolders must leave the reader past their elements' end tags.
    while (readNode(reader) == 1 && !isEndElement(reader)) {
        if (isStartElementNamed(reader, "ChannelId")) {
            if (isEmptyElement(reader))
                continue;
            std::string text;
            readText(reader, "ChannelId", text);
            // An empty ChannelId adds no id.
            if (!text.empty())
                channelIds_.push_back(parseInt32(text.c_str()));
        } else if (isStartElementNamed(reader, "Folders") && !isEmptyElement(reader)) {
            readFolders(reader);
        }
    }
}

void LibFolder::readFolders(xmlTextReader *reader)
{
    // Each child folder reads itself through read, so the tree is as deep as the document's
    // nesting.
    while (readNode(reader) == 1 && !isEndElementNamed(reader, "Folders")) {
        if (isStartElementNamed(reader, "LibFolder")) {
            auto child = std::make_unique<LibFolder>();
            child->read(reader);
            addChild(std::move(child));
        }
    }
}

// children_ holds unique_ptrs, so LibFolder cannot be copied whole; the other fields are copied
// one by one.
LibFolder LibFolder::copyWithoutChildren() const
{
    LibFolder copy(id_, parentId_, name_);
    copy.expanded_ = expanded_;
    copy.selChannelIndex_ = selChannelIndex_;
    copy.channelIds_ = channelIds_;
    return copy;
}

std::size_t LibFolder::collectChannelIds(std::set<std::int32_t> &ids) const
{
    ids.insert(channelIds_.begin(), channelIds_.end());
    // The size of the whole set, not the count added: with the set {1, 2} and channel ids {2, 3},
    // this returns 3.
    return ids.size();
}

LibFolder *LibFolder::addChild(std::unique_ptr<LibFolder> child)
{
    for (auto &existing : children_) {
        if (existing->getId() == child->getId()) {
            // The old child and everything below it are destroyed here; pointers to them held
            // elsewhere must be dropped first, as addFlatFolder does.
            existing = std::move(child);
            return existing.get();
        }
    }
    children_.push_back(std::move(child));
    return children_.back().get();
}

// --- ChannelLibrary --------------------------------------------------------------------------------------

ChannelLibrary::ChannelLibrary()
{
    resetFolders(true);
}

ChannelLibrary::~ChannelLibrary() = default;

void ChannelLibrary::lock()
{
    lock_.lock();
}

void ChannelLibrary::unlock()
{
    lock_.unlock();
}

void ChannelLibrary::resetFolders(bool withSpecialFolder)
{
    // The index is cleared before the old tree goes, so it holds no pointer into it; the root
    // itself is never indexed, getFolder answers 0 directly.
    index_.clear();
    special_ = nullptr;
    root_ = std::make_unique<LibFolder>(0, 0, std::string());
    if (withSpecialFolder) {
        special_ = root_->addChild(std::make_unique<LibFolder>(-1, 0, libraryFolderName));
        index_[-1] = special_;
    }
}

void ChannelLibrary::readAttributes(xmlTextReader *reader)
{
    Guard guard(lock_);
    readIntAttribute(reader, "nextChannelId", nextChannelId_, 0);
    readIntAttribute(reader, "nextFolderId", nextFolderId_, 0);
    // A counter of 0 would hand out 0, the root's id, so it starts at 1; a selected folder of 0 is
    // read as -1, the whole library.
    if (nextFolderId_ == 0)
        nextFolderId_ = 1;
    readIntAttribute(reader, "selFolderId", selFolderId_, 0);
    if (selFolderId_ == 0)
        selFolderId_ = -1;
}

void ChannelLibrary::readChildren(xmlTextReader *reader)
{
    Guard guard(lock_);
    channels_.clear();
    resetFolders(true);
    // Every element to the end of the document is looked at; unknown elements are passed over, and
    // those inside a folder are consumed by the folder's read.
    while (readNode(reader) == 1) {
        if (nodeType(reader) != xmlNodeElement)
            continue;
        const std::string name = nodeName(reader);
        std::unique_ptr<Channel> channel;
        if (name == "LocalChannel") {
            channel = std::make_unique<LocalChannel>();
            channel->readAttributes(reader);
        } else if (name == "NetChannel" || name == "QelChannel") {
            if (name == "NetChannel")
                channel = std::make_unique<NetChannel>();
            else
                channel = std::make_unique<QelChannel>();
            channel->readEntry(reader);
        } else if (name == "LibFolder") {
            auto folder = std::make_unique<LibFolder>();
            folder->read(reader);
            addFlatFolder(std::move(folder));
        } else if (name == "Folders" && !isEmptyElement(reader)) {
            readNestedFolders(reader);
        }
        // Channels keep their file order, which is the index getChannel uses.
        if (channel)
            channels_.push_back(std::move(channel));
    }
}

void ChannelLibrary::addFlatFolder(std::unique_ptr<LibFolder> folder)
{
    // Example: with nextFolderId_ 5, a folder read without an id becomes folder 5 and the counter
    // moves to 6.
    if (folder->getId() == 0)
        folder->setId(nextFolderId_++);
    // A folder under the special folder is placed at the top level instead.
    if (folder->getParentId() == -1)
        folder->setParentId(0);
    LibFolder *parent = root_.get();
    if (folder->getParentId() != 0) {
        auto found = index_.find(folder->getParentId());
        if (found != index_.end()) {
            parent = found->second;
        } else {
            // A parent that was not read before its child: the folder is kept, at the top level.
            if (LogFile *log = LogFile::instance())
                log->logError("Library folder %d: parent folder %d not found, placed at the top",
                              folder->getId(), folder->getParentId());
            folder->setParentId(0);
        }
    }
    // A child with the same id is replaced, with everything below it.
    for (const auto &child : parent->getChildren()) {
        if (child->getId() == folder->getId()) {
            unindexTree(*child);
            break;
        }
    }
    LibFolder *placed = parent->addChild(std::move(folder));
    // A flat folder with id -1 becomes the special folder, replacing the one resetFolders made.
    indexTree(*placed);
    if (placed->getId() == -1)
        special_ = placed;
}

void ChannelLibrary::readNestedFolders(xmlTextReader *reader)
{
    // The nested form brings its own special folder, so none is made here.
    resetFolders(false);
    while (readNode(reader) == 1 && !isEndElementNamed(reader, "Folders")) {
        if (isStartElementNamed(reader, "LibFolder")) {
            // Only the first "LibFolder" inside "Folders" is read, into the root node itself: its
            // attributes overwrite the root's and its children become the top level.
            root_->read(reader);
            break;
        }
    }
    for (const auto &child : root_->getChildren()) {
        indexTree(*child);
        // The special folder is looked for only among the root's direct children.
        if (child->getId() == -1)
            special_ = child.get();
    }
}

void ChannelLibrary::indexTree(LibFolder &folder)
{
    index_[folder.getId()] = &folder;
    for (const auto &child : folder.getChildren())
        indexTree(*child);
}

void ChannelLibrary::unindexTree(const LibFolder &folder)
{
    auto found = index_.find(folder.getId());
    // The entry is erased only when it points at this very node, so an id already taken over by
    // another folder keeps its entry.
    if (found != index_.end() && found->second == &folder)
        index_.erase(found);
    if (special_ == &folder)
        special_ = nullptr;
    for (const auto &child : folder.getChildren())
        unindexTree(*child);
}

void ChannelLibrary::loadLibrary(const std::string &path)
{
    Guard guard(lock_);
    loadFile(path, "loadLibrary", [this](xmlTextReader *reader) { load(reader); });
}

void ChannelLibrary::loadItems(const std::string &path)
{
    Guard guard(lock_);
    // Cleared even when the file is missing, so an earlier load leaves nothing behind.
    contentHistory_.clear();
    if (!fileExists(path))
        return;
    // The content file is only the channels' cached items: when its XML breaks off (a file cut short by
    // a crash or a full disk), the caches read before the break are kept and loading goes on; the
    // channel whose cache was being read keeps none. The reader's error is logged by loadFile.
    try {
        loadFile(path, "loadItems", [this](xmlTextReader *reader) { readContent(reader); });
    } catch (const XmlException &) {
    }
}

void ChannelLibrary::loadHistory(const std::string &path)
{
    Guard guard(lock_);
    history_.clear();
    if (!fileExists(path))
        return;
    loadFile(path, "loadHistory", [this](xmlTextReader *reader) { history_.load(reader); });
}

void ChannelLibrary::readContent(xmlTextReader *reader)
{
    Guard guard(lock_);
    contentHistory_.clear();
    // A readNode result of 0 means the document ended at once: an empty document is of the wrong
    // shape.
    if (readNode(reader) == 0 || !isStartElementNamed(reader, "ZandrelContent"))
        throw XmlPersistException(XmlPersistException::wrongElement, "ZandrelContent");
    auto lastPump = std::chrono::steady_clock::now();
    while (readNode(reader) == 1) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump >= pumpInterval) {
            zandrel::pumpMessages();
            lastPump = now;
        }
        // An empty element holds nothing to read, so an empty FeedCache gives no cache.
        if (nodeType(reader) != xmlNodeElement || isEmptyElement(reader))
            continue;
        FeedCache cache;
        // A fresh cache per element; one whose channel id matches no channel is dropped, and only
        // the first channel with the id gets it.
        if (cache.isElement(reader)) {
            cache.read(reader);
            for (const auto &channel : channels_) {
                if (channel->getId() == cache.getChannelId()) {
                    channel->setCache(cache);
                    break;
                }
            }
        } else if (contentHistory_.isElement(reader)) {
            contentHistory_.read(reader);
        }
    }
}

std::size_t ChannelLibrary::getChannelCount() const
{
    Guard guard(lock_);
    return channels_.size();
}

const Channel *ChannelLibrary::getChannel(std::size_t index) const
{
    Guard guard(lock_);
    return index < channels_.size() ? channels_[index].get() : nullptr;
}

const Channel *ChannelLibrary::getChannelInFolder(std::int32_t folderId, std::int32_t index) const
{
    Guard guard(lock_);
    // Only the special folder -1 lists the library's channels, in the library's own order; other
    // folders give null.
    if (folderId != -1 || index < 0)
        return nullptr;
    return getChannel(static_cast<std::size_t>(index));
}

std::int32_t ChannelLibrary::getSelFolderId() const
{
    Guard guard(lock_);
    return selFolderId_;
}

std::int32_t ChannelLibrary::getNextChannelId() const
{
    Guard guard(lock_);
    return nextChannelId_;
}

std::int32_t ChannelLibrary::getNextFolderId() const
{
    Guard guard(lock_);
    return nextFolderId_;
}

std::vector<LibFolder> ChannelLibrary::getAllFolders() const
{
    Guard guard(lock_);
    std::vector<LibFolder> folders;
    // The visitor calls itself, so it is held in a std::function that the lambda captures by
    // reference.
    std::function<void(const LibFolder &)> visit = [&](const LibFolder &folder) {
        for (const auto &child : folder.getChildren()) {
            folders.push_back(child->copyWithoutChildren());
            visit(*child);
        }
    };
    visit(*root_);
    return folders;
}

const LibFolder *ChannelLibrary::getFolder(std::int32_t id) const
{
    Guard guard(lock_);
    // The root is never indexed, so it is answered here.
    if (id == 0)
        return root_.get();
    if (id == -1)
        return special_;
    auto found = index_.find(id);
    return found == index_.end() ? nullptr : found->second;
}

std::int32_t ChannelLibrary::getSelChannelIndex(std::int32_t folderId) const
{
    Guard guard(lock_);
    // getFolder takes the lock again, which the recursive mutex allows.
    const LibFolder *folder = getFolder(folderId);
    return folder == nullptr ? -1 : folder->getSelChannelIndex();
}

std::string getDataFilePath(const std::string &name)
{
    return zandrel::makeDataFilePath(name).string();
}

std::string getLibraryFilePath()
{
    return getDataFilePath(ChannelLibrary::libraryFileName);
}

std::string getContentFilePath()
{
    return getDataFilePath(ChannelLibrary::contentFileName);
}

std::string getHistoryFilePath()
{
    return getDataFilePath(ChannelLibrary::historyFileName);
}

std::string getUpdaterPath()
{
    // Installed, the updater is "zandrel3-updater" (a name of its own in a shared bin folder); in the
    // build folder and in installations made before that name, it is "updater".
    const std::string installed = makeModulePath("zandrel3-updater");
    std::error_code ec;
    // An empty path or one whose existence cannot be checked falls back to "updater".
    if (!installed.empty() && std::filesystem::exists(installed, ec))
        return installed;
    return makeModulePath("updater");
}
