#pragma once
#include "engine/proxy_environment.h"
#include "engine/transfer_settings.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zandrel {

// Request validators going in and response validators coming out of a transfer, by name.
using HttpProperties = std::map<std::string, std::string>;

enum class HttpValidator { ETag = 0, LastModified = 1 };

// Initialises libcurl for the process, once; false when it cannot be (every transfer would then fail).
// Start-up calls it before any thread runs, as libcurl asks, and ends the program when it fails.
bool initialiseNetwork();

// The key under which a validator is kept: "ETag" or "LastModified".
const char *httpValidatorKey(HttpValidator validator);
// The stored value, or empty text.
std::string getHttpValidator(const HttpProperties &properties, HttpValidator validator);
// Stores a value, replacing an older one.
void setHttpValidator(HttpProperties &properties, HttpValidator validator, const std::string &value);

// How a transfer ended. Everything but Ok is an outcome the callers expect and handle, never an
// exception.
enum class DownloadResult {
    Ok,           // status 200 and the whole body arrived
    NotModified,  // 304: the stored validators still match
    HttpError,    // any other status (4xx and 5xx among them)
    NetworkError, // no connection, a reset, a body cut short, a bad answer
    TimedOut,     // the whole-transfer limit ran out
    TooLarge,     // the body grew past the size cap
    Refused,      // a scheme other than http or https, for the address or a redirect, too many redirects, or
                  // (with public hosts only) a host or connected address that is not public
    Cancelled,    // the observer or the cancel check stopped it
};

// One HTTP or HTTPS transfer into memory on the calling thread. Sends the stored validators as conditional
// headers, collects the body, the response's validators and its content type, applies the user's proxy and
// the transfer limits from the preferences. perform() gives the single verdict "the server answered 200 and
// the whole body arrived"; result() tells the other outcomes apart.
//
// A transfer of an address that feed content names (a favicon, a logo) is limited to public hosts
// (foundation/public_address.h): the host of the address and of every redirect is checked before a
// request is sent, and so is every address the transfer connects to that is not a proxy's
// (engine/proxy_endpoints.h): a name that resolves to a private address is refused before a socket is
// opened, a kept connection before a request is sent on it. A proxy resolves the names itself: through
// one, the hosts as written are what is checked.
class Downloader {
public:
    // Told of received data and progress; answering false aborts the transfer. Called on the transfer's
    // thread from inside libcurl: implementations must not throw (an exception is caught and aborts the
    // transfer).
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual bool onData(std::size_t bytes) = 0;
        virtual bool onProgress(double total, double now) = 0;
    };

    explicit Downloader(std::string url, Observer *observer = nullptr);
    Downloader(std::string url, HttpProperties properties, Observer *observer = nullptr);

    // Polled about once a second and whenever data arrives; true aborts the transfer as Cancelled.
    void setCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
    // Replaces the limits taken from the preferences for this transfer only.
    void setLimits(const TransferLimits &limits);
    // The user name and password sent to the address's own host (HTTP authentication; not to the host
    // of a redirect elsewhere): a channel's login and password, kept apart from its address.
    void setCredentials(std::string user, std::string password);
    // Limits the transfer, redirects included, to public hosts and addresses (off by default).
    void setPublicHostsOnly(bool on) { publicHostsOnly_ = on; }
    // With public hosts only: the "host:port" (foundation/url_utils.h localFeedOrigin) of a feed on a
    // host that is not public, whose addresses pass as well; a redirect elsewhere is checked as any.
    void setOwnOrigin(std::optional<std::string> origin) { ownOrigin_ = std::move(origin); }
    // Asked before the body's buffer grows, with the buffer's new size in bytes; may wait (that time does
    // not count against the time limit). False aborts the transfer as Cancelled.
    void setMemoryReserve(std::function<bool(std::size_t bytes)> reserve) { reserve_ = std::move(reserve); }
    // The environment's proxy settings as read earlier (a refresh reads them once for all its transfers),
    // kept alive by the caller until perform() returns; the preferences' proxy still comes first. Without
    // them (null) libcurl reads the environment itself.
    void setProxyEnvironment(const ProxyEnvironment *environment) { proxyEnvironment_ = environment; }

    bool perform();

    // For tests: host names every transfer of the process resolves to the given addresses instead of asking
    // the resolver, in libcurl's "host:port:address" form (CURLOPT_RESOLVE); empty for none. The addresses
    // are checked like any other the transfer connects to.
    static void setResolveList(std::vector<std::string> entries);

    DownloadResult result() const { return result_; }
    // The final status as the server sent it; 0 when no response came.
    long responseCode() const { return responseCode_; }
    // The transfer library's words for a transfer that ended without an answer ("Couldn't connect to
    // server"); empty when it got one.
    const std::string &errorText() const { return errorText_; }
    std::string body() const { return body_; }
    // The body, moved out (the downloader's copy is then empty).
    std::string takeBody() { return std::move(body_); }
    std::vector<unsigned char> bodyBytes() const { return {body_.begin(), body_.end()}; }
    // The request's validators, replaced by those the final response carried.
    HttpProperties properties() const { return properties_; }
    // "Content-Type" of the final response, parameters included.
    std::string contentType() const { return contentType_; }
    const std::string &url() const { return url_; }
    // The numeric address the transfer last connected to ("93.184.216.34"); the proxy's when it went
    // through one; empty when it connected nowhere.
    const std::string &connectedAddress() const { return connectedAddress_; }
    // Whether the document of a finished transfer came from a host that is not public: its address names
    // one, or the transfer connected to one directly (not to a proxy).
    bool reachedLocalHost() const;

private:
    struct Transfer;
    friend struct Transfer;

    Observer *observer_;
    std::string url_;
    std::optional<std::pair<std::string, std::string>> credentials_;
    std::string body_;
    HttpProperties properties_;
    long responseCode_ = 0;
    std::string errorText_;
    std::string contentType_;
    DownloadResult result_ = DownloadResult::NetworkError;
    std::function<bool()> cancelled_;
    std::function<bool(std::size_t)> reserve_;
    bool ownLimits_ = false;
    TransferLimits limits_;
    bool publicHostsOnly_ = false;
    std::optional<std::string> ownOrigin_;
    std::string connectedAddress_;
    long connectedPort_ = 0;
    ProxySettings proxy_;
    const ProxyEnvironment *proxyEnvironment_ = nullptr;
};

} // namespace zandrel
