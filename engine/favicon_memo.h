#pragma once
// What the favicon retrievals of the program share for a while: the icon link each site's home page
// declares, and the answer each icon address gave. The channels of one site then ask the site for its home
// page and its icon once, not once each. An answer is kept for a while (ten minutes); a question asked while
// another worker is already asking it waits for that answer instead of asking again. A site that gave no
// answer at all (its name not found in time, no connection, nothing back) is kept as long: its other
// addresses are not asked meanwhile.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zandrel {

class FaviconMemo {
public:
    static constexpr std::chrono::milliseconds defaultKeep = std::chrono::minutes(10);
    // Icons larger than this are not kept (a favicon is a few kilobytes); nor more than this in all.
    static constexpr std::size_t maxKeptIconBytes = 256u << 10;
    static constexpr std::size_t maxKeptBytes = 16u << 20;
    static constexpr std::size_t maxEntries = 4096;

    // What a site's home page said: whether it could be fetched, and the icon link it declares (empty:
    // none).
    struct PageLink {
        bool fetched = false;
        std::string link;
    };
    // What an icon address answered: whether the download completed with 200, its type and bytes.
    struct Icon {
        bool ok = false;
        std::string contentType;
        std::string bytes;
    };
    using Cancelled = std::function<bool()>;

    explicit FaviconMemo(std::chrono::milliseconds keep = defaultKeep) : keep_(keep) {}

    // The kept answer for the site root, or fetch()'s, which is then kept. A wait for another worker's
    // answer ends when `cancelled` says so (the answer is then "not fetched").
    PageLink pageLink(const std::string &root, const std::function<PageLink()> &fetch,
                      const Cancelled &cancelled = {});
    Icon icon(const std::string &url, const std::function<Icon()> &fetch, const Cancelled &cancelled = {});
    // The answer kept for the site root or the icon address, without asking and without waiting: none
    // while no answer is kept (never asked, being asked by another worker now, or forgotten).
    std::optional<PageLink> keptPageLink(const std::string &root);
    std::optional<Icon> keptIcon(const std::string &url);

    // Whether the site (its root address) gave no answer a short while ago.
    bool siteFailed(const std::string &root);
    void noteSiteFailed(const std::string &root);

private:
    template <class T> struct Entry {
        T value;
        std::chrono::steady_clock::time_point at;
        bool pending = true;
    };
    template <class T>
    T answer(std::map<std::string, Entry<T>> &entries, const std::string &key,
             const std::function<T()> &fetch, const Cancelled &cancelled);
    template <class T>
    std::optional<T> kept(std::map<std::string, Entry<T>> &entries, const std::string &key);
    void trim();
    static std::size_t sizeOf(const PageLink &value) { return value.link.size(); }
    static std::size_t sizeOf(const Icon &value) { return value.bytes.size() + value.contentType.size(); }

    const std::chrono::milliseconds keep_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::map<std::string, Entry<PageLink>> pages_;
    std::map<std::string, Entry<Icon>> icons_;
    std::map<std::string, std::chrono::steady_clock::time_point> failedSites_;
    std::size_t keptBytes_ = 0;
};

} // namespace zandrel
