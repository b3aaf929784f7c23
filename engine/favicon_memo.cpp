/*
 * Lets concurrent favicon retrievals share answers. The first worker to ask about a key leaves a
 * pending entry and fetches with the mutex released. Later askers of that key wait on the
 * condition variable, waking at least every 100 ms to check their cancel callback, and take the
 * answer once it is stored. Stored answers expire after keep_, and their sizes are summed so that
 * trim() can forget them. Sites that gave no answer are timestamped in a map of their own with the
 * same lifetime.
 */
#include "engine/favicon_memo.h"

namespace zandrel {

namespace {

// How often a wait for another worker's answer looks whether it was cancelled.
constexpr std::chrono::milliseconds answerPoll{100};

} // namespace

// A stale answer is erased and fetched anew. A waiter whose key vanishes, because the fetch threw
// or its answer was too big to keep, leaves the loop and becomes the fetcher itself.
template <class T>
T FaviconMemo::answer(std::map<std::string, Entry<T>> &entries, const std::string &key,
                      const std::function<T()> &fetch, const Cancelled &cancelled)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto found = entries.find(key);
        if (found == entries.end())
            break;
        if (!found->second.pending) {
            if (std::chrono::steady_clock::now() - found->second.at < keep_)
                return found->second.value;
            keptBytes_ -= sizeOf(found->second.value);
            entries.erase(found);
            break;
        }
        if (cancelled && cancelled())
            return T{};
        answered_.wait_for(lock, answerPoll);
    }
    // The pending entry marks this worker as the fetcher. The lock is dropped so that fetch()
    // holds up neither other keys nor the waiters.
    entries.emplace(key, Entry<T>{});
    lock.unlock();
    T value;
    try {
        value = fetch();
    } catch (...) {
        lock.lock();
        entries.erase(key);
        answered_.notify_all();
        throw;
    }
    lock.lock();
    // The pending entry is still there: only its own fetcher erases a pending entry, and trim()
    // skips them.
    Entry<T> &entry = entries[key];
    // For example, a 300 KiB icon exceeds the 256 KiB limit, so it reaches only this caller; the
    // waiters find no entry and fetch it themselves.
    if (sizeOf(value) > maxKeptIconBytes) {
        // Not kept: the next channel asks again.
        entries.erase(key);
    } else {
        entry.value = value;
        entry.at = std::chrono::steady_clock::now();
        entry.pending = false;
        keptBytes_ += sizeOf(value);
        trim();
    }
    answered_.notify_all();
    return value;
}

template <class T>
std::optional<T> FaviconMemo::kept(std::map<std::string, Entry<T>> &entries, const std::string &key)
{
    std::lock_guard lock(mutex_);
    const auto found = entries.find(key);
    // A pending entry counts as not kept, so this never waits.
    if (found == entries.end() || found->second.pending ||
        std::chrono::steady_clock::now() - found->second.at >= keep_)
        return std::nullopt;
    return found->second.value;
}

std::optional<FaviconMemo::PageLink> FaviconMemo::keptPageLink(const std::string &root)
{
    return kept(pages_, root);
}

std::optional<FaviconMemo::Icon> FaviconMemo::keptIcon(const std::string &url)
{
    return kept(icons_, url);
}

bool FaviconMemo::siteFailed(const std::string &root)
{
    std::lock_guard lock(mutex_);
    const auto found = failedSites_.find(root);
    if (found == failedSites_.end())
        return false;
    // An expired mark is erased on the way, so the site is asked again.
    if (std::chrono::steady_clock::now() - found->second < keep_)
        return true;
    failedSites_.erase(found);
    return false;
}

void FaviconMemo::noteSiteFailed(const std::string &root)
{
    std::lock_guard lock(mutex_);
    // When the map reaches 4096 marks, all of them are forgotten at once instead of one.
    if (failedSites_.size() >= maxEntries)
        failedSites_.clear();
    failedSites_[root] = std::chrono::steady_clock::now();
}

void FaviconMemo::trim()
{
    // Only pages_ and icons_ count toward these limits; the failed-site marks are bounded in
    // noteSiteFailed.
    if (keptBytes_ <= maxKeptBytes && pages_.size() + icons_.size() <= maxEntries)
        return;
    // Rare (thousands of sites at once): everything answered is forgotten; questions still being asked
    // stay.
    const auto forget = [this](auto &entries) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->second.pending) {
                ++it;
                continue;
            }
            keptBytes_ -= sizeOf(it->second.value);
            it = entries.erase(it);
        }
    };
    forget(pages_);
    forget(icons_);
}

FaviconMemo::PageLink FaviconMemo::pageLink(const std::string &root, const std::function<PageLink()> &fetch,
                                            const Cancelled &cancelled)
{
    return answer(pages_, root, fetch, cancelled);
}

FaviconMemo::Icon FaviconMemo::icon(const std::string &url, const std::function<Icon()> &fetch,
                                    const Cancelled &cancelled)
{
    return answer(icons_, url, fetch, cancelled);
}

} // namespace zandrel
