#pragma once
// Where the proxies a transfer may go through listen: the proxy of the preferences, or else the ones
// the environment names (libcurl's own choice), each resolved to the addresses and the port libcurl
// connects to. A connection to one of them is a connection to a proxy, which the user chose; any other
// connection is a direct one, whose address the host rule judges (engine/downloader.h). An address the
// environment exempts from its proxy (NO_PROXY) is thus still checked.
#include "engine/transfer_settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ProxyEndpoints {
public:
    // The endpoints for a transfer with these preferences; names are resolved (kept for a minute, so the
    // transfers of a refresh ask the resolver once).
    static ProxyEndpoints forTransfer(const ProxySettings &proxy);

    // Whether a numeric address ("127.0.0.1", "::1") and port are those of a proxy.
    bool contains(std::string_view address, long port) const;

    // The host and port a proxy address names ("[user[:pw]@]host[:port]", with or without a scheme); the
    // port is libcurl's default when none is given. Nothing for an address without a host.
    static std::optional<std::pair<std::string, long>> hostAndPort(std::string_view proxyAddress);

private:
    std::vector<std::pair<std::string, long>> endpoints_;
};
