#include "engine/proxy_environment.h"

#include <cstdlib>
#include <initializer_list>

namespace zandrel {

namespace {

// The first of the variables that is set to something.
std::string firstSet(const ProxyEnvironment::Lookup &lookup, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const char *value = lookup(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

} // namespace

ProxyEnvironment ProxyEnvironment::read()
{
    return from([](const char *name) { return static_cast<const char *>(std::getenv(name)); });
}

ProxyEnvironment ProxyEnvironment::from(const Lookup &lookup)
{
    ProxyEnvironment environment;
    // An upper-case HTTP_PROXY is never taken: a web server's CGI environment lets a request's "Proxy:"
    // header set it.
    const std::string http = firstSet(lookup, {"http_proxy", "all_proxy", "ALL_PROXY"});
    const std::string https = firstSet(lookup, {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"});
    if (http == https)
        environment.proxy_ = http;
    environment.noProxy_ = firstSet(lookup, {"no_proxy", "NO_PROXY"});
    return environment;
}

} // namespace zandrel
