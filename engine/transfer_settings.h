#pragma once
#include "foundation/file_reader.h"

#include <chrono>
#include <cstdint>
#include <string>

// What every HTTP transfer of the program reads from the preferences before it starts: the user's proxy
// (read in one locked step, so a transfer never mixes an old address with a new type) and the limits.

struct ProxySettings {
    // libcurl's proxy type codes, as stored in "zandrel.ini".
    static constexpr int http = 0;
    static constexpr int socks5 = 5;

    bool useProxy = false;
    std::string url; // may carry "user:password@"; never logged
    int type = http;
    bool tunnel = false;

    bool operator==(const ProxySettings &) const = default;
};

struct TransferLimits {
    // The whole transfer, connection included.
    std::chrono::milliseconds timeout{std::chrono::seconds(60)};
    // The name's lookup and the connection together; never more than the whole transfer's limit. A side
    // transfer (a favicon, a logo) gives up early on a site that does not answer.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(60)};
    // A body (after content decoding) longer than this fails the transfer: a feed, page or image never
    // needs more (the largest real feeds, podcasts with years of episodes, run to a few megabytes), and
    // an endless response must not eat the memory. The parsed document costs several times the body,
    // for each of the pool's workers. Files the user imports are held to the same cap.
    std::uint64_t maxBodyBytes = kMaxDocumentBytes;
    // Each redirect is another response the server chooses; a loop must end.
    long maxRedirects = 10;

    bool operator==(const TransferLimits &) const = default;
};
