#pragma once
#include "engine/schedule_settings.h"
#include "engine/ticker_settings.h"
#include "engine/transfer_settings.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>

// The preferences the user edits together in the Preferences dialog.
struct PreferenceValues {
    bool confirmDeleteChannel = true;
    bool confirmDeleteFolder = true;
    bool minimiseToTray = false;
    bool useProxy = false;
    std::string proxyUrl;
    int proxyType = ProxySettings::http;
    std::string font;
    bool hiliteNewItems = true;
    std::uint32_t newItemHiliteColor = 0;
    std::string fontSize;
    // The dialog's Close writes false: the tunnel through an HTTP proxy is turned on only in the file.
    bool proxyTunnel = false;

    bool operator==(const PreferenceValues &) const = default;
};

// The user's preferences: the process-wide store kept in "zandrel.ini" (sections "Preferences", "Ticker"
// and "Schedule"). Read once at start-up; every change is written back at once. Everything but the proxy
// is used on the user-interface thread only; the proxy settings are also read by every transfer on the
// pool's workers, so they are guarded by a mutex and read together.
class Prefs {
public:
    static constexpr const char *fileName = "zandrel.ini";
    static constexpr const char *defaultFont = "Arial, sans-serif";
    static constexpr const char *defaultFontSize = "medium";
    // COLORREF layout: red in the low byte.
    static constexpr std::uint32_t defaultHiliteColor = 255u | (255u << 8) | (204u << 16);

    static Prefs &instance();

    Prefs(const Prefs &) = delete;
    Prefs &operator=(const Prefs &) = delete;

    // Remembers the file and reads every preference from it (a missing file gives the defaults).
    void loadFrom(const std::filesystem::path &iniFile);
    void load();
    // Rewrites every key of the three sections in one atomic rewrite. False when no file has been set or
    // it could not be written.
    bool save();
    std::filesystem::path iniFile() const;

    bool confirmDeleteChannel() const { return confirmDeleteChannel_; }
    void setConfirmDeleteChannel(bool confirm);
    bool confirmDeleteFolder() const { return confirmDeleteFolder_; }
    void setConfirmDeleteFolder(bool confirm);
    WindowRect framePos() const { return framePos_; }
    void setFramePos(const WindowRect &rect);
    // The main window was maximised when it was last seen; framePos keeps its place when it is not.
    bool frameMaximized() const { return frameMaximized_; }
    void setFrameMaximized(bool maximized);
    bool minimiseToTray() const { return minimiseToTray_; }
    void setMinimiseToTray(bool minimise);
    // -1 when not set yet.
    int libraryPaneWidth() const { return libraryPaneWidth_; }
    void setLibraryPaneWidth(int width);
    int channelPaneWidth() const { return channelPaneWidth_; }
    void setChannelPaneWidth(int width);

    bool useProxy() const;
    void setUseProxy(bool use);
    // "[<user>[:<password>]@]<host>[:<port>]"; stored protected, returned in plain text.
    std::string proxyUrl() const;
    void setProxyUrl(const std::string &url);
    // ProxySettings::http or ProxySettings::socks5.
    int proxyType() const;
    void setProxyType(int type);
    bool proxyTunnel() const;
    void setProxyTunnel(bool tunnel);
    // The four proxy settings in one locked read, for a transfer.
    ProxySettings proxySettings() const;

    // The limits every transfer works within. Not stored: tests and diagnostics change them for a run.
    TransferLimits transferLimits() const;
    void setTransferLimits(const TransferLimits &limits);

    // The values the Preferences dialog edits.
    PreferenceValues preferenceValues() const;
    // Sets them all with one save of the file; every other preference stays as it is. False when the file
    // could not be written: every value is then as it was before the call.
    bool setPreferenceValues(const PreferenceValues &values);

    const ScheduleSettings &schedule() const { return schedule_; }
    // Saves at once; false when the file could not be written, and the schedule is then the one before.
    bool setSchedule(const ScheduleSettings &schedule);
    // The headline page's font family list.
    const std::string &font() const { return font_; }
    void setFont(const std::string &font);
    const TickerSettings &tickerSettings() const { return tickerSettings_; }
    void setTickerSettings(const TickerSettings &settings);
    bool hiliteNewItems() const { return hiliteNewItems_; }
    void setHiliteNewItems(bool hilite);
    std::uint32_t newItemHiliteColor() const { return newItemHiliteColor_; }
    void setNewItemHiliteColor(std::uint32_t color);
    // A CSS font-size keyword for the headline page.
    const std::string &fontSize() const { return fontSize_; }
    void setFontSize(const std::string &size);

private:
    Prefs() = default;

    void loadProxy(const std::filesystem::path &file);
    void assignPreferenceValues(const PreferenceValues &values);

    mutable std::mutex mutex_; // guards the proxy settings, the transfer limits and the file's path
    std::mutex saveMutex_;     // one save at a time, so the file ends up with the latest values
    std::filesystem::path iniFile_;

    bool confirmDeleteChannel_ = true;
    bool confirmDeleteFolder_ = true;
    WindowRect framePos_;
    bool minimiseToTray_ = false;
    bool frameMaximized_ = false;
    int libraryPaneWidth_ = -1;
    int channelPaneWidth_ = -1;
    ProxySettings proxy_;
    TransferLimits limits_;
    ScheduleSettings schedule_;
    std::string font_ = defaultFont;
    TickerSettings tickerSettings_;
    bool hiliteNewItems_ = true;
    std::uint32_t newItemHiliteColor_ = defaultHiliteColor;
    std::string fontSize_ = defaultFontSize;
};
