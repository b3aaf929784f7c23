/*
 * Turns a confirmed import into library changes: an address with its fetched document, or a file
 * read whole. Each entry point runs its work inside guarded, which turns a thrown error into a
 * Failed outcome carrying a string-table message and logs database and other errors. An outline
 * goes through OpmlImporter. A single channel goes through addChannel, which adds it and links it
 * into the current folder in one transaction.
 */
#include "ui/logic/import_actions.h"

#include "foundation/file_reader.h"
#include "foundation/log_file.h"
#include "model/channel_file_record.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"
#include "model/opml_importer.h"
#include "ui/logic/dir_import.h"
#include "ui/logic/import_url.h"
#include "ui/res/string_table.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// Builds a Failed outcome (the default kind) that carries only the message id and the icon flag.
ImportOutcome failed(int message, bool error = false)
{
    ImportOutcome outcome;
    outcome.message = message;
    outcome.messageIsError = error;
    return outcome;
}

// At the top of the library there is no folder to link into: every channel is in the library.
void linkIntoFolder(Zdb &db, folder_id_t folder, channel_id_t cid)
{
    if (is_valid_id(folder))
        db.add_folder_channel(folder, cid);
}

// The importer fills outcome.folder. Its refusals become one line each in refused, and the outline
// still counts as imported; only a false from import fails it.
ImportOutcome importOutline(Zdb &db, folder_id_t currentFolder, const std::string &path,
                            const std::string &document)
{
    OpmlImporter importer(db, path, document);
    ImportOutcome outcome;
    if (!importer.import(currentFolder, outcome.folder))
        return failed(kStrUnknownFormat);
    outcome.kind = ImportOutcome::Kind::Outline;
    for (const OpmlRefusal &refusal : importer.refusals())
        outcome.refused.push_back(refusal.text());
    return outcome;
}

ImportOutcome addChannel(Zdb &db, folder_id_t currentFolder, ZdbChannel &channel)
{
    // commit is reached only when add_channel and the folder link have both returned without
    // throwing.
    ZdbTransaction transaction(db);
    ImportOutcome outcome;
    outcome.channel = db.add_channel(channel);
    linkIntoFolder(db, currentFolder, outcome.channel);
    transaction.commit();
    outcome.kind = ImportOutcome::Kind::Channel;
    return outcome;
}

// The catches run from specific to general: out of memory gets the error icon, a database error
// reads as cannot-add, and any other exception as unknown format. The operation name prefixes the
// log line.
template <class Work> ImportOutcome guarded(const char *operation, Work work)
{
    try {
        return work();
    } catch (const std::bad_alloc &) {
        return failed(kStrOutOfMemory, true);
    } catch (const ZdbException &e) {
        LogFile::instance()->logError("%s: %s", operation, e.what());
        return failed(kStrCannotAddChannel);
    } catch (const std::exception &e) {
        // An unreadable channel file, a definition that does not load, a refused address.
        LogFile::instance()->logError("%s: %s", operation, e.what());
        return failed(kStrUnknownFormat);
    }
}

} // namespace

ImportOutcome importUrl(Zdb &db, folder_id_t currentFolder, const std::string &url,
                        const std::string &document)
{
    return guarded("importUrl", [&] {
        // A document that is OPML text is imported as an outline whatever the address is, with an
        // empty path.
        if (isOpmlText(document))
            return importOutline(db, currentFolder, {}, document);
        // Only a web address becomes a channel, with a "feed:" or "rss:" wrapper taken off (the dialog
        // gives it so; other callers may not).
        const std::optional<std::string> address = importableUrl(url);
        if (!address) {
            LogFile::instance()->logError("importUrl: %s", "refused an address that is not http or https");
            return failed(kStrCannotAddChannel);
        }
        // Named by its address until the first refresh gives it the feed's title; the fetched document is
        // not kept, the refresh downloads it again.
        ZdbChannel channel(*address, "", *address, "");
        return addChannel(db, currentFolder, channel);
    });
}

ImportFile readImportFile(const std::string &path)
{
    // bytes stays empty when the reader is not valid, so importFile can tell an unreadable file
    // from an empty one.
    ImportFile file{path, std::nullopt};
    const FileReader reader(path, kMaxDocumentBytes);
    if (reader.isValid())
        file.bytes = std::string(reader.contents());
    return file;
}

std::optional<std::uint64_t> importFileSize(const std::string &path)
{
    struct stat info {};
    // A failed stat, or anything but a regular file such as a FIFO, gives nothing.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

ImportOutcome importFile(Zdb &db, folder_id_t currentFolder, const ImportFile &file)
{
    return guarded("importFile", [&] {
        if (!file.bytes) {
            LogFile::instance()->logError("importFile: %s: %s", file.path,
                                          "not a regular file of a size the program reads");
            return failed(kStrUnknownFormat);
        }
        // A file that is not a channel file is tried as an outline, except an empty file, which is
        // refused at once.
        if (!DirImport::isChannelFile(file.path)) {
            if (file.bytes->empty())
                return failed(kStrUnknownFormat);
            return importOutline(db, currentFolder, file.path, *file.bytes);
        }
        ZdbChannel channel;
        load_from_bytes(channel, file.path, *file.bytes);
        return addChannel(db, currentFolder, channel);
    });
}

ImportOutcome importFile(Zdb &db, folder_id_t currentFolder, const std::string &path)
{
    return importFile(db, currentFolder, readImportFile(path));
}
