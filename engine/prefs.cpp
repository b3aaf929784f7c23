/*
 * Loads and saves the program's preferences as keys of an ini-style profile file, in a
 * "Preferences" and a "Ticker" section. load reads every key with a default for a missing one, and
 * save writes them all in one batch; most setters save at once. mutex_ guards the file path, the
 * proxy settings and the transfer limits, and saveMutex_ keeps two saves from writing at the same
 * time. setSchedule and setPreferenceValues restore the old values when the save fails, so memory
 * and file stay in step.
 */
#include "engine/prefs.h"

#include "foundation/log_file.h"
#include "platform/private_profile.h"
#include "platform/secret_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>

#include <fmt/format.h>

namespace {

using zandrel::platform::getProfileInt;
using zandrel::platform::getProfileString;
using zandrel::platform::ProfileWriteBatch;

constexpr const char *preferences = "Preferences";
constexpr const char *ticker = "Ticker";

bool readBool(const char *section, const char *key, bool missing, const std::filesystem::path &file)
{
    // A missing key reads as the given default. Any nonzero stored number counts as true, so "2"
    // is true.
    return getProfileInt(section, key, missing ? 1 : 0, file) != 0;
}

const char *boolText(bool value)
{
    return value ? "1" : "0";
}

// Reads up to values.size() blank-separated decimal numbers into values, in order; reading stops at the
// first text that is not a number, so the values after it keep what they held.
template <std::size_t N> void readNumbers(const std::string &text, std::array<int, N> &values)
{
    const char *at = text.c_str();
    // Example: reading "10 20 x 40" into four values sets the first two and leaves the last two as
    // they were.
    for (int &value : values) {
        char *end = nullptr;
        errno = 0;
        // strtoll skips leading blanks and stops at the first non-digit, so end marks where the
        // next number begins; end equal to at means no number was found.
        const long long number = std::strtoll(at, &end, 10);
        if (end == at)
            return;
        // Numbers out of range are pinned to the int range rather than wrapped, so "99999999999"
        // reads as the largest int.
        value = static_cast<int>(
            std::clamp<long long>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        at = end;
    }
}

WindowRect readRect(const char *section, const char *key, const WindowRect &missing,
                    const std::filesystem::path &file)
{
    // A missing key returns the whole default. A partial value such as "5 6" sets left and top and
    // keeps right and bottom from missing.
    std::optional<std::string> text = zandrel::platform::findProfileString(section, key, file);
    if (!text)
        return missing;
    std::array<int, 4> sides{missing.left, missing.top, missing.right, missing.bottom};
    readNumbers(*text, sides);
    return {sides[0], sides[1], sides[2], sides[3]};
}

std::string rectText(const WindowRect &rect)
{
    return fmt::format("{} {} {} {}", rect.left, rect.top, rect.right, rect.bottom);
}

std::uint32_t readColor(const std::filesystem::path &file)
{
    std::optional<std::string> text =
        zandrel::platform::findProfileString(preferences, "NewItemHiliteColor", file);
    if (!text)
        return Prefs::defaultHiliteColor;
    // Components are stored low byte first, so the text "255 128 0" gives 0x0080FF. The default is
    // unpacked the same way, so a short text keeps the rest of the default.
    std::array<int, 3> rgb{static_cast<int>(Prefs::defaultHiliteColor & 0xFF),
                           static_cast<int>((Prefs::defaultHiliteColor >> 8) & 0xFF),
                           static_cast<int>((Prefs::defaultHiliteColor >> 16) & 0xFF)};
    readNumbers(*text, rgb);
    // Each component keeps only its low byte.
    return (static_cast<std::uint32_t>(rgb[0]) & 0xFF) | ((static_cast<std::uint32_t>(rgb[1]) & 0xFF) << 8) |
           ((static_cast<std::uint32_t>(rgb[2]) & 0xFF) << 16);
}

std::string colorText(std::uint32_t color)
{
    // The inverse of readColor: 0x0080FF is written as "255 128 0".
    return fmt::format("{} {} {}", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

Prefs &Prefs::instance()
{
    // Never destroyed: a worker still busy after the pool's shutdown wait may read the proxy settings
    // while the process exits.
    static Prefs *const prefs = new Prefs;
    return *prefs;
}

std::filesystem::path Prefs::iniFile() const
{
    // Returns a copy taken under the lock, because loadFrom can replace the path.
    std::lock_guard lock(mutex_);
    return iniFile_;
}

void Prefs::loadFrom(const std::filesystem::path &iniFile)
{
    {
        std::lock_guard lock(mutex_);
        iniFile_ = iniFile;
    }
    // Called after the lock is released, because load takes it again through iniFile().
    load();
}

void Prefs::load()
{
    // The path is read once, so every key of this load comes from the same file.
    const std::filesystem::path file = iniFile();
    confirmDeleteChannel_ = readBool(preferences, "ConfirmDeleteChannel", true, file);
    confirmDeleteFolder_ = readBool(preferences, "ConfirmDeleteFolder", true, file);
    framePos_ = readRect(preferences, "FramePos", WindowRect{}, file);
    frameMaximized_ = readBool(preferences, "FrameMaximized", false, file);
    minimiseToTray_ = readBool(preferences, "MinimiseToTray", true, file);
    // Both widths read as -1 when their key is missing.
    libraryPaneWidth_ = getProfileInt(preferences, "LibraryPaneWidth", -1, file);
    channelPaneWidth_ = getProfileInt(preferences, "ChannelPaneWidth", -1, file);
    loadProxy(file);
    schedule_.load(file);
    font_ = getProfileString(preferences, "Font", defaultFont, file);
    if (font_.empty())
        font_ = defaultFont;

    // Reset first, so a ticker field without a key here keeps its default rather than the value
    // from a previous load.
    tickerSettings_ = TickerSettings();
    tickerSettings_.setFont(getProfileString(ticker, "TickerFontString", "", file));
    tickerSettings_.setRect(readRect(ticker, "TickerRect", TickerSettings::defaultRect, file));
    // Only the low byte counts: 300 reads as 44.
    tickerSettings_.setTransparency(
        static_cast<std::uint8_t>(getProfileInt(ticker, "TickerTransparency", 255, file)));
    tickerSettings_.setTopmost(readBool(ticker, "TickerTopmost", true, file));

    hiliteNewItems_ = readBool(preferences, "HiliteNewItems", true, file);
    newItemHiliteColor_ = readColor(file);
    fontSize_ = getProfileString(preferences, "FontSizeStr", defaultFontSize, file);
}

void Prefs::loadProxy(const std::filesystem::path &file)
{
    // Built in a local and moved in under the lock in one step, so a worker reading proxySettings
    // never sees a mix of old and new fields.
    ProxySettings proxy;
    proxy.useProxy = readBool(preferences, "UseProxy", false, file);
    // A value stored in plain text by an earlier release is taken as it is (and stored protected at the
    // next save); one that cannot be decrypted any more (another user's or a lost key) reads as empty.
    proxy.url =
        zandrel::platform::unprotectSecret(getProfileString(preferences, "ProxyURL", "", file)).value_or("");
    proxy.type = getProfileInt(preferences, "ProxyType", ProxySettings::http, file);
    proxy.tunnel = readBool(preferences, "ProxyTunnel", false, file);
    std::lock_guard lock(mutex_);
    proxy_ = std::move(proxy);
}

bool Prefs::save()
{
    // Taken before mutex_ and held for the whole write, so saves run one at a time while getters
    // only wait for the short copy below.
    std::lock_guard saveLock(saveMutex_);
    std::filesystem::path file;
    ProxySettings proxy;
    {
        std::lock_guard lock(mutex_);
        file = iniFile_;
        proxy = proxy_;
    }
    // With no file path set, nothing is written and the save reports failure.
    if (file.empty())
        return false;

    // Keys are collected here and written together by commit at the end.
    ProfileWriteBatch batch(file);
    batch.write(preferences, "ConfirmDeleteChannel", boolText(confirmDeleteChannel_));
    batch.write(preferences, "ConfirmDeleteFolder", boolText(confirmDeleteFolder_));
    batch.write(preferences, "FramePos", rectText(framePos_));
    batch.write(preferences, "FrameMaximized", boolText(frameMaximized_));
    batch.write(preferences, "MinimiseToTray", boolText(minimiseToTray_));
    batch.writeInt(preferences, "LibraryPaneWidth", libraryPaneWidth_);
    batch.writeInt(preferences, "ChannelPaneWidth", channelPaneWidth_);
    // The proxy fields come from the copy taken under the lock, not from proxy_.
    batch.write(preferences, "UseProxy", boolText(proxy.useProxy));
    bool protectedOk = true;
    try {
        batch.write(preferences, "ProxyURL", zandrel::platform::protectSecret(proxy.url));
    } catch (const zandrel::platform::SecretStoreError &error) {
        // Never store the address (it may hold a password) in the clear: the key stays as it was. The
        // error names the key file and the reason, never the secret.
        protectedOk = false;
        if (LogFile *log = LogFile::instance())
            log->logError("Cannot protect the proxy address: %s", error.what());
    }
    batch.writeInt(preferences, "ProxyType", proxy.type);
    batch.write(preferences, "ProxyTunnel", boolText(proxy.tunnel));
    schedule_.save(batch);
    batch.write(preferences, "Font", font_);
    const TickerSettings &tickerSettings = tickerSettings_;
    batch.write(ticker, "TickerFontString", tickerSettings.font());
    batch.write(ticker, "TickerRect", rectText(tickerSettings.rect()));
    batch.writeInt(ticker, "TickerTransparency", tickerSettings.transparency());
    batch.writeInt(ticker, "TickerTopmost", tickerSettings.topmost() ? 1 : 0);
    batch.write(preferences, "HiliteNewItems", boolText(hiliteNewItems_));
    batch.write(preferences, "NewItemHiliteColor", colorText(newItemHiliteColor_));
    batch.write(preferences, "FontSizeStr", fontSize_);
    // False when the batch could not be written or the proxy address stayed unprotected, even if
    // every other key was saved.
    return batch.commit() && protectedOk;
}

void Prefs::setConfirmDeleteChannel(bool confirm)
{
    confirmDeleteChannel_ = confirm;
    // Each setter of this kind writes the whole file, not just its own key, and does not pass on
    // the result of save.
    save();
}

void Prefs::setConfirmDeleteFolder(bool confirm)
{
    confirmDeleteFolder_ = confirm;
    save();
}

void Prefs::setFramePos(const WindowRect &rect)
{
    framePos_ = rect;
    save();
}

void Prefs::setFrameMaximized(bool maximized)
{
    // Skips the write when nothing changed.
    if (frameMaximized_ == maximized)
        return;
    frameMaximized_ = maximized;
    save();
}

void Prefs::setMinimiseToTray(bool minimise)
{
    minimiseToTray_ = minimise;
    save();
}

void Prefs::setLibraryPaneWidth(int width)
{
    libraryPaneWidth_ = width;
    save();
}

void Prefs::setChannelPaneWidth(int width)
{
    channelPaneWidth_ = width;
    save();
}

bool Prefs::useProxy() const
{
    std::lock_guard lock(mutex_);
    return proxy_.useProxy;
}

void Prefs::setUseProxy(bool use)
{
    {
        // The lock is released before save, because save takes it again to copy the proxy.
        std::lock_guard lock(mutex_);
        proxy_.useProxy = use;
    }
    save();
}

std::string Prefs::proxyUrl() const
{
    std::lock_guard lock(mutex_);
    return proxy_.url;
}

void Prefs::setProxyUrl(const std::string &url)
{
    {
        std::lock_guard lock(mutex_);
        proxy_.url = url;
    }
    save();
}

int Prefs::proxyType() const
{
    std::lock_guard lock(mutex_);
    return proxy_.type;
}

void Prefs::setProxyType(int type)
{
    {
        std::lock_guard lock(mutex_);
        proxy_.type = type;
    }
    save();
}

bool Prefs::proxyTunnel() const
{
    std::lock_guard lock(mutex_);
    return proxy_.tunnel;
}

void Prefs::setProxyTunnel(bool tunnel)
{
    {
        std::lock_guard lock(mutex_);
        proxy_.tunnel = tunnel;
    }
    save();
}

ProxySettings Prefs::proxySettings() const
{
    std::lock_guard lock(mutex_);
    return proxy_;
}

TransferLimits Prefs::transferLimits() const
{
    std::lock_guard lock(mutex_);
    return limits_;
}

void Prefs::setTransferLimits(const TransferLimits &limits)
{
    // Held only in memory: save does not write the limits and load does not read them.
    std::lock_guard lock(mutex_);
    limits_ = limits;
}

bool Prefs::setSchedule(const ScheduleSettings &schedule)
{
    // Restores the old schedule when the file cannot be written, so memory matches the file.
    const ScheduleSettings before = schedule_;
    schedule_ = schedule;
    if (save())
        return true;
    schedule_ = before;
    return false;
}

PreferenceValues Prefs::preferenceValues() const
{
    // The proxy fields are read together under one lock; the others are read without it.
    PreferenceValues values;
    values.confirmDeleteChannel = confirmDeleteChannel_;
    values.confirmDeleteFolder = confirmDeleteFolder_;
    values.minimiseToTray = minimiseToTray_;
    {
        std::lock_guard lock(mutex_);
        values.useProxy = proxy_.useProxy;
        values.proxyUrl = proxy_.url;
        values.proxyType = proxy_.type;
        values.proxyTunnel = proxy_.tunnel;
    }
    values.font = font_;
    values.hiliteNewItems = hiliteNewItems_;
    values.newItemHiliteColor = newItemHiliteColor_;
    values.fontSize = fontSize_;
    return values;
}

void Prefs::assignPreferenceValues(const PreferenceValues &values)
{
    confirmDeleteChannel_ = values.confirmDeleteChannel;
    confirmDeleteFolder_ = values.confirmDeleteFolder;
    minimiseToTray_ = values.minimiseToTray;
    {
        // The proxy's values change together for the transfers.
        std::lock_guard lock(mutex_);
        proxy_.useProxy = values.useProxy;
        proxy_.url = values.proxyUrl;
        proxy_.type = values.proxyType;
        proxy_.tunnel = values.proxyTunnel;
    }
    font_ = values.font;
    hiliteNewItems_ = values.hiliteNewItems;
    newItemHiliteColor_ = values.newItemHiliteColor;
    fontSize_ = values.fontSize;
}

bool Prefs::setPreferenceValues(const PreferenceValues &values)
{
    // The snapshot comes from preferenceValues, so a failed save restores exactly the fields that
    // assignPreferenceValues changed.
    const PreferenceValues before = preferenceValues();
    assignPreferenceValues(values);
    if (save())
        return true;
    assignPreferenceValues(before);
    return false;
}

void Prefs::setFont(const std::string &font)
{
    font_ = font;
    save();
}

void Prefs::setTickerSettings(const TickerSettings &settings)
{
    // The whole ticker record is replaced, and save writes its four fields.
    tickerSettings_ = settings;
    save();
}

void Prefs::setHiliteNewItems(bool hilite)
{
    hiliteNewItems_ = hilite;
    save();
}

void Prefs::setNewItemHiliteColor(std::uint32_t color)
{
    newItemHiliteColor_ = color;
    save();
}

void Prefs::setFontSize(const std::string &size)
{
    fontSize_ = size;
    save();
}
