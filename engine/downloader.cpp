#include "engine/downloader.h"

#include "engine/prefs.h"
#include "engine/proxy_endpoints.h"
#include "engine/worker_resources.h"
#include "foundation/public_address.h"
#include "foundation/url_utils.h"

#include <curl/curl.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <string_view>
#include <strings.h>
#include <sys/socket.h>

namespace zandrel {

namespace {

const char *const userAgent = "Zandrel/3.2";
// For the first address and for every redirect: nothing the server names may
// open a file, a mail box or anything else libcurl could reach.
const char *const allowedProtocols = "http,https";

} // namespace

bool initialiseNetwork()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

namespace {

struct EasyDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// The transfer handle of one perform(): on a pool worker the worker's own, whose open connections to a
// host the next transfer reuses (its options are reset first); elsewhere, or when it is lent out, a new
// one.
class TransferHandle {
public:
    TransferHandle()
    {
        if (WorkerResources *resources = WorkerResources::current()) {
            if (void *kept = resources->takeCurl()) {
                resources_ = resources;
                handle_ = static_cast<CURL *>(kept);
                curl_easy_reset(handle_);
                return;
            }
        }
        own_.reset(curl_easy_init());
        handle_ = own_.get();
    }
    ~TransferHandle()
    {
        if (resources_ != nullptr)
            resources_->giveBackCurl(handle_);
    }
    TransferHandle(const TransferHandle &) = delete;
    TransferHandle &operator=(const TransferHandle &) = delete;

    CURL *get() const { return handle_; }

private:
    WorkerResources *resources_ = nullptr;
    CURL *handle_ = nullptr;
    EasyHandle own_;
};

// Whether a header line is of the header `name` (any case); most lines are of none the transfer keeps and
// are passed over without a copy.
bool isHeader(std::string_view line, std::string_view name)
{
    return line.size() > name.size() && line[name.size()] == ':' &&
           ::strncasecmp(line.data(), name.data(), name.size()) == 0;
}

// The numeric address and port a socket is about to connect to; nothing for another family.
std::optional<std::pair<std::string, long>> socketEndpoint(const curl_sockaddr &address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address.family == AF_INET && address.addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        std::memcpy(&in, &address.addr, sizeof in);
        if (::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text) != nullptr)
            return std::make_pair(std::string(text), static_cast<long>(ntohs(in.sin_port)));
    } else if (address.family == AF_INET6 && address.addrlen >= sizeof(sockaddr_in6)) {
        sockaddr_in6 in6{};
        std::memcpy(&in6, &address.addr, sizeof in6);
        if (::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text) != nullptr)
            return std::make_pair(std::string(text), static_cast<long>(ntohs(in6.sin6_port)));
    }
    return std::nullopt;
}

} // namespace

const char *httpValidatorKey(HttpValidator validator)
{
    return validator == HttpValidator::ETag ? "ETag" : "LastModified";
}

std::string getHttpValidator(const HttpProperties &properties, HttpValidator validator)
{
    auto it = properties.find(httpValidatorKey(validator));
    return it == properties.end() ? std::string() : it->second;
}

void setHttpValidator(HttpProperties &properties, HttpValidator validator, const std::string &value)
{
    properties[httpValidatorKey(validator)] = value;
}

// The state of one running transfer, handed to libcurl's callbacks. The
// callbacks are C functions: they catch everything and turn a failure into an
// abort, so no exception unwinds through libcurl.
struct Downloader::Transfer {
    using Clock = std::chrono::steady_clock;

    Transfer(Downloader &owner, CURL *handle, std::uint64_t maxBodyBytes, std::chrono::milliseconds limit)
        : owner(owner), handle(handle), maxBodyBytes(maxBodyBytes), deadline(Clock::now() + limit)
    {
    }

    Downloader &owner;
    CURL *handle;
    std::uint64_t maxBodyBytes;
    // With public hosts only: the proxies, whose addresses are the user's choice; every other address
    // the transfer connects to is checked.
    const ProxyEndpoints *proxies = nullptr;
    bool refusedHost = false;

