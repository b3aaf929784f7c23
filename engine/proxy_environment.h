#pragma once
// The proxy settings of the environment, read once: what libcurl would read for itself on every transfer
// (http_proxy for http, in lower case only; https_proxy, else HTTPS_PROXY, for https; all_proxy, else
// ALL_PROXY, for either when its own is not set; no_proxy, else NO_PROXY, for the hosts that go direct; an
// empty value counts as not set). A refresh reads them when it begins and hands its transfers the result,
// so that libcurl need not search the environment for each of thousands of transfers.
#include <functional>
#include <optional>
#include <string>

namespace zandrel {

class ProxyEnvironment {
public:
    // A variable's value, or null when it is not set.
    using Lookup = std::function<const char *(const char *name)>;

    // The process's environment now.
    static ProxyEnvironment read();
    // The environment a lookup answers for (tests).
    static ProxyEnvironment from(const Lookup &lookup);

    // The proxy every transfer goes through, whichever its scheme and the schemes of its redirects (a
    // libcurl CURLOPT_PROXY; empty: none). Nothing when http and https have proxies of their own that
    // differ: only libcurl, connection by connection, knows which applies then.
    const std::optional<std::string> &proxy() const { return proxy_; }
    // The hosts that go without a proxy (a libcurl CURLOPT_NOPROXY; empty: none).
    const std::string &noProxy() const { return noProxy_; }

private:
    std::optional<std::string> proxy_;
    std::string noProxy_;
};

} // namespace zandrel
