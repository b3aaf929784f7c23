/*
 * Checks that a ProxyEnvironment, built from a name lookup instead of the real environment, picks
 * one proxy for a transfer and the list of exemptions. The proxy comes from the http, https and
 * all_proxy variables and the exemptions from no_proxy. The test is table-driven, with one map of
 * variables per case.
 */
#include "engine/proxy_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

using zandrel::ProxyEnvironment;

ProxyEnvironment environmentOf(const std::map<std::string, std::string> &variables)
{
    // The lookup answers like getenv: null for a name not in the map, else a pointer into the
    // map's own string, valid as long as the map lives.
    return ProxyEnvironment::from([&variables](const char *name) -> const char * {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

// What a transfer is given for an environment: the proxy libcurl would take for http and for https alike
// (nothing when they differ, so that libcurl still chooses by scheme), and the exemptions.
TEST(ProxyEnvironment, GivesTheTransferWhatLibcurlWouldTakeForItself)
{
    struct Case {
        const char *name;
        std::map<std::string, std::string> variables;
        // An empty string means no proxy comes from the environment at all. nullopt means the two
        // schemes would get different proxies, so none is given.
        std::optional<std::string> proxy;
        // Empty when neither no_proxy nor NO_PROXY has a non-empty value; the lower-case name wins
        // when both are set.
        std::string noProxy;
    };
    // For http only the lower-case http_proxy counts, while https takes https_proxy, then
    // HTTPS_PROXY. Either scheme falls back to all_proxy, then ALL_PROXY, and an empty value
    // counts as unset.
    const Case cases[] = {
        {"nothing set", {}, "", ""},
        {"both schemes the same", {{"http_proxy", "p:1"}, {"https_proxy", "p:1"}}, "p:1", ""},
        {"upper-case https with lower-case http", {{"http_proxy", "p:1"}, {"HTTPS_PROXY", "p:1"}}, "p:1", ""},
        {"lower-case https comes first",
         {{"http_proxy", "p:1"}, {"https_proxy", "p:1"}, {"HTTPS_PROXY", "q:2"}},
         "p:1",
         ""},
        {"upper-case HTTP_PROXY is never taken", {{"HTTP_PROXY", "p:1"}}, "", ""},
        {"upper-case HTTP_PROXY beside https",
         {{"HTTP_PROXY", "p:1"}, {"https_proxy", "p:1"}},
         std::nullopt,
         ""},
        {"http only", {{"http_proxy", "p:1"}}, std::nullopt, ""},
        {"https only", {{"https_proxy", "p:1"}}, std::nullopt, ""},
        {"different proxies", {{"http_proxy", "p:1"}, {"https_proxy", "q:2"}}, std::nullopt, ""},
        {"all_proxy for both", {{"all_proxy", "a:3"}}, "a:3", ""},
        {"ALL_PROXY for both", {{"ALL_PROXY", "a:3"}}, "a:3", ""},
        {"all_proxy before ALL_PROXY", {{"all_proxy", "a:3"}, {"ALL_PROXY", "b:4"}}, "a:3", ""},
        {"a scheme's own before all_proxy", {{"http_proxy", "p:1"}, {"all_proxy", "p:1"}}, "p:1", ""},
        {"a scheme's own differing from all_proxy",
         {{"https_proxy", "q:2"}, {"all_proxy", "a:3"}},
         std::nullopt,
         ""},
        {"an empty value is not set",
         {{"http_proxy", ""}, {"https_proxy", ""}, {"all_proxy", "a:3"}},
         "a:3",
         ""},
        {"no_proxy", {{"no_proxy", "example.org"}, {"NO_PROXY", "other.example"}}, "", "example.org"},
        {"NO_PROXY", {{"NO_PROXY", "other.example"}}, "", "other.example"},
        {"an empty no_proxy is not set", {{"no_proxy", ""}, {"NO_PROXY", "*"}}, "", "*"},
        {"exemptions beside a proxy", {{"all_proxy", "a:3"}, {"no_proxy", "localhost"}}, "a:3", "localhost"},
    };
    // Each case adds its name to a failure message, since all of them run inside one test.
    for (const Case &c : cases) {
        const ProxyEnvironment environment = environmentOf(c.variables);
        EXPECT_EQ(environment.proxy(), c.proxy) << c.name;
        EXPECT_EQ(environment.noProxy(), c.noProxy) << c.name;
    }
}

} // namespace
