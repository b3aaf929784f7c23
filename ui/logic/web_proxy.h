#pragma once
// The proxy of the preferences as the web engine of the headline page takes it: a proxy address with
// its scheme. The program's own transfers hand the same setting to libcurl (engine/downloader.h), which
// reads an address without a scheme by the proxy type, and lets a scheme in the address win over the
// type; the page's images go the same way.
#include "engine/transfer_settings.h"

#include <optional>
#include <string>

// The proxy address for the web engine; nothing when the preferences name no proxy (the engine then
// follows the system's settings, as libcurl follows the environment).
std::optional<std::string> webProxyUri(const ProxySettings &proxy);