    // Whether the address the transfer now asks for is of the feed's own origin (setOwnOrigin).
    bool askingOwnOrigin() const
    {
        if (!owner.ownOrigin_)
            return false;
        char *effective = nullptr;
        return curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
               effective != nullptr && urlHostAndPort(effective) == owner.ownOrigin_;
    }

    bool mayConnectTo(const std::string &address, long port) const
    {
        return (proxies != nullptr && proxies->contains(address, port)) || isPublicAddress(address);
    }
    // The end of the whole-transfer limit; time spent waiting for memory does not count.
    Clock::time_point deadline;

    // Headers of the response being received; a new status line (a redirect, an
    // interim 100, a proxy's CONNECT answer) starts over, so only the final
    // response's values are kept.
    std::string etag;
    std::string lastModified;
    std::string contentType;
    bool sawResponse = false;

    bool tooLarge = false;
    bool cancelled = false;
    bool timedOut = false;
    bool callbackFailed = false;

    void startResponse()
    {
        etag.clear();
        lastModified.clear();
        contentType.clear();
        sawResponse = true;
    }

    void takeHeader(std::string_view line)
    {
        if (line.starts_with("HTTP/")) {
            startResponse();
            return;
        }
        std::string *kept = nullptr;
        if (isHeader(line, "Last-Modified"))
            kept = &lastModified;
        else if (isHeader(line, "ETag"))
            kept = &etag;
        else if (isHeader(line, "Content-Type"))
            kept = &contentType;
        if (kept == nullptr)
            return;
        std::string name;
        std::string value;
        if (parseHeaderLine(line, name, value))
            *kept = std::move(value);
    }

    static size_t onHeader(char *data, size_t size, size_t count, void *user) noexcept
    {
        auto *self = static_cast<Transfer *>(user);
        const size_t bytes = size * count;
        try {
            self->takeHeader(std::string_view(data, bytes));
            return bytes;
        } catch (...) {
            self->callbackFailed = true;
            return 0;
        }
    }

    static size_t onBody(char *data, size_t size, size_t count, void *user) noexcept
    {
        auto *self = static_cast<Transfer *>(user);
        const size_t bytes = size * count;
        try {
            std::string &body = self->owner.body_;
            if (body.size() + bytes > self->maxBodyBytes) {
                self->tooLarge = true;
                return 0;
            }
            if (!self->makeRoom(body.size() + bytes)) {
                self->cancelled = true;
                return 0;
            }
            body.append(data, bytes);
            if (self->owner.observer_ && !self->owner.observer_->onData(bytes)) {
                self->cancelled = true;
                return 0;
            }
            return bytes;
        } catch (...) {
            self->callbackFailed = true;
            return 0;
        }
    }

    // Every socket of a transfer limited to public hosts: a non-public address gets none.
    static curl_socket_t onOpenSocket(void *user, curlsocktype, curl_sockaddr *address) noexcept
    {
        auto *self = static_cast<Transfer *>(user);
        try {
            const auto endpoint = address != nullptr ? socketEndpoint(*address) : std::nullopt;
            // The feed's own host is where the feed itself came from: its connection is not checked.
            if (endpoint &&
                (self->askingOwnOrigin() || self->mayConnectTo(endpoint->first, endpoint->second)))
                return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        } catch (...) {
            self->callbackFailed = true;
        }
        self->refusedHost = true;
        return CURL_SOCKET_BAD;
    }

