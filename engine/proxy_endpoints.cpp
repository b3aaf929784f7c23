/*
 * Turns the proxies a transfer may use into numeric address and port pairs, and answers whether a
 * connection's endpoint is one of them. forTransfer takes the preferences' URL when the proxy is
 * on and set, else the environment's variables. Each is parsed by hostAndPort and resolved through
 * getaddrinfo, and the result is cached per host and port for kKeptFor in a process-wide map under
 * a mutex. contains then searches the collected pairs one by one.
 */
#include "engine/proxy_endpoints.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;
// A cached resolution younger than this is reused; an older one is resolved again and replaced.
constexpr auto kKeptFor = std::chrono::minutes(1);

// The environment's proxies as libcurl may take them when the preferences name none.
std::vector<std::string> environmentProxies()
{
    std::vector<std::string> proxies;
    // As in ProxyEnvironment, upper-case HTTP_PROXY is not read. Every non-empty variable is kept,
    // so a proxy named in two variables appears twice.
    for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            proxies.emplace_back(value);
    }
    return proxies;
}

std::vector<std::string> numericAddresses(const std::string &host)
{
    std::vector<std::string> addresses;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    // A name that does not resolve gives no addresses, so that proxy adds nothing to the
    // endpoints.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0)
        return addresses;
    // Frees the list on every return path from here on.
    const std::unique_ptr<addrinfo, void (*)(addrinfo *)> owned(found, ::freeaddrinfo);
    for (const addrinfo *entry = found; entry != nullptr; entry = entry->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void *raw = entry->ai_family == AF_INET
                              ? static_cast<const void *>(&reinterpret_cast<const sockaddr_in *>(entry->ai_addr)->sin_addr)
                              : static_cast<const void *>(&reinterpret_cast<const sockaddr_in6 *>(entry->ai_addr)->sin6_addr);
        if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6) &&
            ::inet_ntop(entry->ai_family, raw, text, sizeof text) != nullptr)
            addresses.emplace_back(text);
    }
    return addresses;
}

// One cached resolution: when it was made, and the numeric endpoints, each with the proxy's port.
struct Kept {
    Clock::time_point when;
    std::vector<std::pair<std::string, long>> endpoints;
};

} // namespace

std::optional<std::pair<std::string, long>> ProxyEndpoints::hostAndPort(std::string_view address)
{
    std::string_view scheme;
    if (const std::size_t sep = address.find("://"); sep != std::string_view::npos) {
        scheme = address.substr(0, sep);
        address.remove_prefix(sep + 3);
    }
    address = address.substr(0, address.find_first_of("/?#"));
    if (const std::size_t at = address.rfind('@'); at != std::string_view::npos)
        address.remove_prefix(at + 1);
    std::string_view host = address;
    std::string_view port;
    // A bracketed IPv6 host takes a port only from a ':' right after ']'; an unclosed bracket
    // gives nothing. Otherwise the last ':' splits host from port.
    if (address.starts_with('[')) {
        const std::size_t close = address.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = address.substr(1, close - 1);
        if (close + 1 < address.size() && address[close + 1] == ':')
            port = address.substr(close + 2);
    } else if (const std::size_t colon = address.rfind(':'); colon != std::string_view::npos) {
        host = address.substr(0, colon);
        port = address.substr(colon + 1);
    }
    if (host.empty())
        return std::nullopt;
    long number = scheme == "https" ? 443 : 1080;
    if (!port.empty()) {
        number = 0;
        for (char c : port) {
            if (c < '0' || c > '9' || number > 65535)
                return std::nullopt;
            number = number * 10 + (c - '0');
        }
    }
    return std::make_pair(std::string(host), number);
}

ProxyEndpoints ProxyEndpoints::forTransfer(const ProxySettings &proxy)
{
    // Without a proxy of the preferences, every environment proxy counts, so one libcurl picks
    // from the environment is still recognised.
    const std::vector<std::string> proxies = proxy.useProxy && !proxy.url.empty()
                                                 ? std::vector<std::string>{proxy.url}
                                                 : environmentProxies();
    ProxyEndpoints result;
    static std::mutex mutex;
    // Never deleted, so no destructor runs for it at process exit; every transfer shares it under
    // mutex.
    static std::map<std::string, Kept> *const kept = new std::map<std::string, Kept>;
    for (const std::string &address : proxies) {
        const auto named = hostAndPort(address);
        if (!named)
            continue;
        const std::string key = named->first + " " + std::to_string(named->second);
        {
            std::lock_guard lock(mutex);
            const auto it = kept->find(key);
            if (it != kept->end() && Clock::now() - it->second.when < kKeptFor) {
                result.endpoints_.insert(result.endpoints_.end(), it->second.endpoints.begin(),
                                         it->second.endpoints.end());
                continue;
            }
        }
        // Resolved with the mutex released, so a slow resolver holds up no other transfer. Two
        // transfers may both resolve one key; the later write replaces the earlier.
        Kept fresh{Clock::now(), {}};
        for (std::string &numeric : numericAddresses(named->first))
            fresh.endpoints.emplace_back(std::move(numeric), named->second);
        result.endpoints_.insert(result.endpoints_.end(), fresh.endpoints.begin(), fresh.endpoints.end());
        std::lock_guard lock(mutex);
        (*kept)[key] = std::move(fresh);
    }
    return result;
}

// Compares exact text, so the address must be in the numeric form inet_ntop gives.
bool ProxyEndpoints::contains(std::string_view address, long port) const
{
    for (const auto &[known, knownPort] : endpoints_) {
        if (known == address && knownPort == port)
            return true;
    }
    return false;
}
