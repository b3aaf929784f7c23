/*
 * Runs HTTP(S) GET requests through one reusable libcurl easy handle per HttpTransfer and feeds
 * the body to a caller's sink. get resets the handle, sets the limits and callbacks, and points
 * both callbacks at a CallbackState on its own stack. The callbacks only record why they stopped;
 * after curl_easy_perform returns, get turns those flags, libcurl's code and the response status
 * into a TransferResult. downloadToFile and downloadToString wrap get with sinks that write to a
 * newly created file or append to a string.
 */
#include "updater/http_transfer.h"

#include <cstdio>
#include <curl/curl.h>
#include <stdexcept>
#include <system_error>

namespace updater {
namespace {

constexpr const char *kUserAgent = "DovudevUD/1.0";

// Whether the address starts with the lower-case prefix, the address's letters compared in any case.
bool startsWithNoCase(std::string_view url, std::string_view prefix)
{
    if (url.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != prefix[i])
            return false;
    }
    return true;
}

bool isHttpUrl(std::string_view url)
{
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

bool isHttpsUrl(std::string_view url)
{
    return startsWithNoCase(url, "https://");
}

// What the callbacks share with the transfer; they record instead of throwing, since no exception may
// cross libcurl's frames.
struct CallbackState {
    // Pointers to the caller's sink and stop check; they stay valid because get waits for
    // curl_easy_perform to return before its arguments go away.
    const HttpTransfer::Sink *sink = nullptr;
    const HttpTransfer::StopCheck *stop = nullptr;
    std::uint64_t received = 0;
    std::uint64_t maxBytes = 0;
    bool tooLarge = false;
    bool sinkRefused = false;
    bool stopped = false;

    // Once set, stopped stays true, so a stop seen in the progress callback also refuses every
    // later piece; an exception from the stop check counts as a stop.
    bool stopRequested()
    {
        try {
            if (stop && *stop && (*stop)())
                stopped = true;
        } catch (...) {
            stopped = true;
        }
        return stopped;
    }
};

std::size_t writeCallback(char *data, std::size_t size, std::size_t count, void *user)
{
    auto &state = *static_cast<CallbackState *>(user);
    const std::size_t bytes = size * count;
    if (state.stopRequested())
        return 0;
    // received only grows by pieces that fit, so it never exceeds maxBytes and the subtraction
    // cannot wrap; with maxBytes 100 and received 90, a 20-byte piece gives 20 > 10 and fails.
    if (bytes > state.maxBytes - state.received) {
        state.tooLarge = true;
        // Returning anything other than bytes makes libcurl end the transfer with a write error;
        // the flag tells get the real reason.
        return 0;
    }
    state.received += bytes;
    // A sink that returns false or throws is recorded as refusing, and the transfer ends the same
    // way.
    try {
        if ((*state.sink)(std::string_view(data, bytes)))
            return bytes;
    } catch (...) {
    }
    state.sinkRefused = true;
    return 0;
}

int progressCallback(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero return aborts the transfer, so a stop is noticed even while no body bytes arrive.
    return static_cast<CallbackState *>(user)->stopRequested() ? 1 : 0;
}


} // namespace

CurlGlobal::CurlGlobal()
{
    if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK)
        throw std::runtime_error("Cannot initialise libcurl");
}

CurlGlobal::~CurlGlobal()
{
    curl_global_cleanup();
}