    // Before every request, on a new or a kept connection, redirects included: the address asked for and
    // the address connected to.
    static int onRequest(void *user, char *connectedIp, char *, int connectedPort, int) noexcept
    {
        auto *self = static_cast<Transfer *>(user);
        try {
            char *effective = nullptr;
            const bool own = self->askingOwnOrigin();
            const bool hostOk =
                own || (curl_easy_getinfo(self->handle, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK &&
                        effective != nullptr && hasPublicHost(effective));
            const bool addressOk =
                own || (connectedIp != nullptr && self->mayConnectTo(connectedIp, connectedPort));
            if (hostOk && addressOk)
                return CURL_PREREQFUNC_OK;
        } catch (...) {
            self->callbackFailed = true;
        }
        self->refusedHost = true;
        return CURL_PREREQFUNC_ABORT;
    }

    // Grows the body's buffer to hold `needed` bytes, by doubling, after the owner's memory check has
    // allowed the new size (it may wait for it). False when the check refused.
    bool makeRoom(std::size_t needed)
    {
        std::string &body = owner.body_;
        if (needed <= body.capacity())
            return true;
        constexpr std::size_t firstSize = 64 * 1024;
        const std::size_t doubled = std::max(body.capacity() * 2, firstSize);
        const std::size_t capacity =
            std::max<std::size_t>(needed, std::min<std::uint64_t>(doubled, maxBodyBytes));
        if (owner.reserve_) {
            const Clock::time_point before = Clock::now();
            const bool granted = owner.reserve_(capacity);
            deadline += Clock::now() - before;
            if (!granted)
                return false;
        }
        body.reserve(capacity);
        return true;
    }

    static int onProgress(void *user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) noexcept
    {
        auto *self = static_cast<Transfer *>(user);
        try {
            if (Clock::now() >= self->deadline) {
                self->timedOut = true;
                return 1;
            }
            const Downloader &owner = self->owner;
            if (owner.cancelled_ && owner.cancelled_()) {
                self->cancelled = true;
                return 1;
            }
            if (owner.observer_ &&
                !owner.observer_->onProgress(static_cast<double>(total), static_cast<double>(now))) {
                self->cancelled = true;
                return 1;
            }
            return 0;
        } catch (...) {
            self->callbackFailed = true;
            return 1;
        }
    }
};

namespace {

// Sets options in order until one fails; the first failure is kept.
class OptionSetter {
public:
    explicit OptionSetter(CURL *handle) : handle_(handle) {}

    template <typename Value> OptionSetter &set(CURLoption option, Value value)
    {
        if (code_ == CURLE_OK)
            code_ = curl_easy_setopt(handle_, option, value);
        return *this;
    }
    bool ok() const { return code_ == CURLE_OK; }

private:
    CURL *handle_;
    CURLcode code_ = CURLE_OK;
};

void appendLine(HeaderList &list, const std::string &line)
{
    curl_slist *grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr)
        throw std::bad_alloc();
    list.release();
    list.reset(grown);
}

std::mutex resolveListMutex;
std::vector<std::string> resolveListEntries;
// Whether there are entries: the transfers of a program that sets none never take the lock.
std::atomic<bool> hasResolveList{false};

HeaderList resolveList()
{
    if (!hasResolveList.load(std::memory_order_acquire))
        return {};
    std::lock_guard lock(resolveListMutex);
    HeaderList list;
    for (const std::string &entry : resolveListEntries)
        appendLine(list, entry);
    return list;
}

HeaderList conditionalHeaders(const HttpProperties &properties)
{
    HeaderList list;
    auto append = [&list](const std::string &line) { appendLine(list, line); };
    const std::string lastModified = getHttpValidator(properties, HttpValidator::LastModified);
    if (!lastModified.empty())
        append("If-Modified-Since: " + lastModified);
    const std::string etag = getHttpValidator(properties, HttpValidator::ETag);
    if (!etag.empty())
        append("If-None-Match: " + etag);
    return list;
}

void applyProxy(OptionSetter &options, const ProxySettings &proxy, const ProxyEnvironment *environment)
{
    if (proxy.useProxy && !proxy.url.empty()) {
        options.set(CURLOPT_PROXY, proxy.url.c_str()).set(CURLOPT_PROXYTYPE, static_cast<long>(proxy.type));
        if (proxy.type == ProxySettings::http && proxy.tunnel)
            options.set(CURLOPT_HTTPPROXYTUNNEL, 1L);
    } else if (environment != nullptr && environment->proxy()) {
        // No proxy of our own: the environment's, as libcurl would have taken it ("" goes direct).
        options.set(CURLOPT_PROXY, environment->proxy()->c_str());
    } else {
        // No proxy of our own and none read before: libcurl's default choice (the environment) stays in
        // force.
        options.set(CURLOPT_PROXY, static_cast<const char *>(nullptr));
    }
    // The environment's exemptions apply to the preferences' proxy too, as they do when libcurl reads them.
    if (environment != nullptr)
        options.set(CURLOPT_NOPROXY, environment->noProxy().c_str());
}

DownloadResult failureResult(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return DownloadResult::TimedOut;
    case CURLE_FILESIZE_EXCEEDED:
        return DownloadResult::TooLarge;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
        return DownloadResult::Refused;
    case CURLE_HTTP_RETURNED_ERROR:
        return DownloadResult::HttpError;
    case CURLE_ABORTED_BY_CALLBACK:
        return DownloadResult::Cancelled;
    default:
        return DownloadResult::NetworkError;
    }
}

} // namespace

