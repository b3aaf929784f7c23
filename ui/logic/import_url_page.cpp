/*
 * Keeps the address page's status as the user types and the test download runs. setText gives
 * None, NoValidUrl or Waiting; startDownload gives Getting; downloadFinished gives Ready or
 * NotPossible; stopDownload gives Stopped. Only the job id last handed to downloadQueued is
 * answered. forgetDocument clears everything tied to the old text, so body and fetchedUrl hold
 * only an importable document fetched for the current text.
 */
#include "ui/logic/import_url_page.h"

#include "ui/logic/import_url.h"
#include "ui/res/string_table.h"

#include <fmt/printf.h>

#include <utility>

bool ImportUrlPage::setText(std::string text)
{
    // The same text set again keeps the tested document, though the status still goes back to
    // Waiting.
    if (text != text_)
        forgetDocument();
    text_ = std::move(text);
    if (isImportableUrl(text_)) {
        status_ = Status::Waiting;
        return true;
    }
    // Empty text shows no status line; any other text that is not importable shows "no valid URL".
    status_ = text_.empty() ? Status::None : Status::NoValidUrl;
    return false;
}

std::optional<std::string> ImportUrlPage::address() const
{
    return importableUrl(text_);
}

std::optional<std::string> ImportUrlPage::startDownload()
{
    std::optional<std::string> url = address();
    if (!url)
        return std::nullopt;
    // A new fetch drops the previous document, so a failed fetch cannot leave an older body behind
    // for Add.
    forgetDocument();
    requestedUrl_ = *url;
    status_ = Status::Getting;
    return url;
}

void ImportUrlPage::downloadQueued(std::uint32_t jobId)
{
    pendingJob_ = jobId;
}

bool ImportUrlPage::downloadFinished(std::uint32_t jobId, std::string body, const ChannelFailure &failure)
{
    // After stopDownload or forgetDocument, pendingJob_ is empty, so their late replies end here
    // without any change.
    if (!pendingJob_ || *pendingJob_ != jobId)
        return false;
    pendingJob_.reset();
    tested_ = testImportDocument(body);
    // An empty body gets one of three messages, chosen by failure.download: Ok, Cancelled, or any
    // other failure with its reason.
    if (tested_.kind == ImportDocumentKind::Empty) {
        // A body that arrived empty is no failure of the transfer: say what came.
        if (failure.download == zandrel::DownloadResult::Ok)
            information_ = loadString(kStrContentNotRecognised);
        else if (failure.download == zandrel::DownloadResult::Cancelled)
            information_ = loadString(kStrDownloadFailed) + ": " + loadString(kStrDocumentStopped);
        else
            information_ = loadString(kStrDownloadFailed) + ": " + channelFailureReason(failure);
        status_ = Status::NotPossible;
        return true;
    }
    information_ = tested_.informationText();
    // Example: an HTML page gives NotRecognised, so it shows "Content not recognised", the status
    // becomes NotPossible and the body is not kept.
    status_ = tested_.importable() ? Status::Ready : Status::NotPossible;
    if (tested_.importable()) {
        body_ = std::move(body);
        fetchedUrl_ = requestedUrl_;
    }
    return true;
}

bool ImportUrlPage::stopDownload()
{
    if (status_ != Status::Getting)
        return false;
    pendingJob_.reset();
    status_ = Status::Stopped;
    return true;
}

std::string ImportUrlPage::statusText(unsigned elapsedSeconds, std::uint64_t receivedBytes) const
{
    switch (status_) {
    case Status::None:
        return {};
    case Status::NoValidUrl:
        return loadString(kStrNoValidUrl);
    case Status::Waiting:
        return loadString(kStrWaiting);
    case Status::Getting:
        // The first second shows the plain text; after that the elapsed seconds and the byte count
        // are formatted in, the count widened to unsigned long long.
        if (elapsedSeconds == 0)
            return loadString(kStrGettingDocument);
        return fmt::sprintf(loadString(kStrGettingDocumentElapsed), elapsedSeconds,
                            static_cast<unsigned long long>(receivedBytes));
    case Status::Stopped:
        return loadString(kStrDocumentStopped);
    case Status::Ready:
        return loadString(kStrReadyToImport);
    case Status::NotPossible:
        return loadString(kStrImportNotPossible);
    }
    return {};
}

void ImportUrlPage::forgetDocument()
{
    // A reply still on its way answers the old text and is dropped.
    pendingJob_.reset();
    // The status is left as it is; each caller sets its own.
    requestedUrl_.clear();
    fetchedUrl_.clear();
    body_.clear();
    tested_ = ImportDocumentTest{};
    information_.clear();
}

namespace import_pages {

bool canImportFile(const std::string &path)
{
    return !path.empty();
}

bool canImportFolder(const std::string &folder, const std::string &newFolderName)
{
    return !folder.empty() && !newFolderName.empty();
}

std::string folderNameFromPath(const std::string &path)
{
    std::string trimmed = path;
    // Trailing slashes go, but a lone "/" stays: "/home/me/News/" becomes "/home/me/News" and
    // gives "News", while "///" becomes "/".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    // Without this check, "/" would yield the empty text after its only slash.
    if (slash == std::string::npos || trimmed == "/")
        return trimmed;
    return trimmed.substr(slash + 1);
}

} // namespace import_pages
