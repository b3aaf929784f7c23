/*
 * Checks ProxyEndpoints in two ways. hostAndPort splits a proxy address of any written form into a
 * host and a port. forTransfer picks the proxy a transfer will use, taking the settings' own
 * before the https_proxy environment variable, and contains() matches only that exact host and
 * port.
 */
#include "engine/proxy_endpoints.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ProxyEndpoints, HostAndPortOfEveryFormOfProxyAddress)
{
    using HostPort = std::optional<std::pair<std::string, long>>;
    // Userinfo is cut at the last '@' and brackets are dropped from IPv6 hosts. A missing port
    // becomes 443 for https and 1080 otherwise. An empty host, an out-of-range port or an unclosed
    // bracket gives nothing.
    const std::pair<const char *, HostPort> cases[] = {
        {"proxy.example:3128", HostPort{{"proxy.example", 3128}}},
        {"user:pw@proxy.example:3128", HostPort{{"proxy.example", 3128}}},
        {"http://user:p@ss@proxy.example:8080/", HostPort{{"proxy.example", 8080}}},
        {"socks5h://127.0.0.1", HostPort{{"127.0.0.1", 1080}}},
        {"https://proxy.example", HostPort{{"proxy.example", 443}}},
        {"[::1]:1080", HostPort{{"::1", 1080}}},
        {"http://[fd00::2]", HostPort{{"fd00::2", 1080}}},
        {"", std::nullopt},
        {"user@:3128", std::nullopt},
        {"proxy.example:99999999", std::nullopt},
        {"[::1", std::nullopt},
    };
    for (const auto &[address, expected] : cases)
        EXPECT_EQ(ProxyEndpoints::hostAndPort(address), expected) << address;
}

TEST(ProxyEndpoints, ThePreferencesProxyElseTheEnvironments)
{
    const ProxySettings ours{true, "127.0.0.1:3128", ProxySettings::http, false};
    const ProxyEndpoints endpoints = ProxyEndpoints::forTransfer(ours);
    EXPECT_TRUE(endpoints.contains("127.0.0.1", 3128));
    EXPECT_FALSE(endpoints.contains("127.0.0.1", 80)) << "another port of the same machine is no proxy";
    EXPECT_FALSE(endpoints.contains("127.0.0.2", 3128));

    const char *saved = std::getenv("https_proxy");
    // A pointer from getenv may not outlive the next setenv, so the old value is copied first. It
    // is put back afterwards, leaving the environment as other tests found it.
    const std::string before = saved != nullptr ? saved : "";
    ::setenv("https_proxy", "http://127.0.0.9:8080", 1);
    EXPECT_TRUE(ProxyEndpoints::forTransfer({}).contains("127.0.0.9", 8080));
    EXPECT_FALSE(ProxyEndpoints::forTransfer(ours).contains("127.0.0.9", 8080)) << "ours wins";
    if (saved != nullptr)
        ::setenv("https_proxy", before.c_str(), 1);
    else
        ::unsetenv("https_proxy");
}

} // namespace