struct HttpTransfer::Handle {
    // curl_easy_init can return null; the HttpTransfer constructor turns that into an exception.
    CURL *curl = curl_easy_init();
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

HttpTransfer::HttpTransfer() : handle_(std::make_unique<Handle>())
{
    if (!handle_->curl)
        throw std::runtime_error("Cannot create a libcurl handle");
}

// Defined here, where Handle is complete, so the unique_ptr can destroy it.
HttpTransfer::~HttpTransfer() = default;

TransferResult HttpTransfer::get(const std::string &url, const TransferLimits &limits, const Sink &sink,
                                 const StopCheck &stop)
{
    using Status = TransferResult::Status;
    if (!isHttpUrl(url))
        return {Status::Failed, "Only http and https addresses can be fetched: " + url};

    CURL *curl = handle_->curl;
    // Clears options left by an earlier get, so each call starts from libcurl's defaults while the
    // handle keeps its open connections and caches.
    curl_easy_reset(curl);
    CallbackState state;
    state.sink = &sink;
    state.stop = &stop;
    state.maxBytes = limits.maxBytes;
    char errorText[CURL_ERROR_SIZE] = "";

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // What came over https is never handed to a plain connection.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, isHttpsUrl(url) ? "https" : "http,https");
    if (!limits.trustedCertificates.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, limits.trustedCertificates.c_str());
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(limits.timeout.count()));
    // Lets libcurl refuse a body whose announced length is too large before it arrives; the write
    // callback still counts bytes for bodies with no announced length.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    // Progress reporting must be on for the xferinfo callback to be called at all.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // The response code is the last response's, after redirects, so a chain of redirects ending in
    // 200 succeeds.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // errorText is a local array, so libcurl is told to forget it before get returns.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);

    // The flags are checked before libcurl's code because an abort from a callback only shows
    // there as a generic write or callback error.
    if (state.stopped)
        return {Status::Cancelled, "Stopped"};
    if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return {Status::Failed, "The download is larger than " + std::to_string(limits.maxBytes) + " bytes"};
    if (state.sinkRefused)
        return {Status::Failed, "The download could not be stored"};
    if (code != CURLE_OK)
        return {Status::Failed, errorText[0] ? errorText : curl_easy_strerror(code)};
    if (status != 200)
        return {Status::Failed, "HTTP status " + std::to_string(status)};
    return {Status::Ok, {}};
}

TransferResult downloadToFile(HttpTransfer &transfer, const std::string &url,
                              const std::filesystem::path &path, const TransferLimits &limits,
                              const HttpTransfer::StopCheck &stop,
                              const std::function<void(std::size_t)> &onBytes)
{
    return downloadToFile(transfer, url, ContainedPath::inFolderOf(path), limits, stop, onBytes);
}

TransferResult downloadToFile(HttpTransfer &transfer, const std::string &url, const ContainedPath &path,
                              const TransferLimits &limits, const HttpTransfer::StopCheck &stop,
                              const std::function<void(std::size_t)> &onBytes)
{
    std::error_code ec;
    UniqueFd file = path.createNew(ec, 0600, true);
    if (ec)
        return {TransferResult::Status::Failed,
                "Cannot create the file " + path.path().string() + " (" + ec.message() + ")"};
    TransferResult result = transfer.get(
        url, limits,
        [&](std::string_view bytes) {
            // A truthy result from writeAll is taken as a failed write and makes the sink refuse;
            // onBytes hears only about pieces that were written.
            if (writeAll(file.get(), bytes))
                return false;
            if (onBytes)
                onBytes(bytes.size());
            return true;
        },
        stop);
    // Closing can fail after every write succeeded, which turns a successful transfer into a
    // failure; any failure, a cancel included, removes the partial file.
    if (file.close() && result.ok())
        result = {TransferResult::Status::Failed, "Cannot write the file " + path.path().string()};
    if (!result.ok())
        path.remove();
    return result;
}

TransferResult downloadToString(HttpTransfer &transfer, const std::string &url, std::string &body,
                                const TransferLimits &limits, const HttpTransfer::StopCheck &stop)
{
    // Cleared first so that nothing from an earlier call is mixed in; after a failure the body
    // holds whatever arrived before it.
    body.clear();
    return transfer.get(
        url, limits,
        [&](std::string_view bytes) {
            body.append(bytes);
            return true;
        },
        stop);
}

} // namespace updater
