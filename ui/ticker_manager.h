#pragma once
// Starts, feeds and stops the mini ticker for the main frame. The ticker window lives on the UI thread
// (windows cannot live on other threads here) and runs on its own timer; the manager hands it item
// lists in posted messages, as it would to a window on another thread, and learns through
// ITickerThreadObserver when the window has gone, however it was closed.
#include "engine/ticker_settings.h"
#include "platform/post_target.h"
#include "ui/logic/ticker_item.h"

#include <vector>

class CMiniTicker;

class ITickerThreadObserver {
public:
    virtual ~ITickerThreadObserver() = default;
    // The ticker window has closed; it is about to be destroyed.
    virtual void onTickerThreadExit(CMiniTicker *ticker) = 0;
};

class TickerManager : public ITickerThreadObserver {
public:
    TickerManager() = default;
    ~TickerManager() override;
    TickerManager(const TickerManager &) = delete;
    TickerManager &operator=(const TickerManager &) = delete;

    bool isRunning() const { return ticker_ != nullptr; }
    // Who receives the ticker's messages (WM_TICKER_ITEM_OPENED, WM_TICKER_RECT_CHANGED); given to
    // the next ticker started.
    void setOwner(zandrel::platform::PostTarget owner) { owner_ = std::move(owner); }
    // Opens a ticker window with these settings, unless one is open.
    void start(const TickerSettings &settings);
    // Closes the ticker window, if one is open; the owner is told its rectangle. Returns when it is
    // closed.
    void stop();
    // Replaces the ticker's item list; nothing when no ticker is open.
    void addItems(const std::vector<TickerItem> &items);
    // Takes these items off the ticker; nothing when no ticker is open.
    void removeItems(const std::vector<TickerItemId> &ids);

    // The open ticker window, or null.
    CMiniTicker *ticker() const { return ticker_; }

    void onTickerThreadExit(CMiniTicker *ticker) override;

private:
    CMiniTicker *ticker_ = nullptr; // owned by the toolkit, which destroys it after it closed
    zandrel::platform::PostTarget owner_;
};
