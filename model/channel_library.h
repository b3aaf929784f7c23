#pragma once
// The older channel library, as it was kept before the database in three XML files in the data folder:
// "ZandrelLibrary.xml" (channels, folders, id counters), "ZandrelContent.xml" (each channel's cached
// items) and "ZandrelHistory.xml" (digests of items already dealt with). It is loaded once, when the data
// folder holds a library file but no database, and then copied into the database by ZdbConverter.

#include "model/channel.h"
#include "model/feed_cache.h"
#include "model/xml_persist.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// A folder of the older library. Flat files name the parent by "parentid"; nested files hold the child
// folders in a "Folders" element.
class LibFolder : public IXmlPersist {
public:
    LibFolder() = default;
    LibFolder(std::int32_t id, std::int32_t parentId, std::string name);

    const char *elementName() const override { return "LibFolder"; }
    void readAttributes(xmlTextReader *reader) override;
    // The "ChannelId" children and a "Folders" element with child folders, up to the folder's own end
    // tag. A child with the id of an existing child replaces it.
    void readChildren(xmlTextReader *reader) override;

    // A copy without the child folders.
    LibFolder copyWithoutChildren() const;

    std::int32_t getId() const { return id_; }
    void setId(std::int32_t id) { id_ = id; }
    std::int32_t getParentId() const { return parentId_; }
    void setParentId(std::int32_t id) { parentId_ = id; }
    bool isExpanded() const { return expanded_; }
    std::int32_t getSelChannelIndex() const { return selChannelIndex_; }
    const std::string &getName() const { return name_; }
    const std::vector<std::int32_t> &getChannelIds() const { return channelIds_; }
    const std::vector<std::unique_ptr<LibFolder>> &getChildren() const { return children_; }
    // Inserts the folder's channel ids into the set; the set's size afterwards.
    std::size_t collectChannelIds(std::set<std::int32_t> &ids) const;

    // Makes the folder a child, replacing a child with the same id; the child's new place.
    LibFolder *addChild(std::unique_ptr<LibFolder> child);

private:
    void readFolders(xmlTextReader *reader);

    std::int32_t id_ = -1;
    std::int32_t parentId_ = 0;
    bool expanded_ = false;
    std::int32_t selChannelIndex_ = -1;
    std::vector<std::unique_ptr<LibFolder>> children_;
    std::string name_;
    std::vector<std::int32_t> channelIds_;
};

class ChannelLibrary : public IXmlPersist {
public:
    static constexpr const char *libraryFileName = "ZandrelLibrary.xml";
    static constexpr const char *contentFileName = "ZandrelContent.xml";
    static constexpr const char *historyFileName = "ZandrelHistory.xml";
    // The name of the special folder that stands for the whole library.
    static constexpr const char *libraryFolderName = "Library";

    // Empty: a root folder and the special folder "Library" (id -1).
    ChannelLibrary();
    ~ChannelLibrary() override;
    ChannelLibrary(const ChannelLibrary &) = delete;
    ChannelLibrary &operator=(const ChannelLibrary &) = delete;

    const char *elementName() const override { return "ZandrelLibrary"; }
    void readAttributes(xmlTextReader *reader) override;
    void readChildren(xmlTextReader *reader) override;

    // Each loader holds the library lock while it runs and replaces what it loads. A file that cannot be
    // opened throws XmlPersistException code 3 with its path; a damaged file throws XmlException (logged)
    // and a file of the wrong shape XmlPersistException. A missing content or history file leaves that
    // store empty. loadItems is the exception to the damaged file: it logs the reader's error and keeps
    // the caches read before it.
    void loadLibrary(const std::string &path);
    void loadItems(const std::string &path);
    void loadHistory(const std::string &path);
    // Reads a content document: the root "ZandrelContent" holding "FeedCache" elements (given to the
    // channel with their id) and a "FeedHistory". The message pump runs now and then, at most every 50 ms.
    void readContent(xmlTextReader *reader);

    // The recursive library lock.
    void lock();
    void unlock();

    std::size_t getChannelCount() const;
    // The channel at the index of the library's list; null outside the list.
    const Channel *getChannel(std::size_t index) const;
    // The channel at the index of the folder's list; only the whole library (-1) has one here.
    const Channel *getChannelInFolder(std::int32_t folderId, std::int32_t index) const;
    std::int32_t getSelFolderId() const;
    std::int32_t getNextChannelId() const;
    std::int32_t getNextFolderId() const;
    // Copies without child lists of every folder below the root, depth first, each before its children.
    std::vector<LibFolder> getAllFolders() const;
    // The root for 0, the special folder for -1 (null when there is none), else the folder with the id.
    const LibFolder *getFolder(std::int32_t id) const;
    // The folder's selChannelIndex, -1 when there is no such folder.
    std::int32_t getSelChannelIndex(std::int32_t folderId) const;
    const FeedHistory &getHistory() const { return history_; }
    const FeedHistory &getContentHistory() const { return contentHistory_; }

private:
    using Guard = std::lock_guard<std::recursive_mutex>;

    void resetFolders(bool withSpecialFolder);
    void addFlatFolder(std::unique_ptr<LibFolder> folder);
    void readNestedFolders(xmlTextReader *reader);
    void indexTree(LibFolder &folder);
    void unindexTree(const LibFolder &folder);

    std::vector<std::unique_ptr<Channel>> channels_;
    FeedHistory history_;
    FeedHistory contentHistory_;
    std::int32_t nextChannelId_ = 1;
    std::int32_t nextFolderId_ = 1;
    std::int32_t selFolderId_ = -1;
    std::map<std::int32_t, LibFolder *> index_;
    std::unique_ptr<LibFolder> root_;
    LibFolder *special_ = nullptr;
    mutable std::recursive_mutex lock_;
};

// Paths of the older library files in the data folder, and of the updater beside the program.
std::string getDataFilePath(const std::string &name);
std::string getLibraryFilePath();
std::string getContentFilePath();
std::string getHistoryFilePath();
std::string getUpdaterPath();