Downloader::Downloader(std::string url, Observer *observer) : observer_(observer), url_(std::move(url))
{
}

Downloader::Downloader(std::string url, HttpProperties properties, Observer *observer)
    : observer_(observer), url_(std::move(url)), properties_(std::move(properties))
{
}

void Downloader::setCredentials(std::string user, std::string password)
{
    credentials_.emplace(std::move(user), std::move(password));
}

void Downloader::setResolveList(std::vector<std::string> entries)
{
    std::lock_guard lock(resolveListMutex);
    resolveListEntries = std::move(entries);
    hasResolveList.store(!resolveListEntries.empty(), std::memory_order_release);
}

void Downloader::setLimits(const TransferLimits &limits)
{
    limits_ = limits;
    ownLimits_ = true;
}

bool Downloader::reachedLocalHost() const
{
    const std::optional<std::string> host = urlHost(url_);
    if (host && !isPublicHost(*host))
        return true;
    if (connectedAddress_.empty() || isPublicAddress(connectedAddress_))
        return false;
    return !ProxyEndpoints::forTransfer(proxy_).contains(connectedAddress_, connectedPort_);
}

bool Downloader::perform()
{
    body_.clear();
    contentType_.clear();
    responseCode_ = 0;
    errorText_.clear();
    connectedAddress_.clear();
    result_ = DownloadResult::NetworkError;
    if (publicHostsOnly_ && !isAllowedPictureHost(url_, ownOrigin_)) {
        result_ = DownloadResult::Refused;
        return false;
    }
    if (!initialiseNetwork())
        return false;
    TransferHandle handle;
    if (handle.get() == nullptr)
        return false;

    const TransferLimits limits = ownLimits_ ? limits_ : Prefs::instance().transferLimits();
    const ProxySettings proxy = Prefs::instance().proxySettings();
    proxy_ = proxy;
    Transfer transfer(*this, handle.get(), limits.maxBodyBytes, limits.timeout);
    HeaderList headers = conditionalHeaders(properties_);

    OptionSetter options(handle.get());
    options.set(CURLOPT_NOSIGNAL, 1L)
        .set(CURLOPT_PROTOCOLS_STR, allowedProtocols)
        .set(CURLOPT_REDIR_PROTOCOLS_STR, allowedProtocols)
        .set(CURLOPT_NOPROGRESS, 0L)
        .set(CURLOPT_XFERINFODATA, static_cast<void *>(&transfer))
        .set(CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress)
        .set(CURLOPT_WRITEFUNCTION, &Transfer::onBody)
        .set(CURLOPT_WRITEDATA, static_cast<void *>(&transfer))
        .set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader)
        .set(CURLOPT_HEADERDATA, static_cast<void *>(&transfer))
        .set(CURLOPT_URL, url_.c_str())
        .set(CURLOPT_USERAGENT, userAgent)
        .set(CURLOPT_FOLLOWLOCATION, 1L)
        .set(CURLOPT_MAXREDIRS, limits.maxRedirects)
        // The whole transfer's limit is kept by the progress callback (which leaves out the time spent
        // waiting for memory); libcurl bounds the connection itself.
        .set(CURLOPT_CONNECTTIMEOUT_MS,
             static_cast<long>(std::min(limits.timeout, limits.connectTimeout).count()))
        .set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes))
        .set(CURLOPT_FAILONERROR, 1L);
    if (headers)
        options.set(CURLOPT_HTTPHEADER, headers.get());
    // libcurl sends them to the address's host only: a redirect to another host goes without them.
    if (credentials_)
        options.set(CURLOPT_USERNAME, credentials_->first.c_str())
            .set(CURLOPT_PASSWORD, credentials_->second.c_str());
    const HeaderList resolves = resolveList();
    if (resolves)
        options.set(CURLOPT_RESOLVE, resolves.get());
    ProxyEndpoints proxies;
    if (publicHostsOnly_) {
        // A connection to a proxy goes where the user chose, and the proxy resolves the names itself: the
        // hosts as written are checked before every request, the addresses of all other connections too.
        proxies = ProxyEndpoints::forTransfer(proxy);
        transfer.proxies = &proxies;
        options.set(CURLOPT_PREREQFUNCTION, &Transfer::onRequest)
            .set(CURLOPT_PREREQDATA, static_cast<void *>(&transfer))
            .set(CURLOPT_OPENSOCKETFUNCTION, &Transfer::onOpenSocket)
            .set(CURLOPT_OPENSOCKETDATA, static_cast<void *>(&transfer));
    }
    // A proxy option that fails ends the transfer: going out directly would
    // bypass the user's proxy.
    applyProxy(options, proxy, proxyEnvironment_);
    if (!options.ok()) {
        errorText_ = "The transfer could not be set up (check the proxy settings)";
        return false;
    }

    const CURLcode code = curl_easy_perform(handle.get());
    if (code != CURLE_OK && code != CURLE_HTTP_RETURNED_ERROR)
        errorText_ = curl_easy_strerror(code);
    long status = 0;
    if (curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
        responseCode_ = status;
    char *connected = nullptr;
    if (curl_easy_getinfo(handle.get(), CURLINFO_PRIMARY_IP, &connected) == CURLE_OK && connected != nullptr)
        connectedAddress_ = connected;
    long connectedPort = 0;
    if (curl_easy_getinfo(handle.get(), CURLINFO_PRIMARY_PORT, &connectedPort) == CURLE_OK)
        connectedPort_ = connectedPort;

    if (transfer.sawResponse) {
        contentType_ = transfer.contentType;
        if (!transfer.etag.empty())
            setHttpValidator(properties_, HttpValidator::ETag, transfer.etag);
        if (!transfer.lastModified.empty())
            setHttpValidator(properties_, HttpValidator::LastModified, transfer.lastModified);
    }

    // A refused address of several a name has is passed over; the transfer fails only when none was left.
    if (transfer.refusedHost && code != CURLE_OK)
        result_ = DownloadResult::Refused;
    else if (transfer.tooLarge)
        result_ = DownloadResult::TooLarge;
    else if (transfer.timedOut)
        result_ = DownloadResult::TimedOut;
    else if (transfer.cancelled)
        result_ = DownloadResult::Cancelled;
    else if (transfer.callbackFailed)
        result_ = DownloadResult::NetworkError;
    else if (code != CURLE_OK)
        result_ = failureResult(code);
    else if (responseCode_ == 200)
        result_ = DownloadResult::Ok;
    else if (responseCode_ == 304)
        result_ = DownloadResult::NotModified;
    else
        result_ = DownloadResult::HttpError;
    return result_ == DownloadResult::Ok;
}

} // namespace zandrel
