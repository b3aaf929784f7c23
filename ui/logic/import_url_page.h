#pragma once
// The rules of the import dialog's address page, without a window: the address text, the test download
// of the address two seconds after the user stops typing, and what came back.
//
// The window starts its pause timer when setText() says so, asks startDownload() for the address when the
// timer fires, queues the download and tells the page its job id; a finished job comes back to
// downloadFinished(), which drops a reply for any job but the last one queued. Changing the text forgets
// the tested document at once, so Add never imports a document fetched for another address.
#include "ui/logic/channel_failure.h"
#include "ui/logic/import_document.h"

#include <cstdint>
#include <optional>
#include <string>

class ImportUrlPage {
public:
    // The pause after the last key before the address is fetched.
    static constexpr int kPauseMilliseconds = 2000;

    enum class Status { None, NoValidUrl, Waiting, Getting, Ready, NotPossible, Stopped };

    // The user changed the text (typing, pasting, a hand-over). True when the pause timer should start
    // again (the text is an importable address); false when any running timer should stop.
    bool setText(std::string text);
    const std::string &text() const { return text_; }
    // The address the text stands for (normalised, checked), or nothing.
    std::optional<std::string> address() const;

    // The pause ran out: the address to fetch now (the status becomes Getting), or nothing when the text
    // is not importable.
    std::optional<std::string> startDownload();
    // The download of the address given by startDownload() was queued with this job id.
    void downloadQueued(std::uint32_t jobId);
    // A download came back. False, with nothing changed, when it answers an older request. An empty body
    // is a failed download, and `failure` says why (shown after "The document could not be downloaded").
    bool downloadFinished(std::uint32_t jobId, std::string body, const ChannelFailure &failure = {});
    // The user stops waiting for the download: its reply will be dropped. False when none was pending.
    bool stopDownload();
    bool downloading() const { return status_ == Status::Getting; }

    // The page's Add button: a document that the import can take was fetched for the current text.
    bool canAdd() const { return !text_.empty() && tested_.importable(); }
    // The address that was fetched and its document, for the import.
    const std::string &fetchedUrl() const { return fetchedUrl_; }
    const std::string &body() const { return body_; }

    Status status() const { return status_; }
    // While the document is fetched, how long it has taken and what has come so far show with it.
    std::string statusText(unsigned elapsedSeconds = 0, std::uint64_t receivedBytes = 0) const;
    // The "Link information" line.
    std::string informationText() const { return information_; }

private:
    void forgetDocument();

    std::string text_;
    Status status_ = Status::None;
    std::optional<std::uint32_t> pendingJob_;
    std::string requestedUrl_;
    std::string fetchedUrl_;
    std::string body_;
    ImportDocumentTest tested_;
    std::string information_;
};

// Rules of the file and folder pages.
namespace import_pages {

// "&Import" on the file page.
bool canImportFile(const std::string &path);
// "&Import" on the folder page.
bool canImportFolder(const std::string &folder, const std::string &newFolderName);
// The library folder name proposed for a chosen folder: its last component ("/home/me/News/" gives
// "News"); a path without "/" is taken whole.
std::string folderNameFromPath(const std::string &path);

} // namespace import_pages
