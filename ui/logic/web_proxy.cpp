#include "ui/logic/web_proxy.h"

#include "foundation/url_utils.h"

std::optional<std::string> webProxyUri(const ProxySettings &proxy)
{
    if (!proxy.useProxy || proxy.url.empty())
        return std::nullopt;
    const std::string scheme = urlScheme(proxy.url);
    if (scheme.empty() || proxy.url.find("://") == std::string::npos)
        return (proxy.type == ProxySettings::socks5 ? "socks5://" : "http://") + proxy.url;
    // libcurl's "socks5h" (names resolved by the proxy) is what the web engine's SOCKS5 does anyway.
    if (scheme == "socks5h")
        return "socks5" + proxy.url.substr(scheme.size());
    return proxy.url;
}
