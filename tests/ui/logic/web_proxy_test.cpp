/*
 * Tests webProxyUri, which gives the URI the program's transfers use for the proxy settings. It
 * gives no URI when the proxy is off or its address is empty, adds a scheme from the type when the
 * address has none, and keeps a scheme the address already has.
 */
#include "ui/logic/web_proxy.h"

#include <gtest/gtest.h>

namespace {

// The fourth field is false in every case built here.
ProxySettings proxy(bool use, const std::string &url, int type = ProxySettings::http)
{
    return {use, url, type, false};
}

TEST(WebProxyUri, TheAddressTheProgramsTransfersUseWithItsScheme)
{
    // The last case shows socks5h in the address coming out as socks5, with the user and password
    // kept.
    const std::pair<ProxySettings, std::optional<std::string>> cases[] = {
        {proxy(false, "proxy.example:3128"), std::nullopt},
        {proxy(true, ""), std::nullopt},
        {proxy(true, "proxy.example:3128"), "http://proxy.example:3128"},
        {proxy(true, "user:pw@proxy.example:3128"), "http://user:pw@proxy.example:3128"},
        {proxy(true, "127.0.0.1:1080", ProxySettings::socks5), "socks5://127.0.0.1:1080"},
        // A scheme in the address wins over the type, as libcurl has it.
        {proxy(true, "http://proxy.example:8080", ProxySettings::socks5), "http://proxy.example:8080"},
        {proxy(true, "socks5://proxy.example:1080"), "socks5://proxy.example:1080"},
        {proxy(true, "socks5h://u:p@proxy.example:1080"), "socks5://u:p@proxy.example:1080"},
    };
    for (const auto &[settings, uri] : cases)
        EXPECT_EQ(webProxyUri(settings), uri) << settings.url;
}

} // namespace
