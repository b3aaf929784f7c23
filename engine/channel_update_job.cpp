#include "engine/channel_update_job.h"

#include "engine/favicon_retriever.h"
#include "engine/feed_parser.h"
#include "engine/prefs.h"
#include "foundation/data_folder.h"
#include "foundation/log_file.h"
#include "model/db/zdb.h"
#include "model/db/zdb_transaction.h"

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

namespace zandrel {

namespace {

// A channel logo is a small picture; a larger answer is no logo.
constexpr std::uint64_t maxLogoBytes = 4u << 20;

} // namespace

ChannelUpdateJob::ChannelUpdateJob(channel_id_t cid, platform::PostTarget target, std::string databasePath,
                                   const platform::Clock &clock)
    : JobBase(std::move(target), WM_CHANNEL_UPDATE_RESULT), cid_(cid), databasePath_(std::move(databasePath)),
      clock_(&clock)
{
}

void ChannelUpdateJob::run()
{
    try {
        update();
    } catch (const std::exception &e) {
        // The database connection closes and an open transaction rolls back as the stack unwinds; the
        // record is not written.
        result_ = failed;
        if (LogFile *log = LogFile::instance())
            log->logError("Channel %lld not updated: %s", static_cast<long long>(cid_), e.what());
    }
    setDone();
    notify(std::make_unique<ChannelUpdateJob>(std::move(*this)));
}

bool ChannelUpdateJob::onData(std::size_t)
{
    return !isCancelled();
}

bool ChannelUpdateJob::onProgress(double, double)
{
    return !isCancelled();
}

std::string ChannelUpdateJob::databasePath() const
{
    if (!databasePath_.empty())
        return databasePath_;
    return makeDataFilePath(Zdb::file_name()).string();
}

void ChannelUpdateJob::update()
{
    Zdb db(databasePath());
    db.open();
    if (!db.get_channel(cid_, channel_))
        throw std::runtime_error("No channel to update");

    if (!channel_.get_last_mod().empty())
        setHttpValidator(requestProperties_, HttpValidator::LastModified, channel_.get_last_mod());
    if (!channel_.get_etag().empty())
        setHttpValidator(requestProperties_, HttpValidator::ETag, channel_.get_etag());

    if (isCancelled()) {
        result_ = cancelled;
        return;
    }
    if (!channel_.is_due(clock_->now()))
        return;
    download(db);
}

void ChannelUpdateJob::download(Zdb &db)
{
    const ZdbChannel loaded = channel_;
    Downloader downloader(channel_.get_url(), requestProperties_, this);
    downloader.perform();
    downloadResult_ = downloader.result();
    // Stop stores nothing, whatever part of the answer had arrived.
    if (downloadResult_ == DownloadResult::Cancelled || isCancelled()) {
        result_ = cancelled;
        return;
    }

    switch (downloadResult_) {
    case DownloadResult::Ok:
        takeDocument(downloader);
        channel_.set_status(ChannelStatus::UpToDate);
        break;
    case DownloadResult::NotModified:
        channel_.set_status(ChannelStatus::UpToDate);
        break;
    default:
        channel_.set_status(ChannelStatus::Failed);
        break;
    }

    // A failed retrieval keeps the icon the channel had.
    refreshChannelIcon(channel_);
    refreshLogo();

    // The new items and the record that names their document's validators are stored together, in one
    // write transaction that holds the file only for the writes: the transfers and the parse are done.
    ZdbTransaction transaction(db);
    const int added = downloadResult_ == DownloadResult::Ok ? addNewItems(db) : 0;
    db.update_refreshed(loaded, channel_);
    transaction.commit();
    newItemCount_ = added;
}

void ChannelUpdateJob::takeDocument(const Downloader &downloader)
{
    const HttpProperties response = downloader.properties();
    const std::string lastModified = getHttpValidator(response, HttpValidator::LastModified);
    if (!lastModified.empty())
        channel_.set_last_mod(lastModified);
    const std::string etag = getHttpValidator(response, HttpValidator::ETag);
    if (!etag.empty())
        channel_.set_etag(etag);

    const std::string body = downloader.body();
    if (body.empty())
        return;
    channel_.set_raw(body);
    if (std::unique_ptr<MFeedParser> parser = createFeedParser(body, channel_, *clock_))
        parser->parse(channel_, items_);
    else
        result_ = noParser;
}

int ChannelUpdateJob::addNewItems(Zdb &db)
{
    std::set<std::string> titles;
    for (const ZdbItem &item : items_)
        titles.insert(item.get_title());

    db.purge_channel(cid_, titles);
    db.retire_items(cid_);
    int added = 0;
    for (const ZdbItem &item : items_) {
        // The test sees the items inserted before it, so a title twice in one document is stored once.
        if (db.is_unique(item, cid_)) {
            db.insert(item, cid_);
            ++added;
        }
    }
    if (added != 0)
        channel_.set_updated(clock_->now());
    return added;
}

void ChannelUpdateJob::refreshLogo()
{
    if (channel_.get_logo_url().empty() || channel_.has_logo())
        return;
    Downloader downloader(channel_.get_logo_url());
    TransferLimits limits = Prefs::instance().transferLimits();
    limits.maxBodyBytes = std::min(limits.maxBodyBytes, maxLogoBytes);
    downloader.setLimits(limits);
    if (downloader.perform())
        channel_.set_logo(downloader.bodyBytes());
    else
        channel_.set_logo_url(std::string()); // not asked for again until the feed names it anew
}

} // namespace zandrel
