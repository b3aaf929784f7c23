#include "ui/ticker_manager.h"

#include "ui/mini_ticker.h"
#include "ui/logic/ticker_messages.h"

#include <memory>

TickerManager::~TickerManager()
{
    stop();
}

void TickerManager::start(const TickerSettings &settings)
{
    if (ticker_ != nullptr)
        return;
    auto ticker = std::make_unique<CMiniTicker>();
    ticker->SetObserver(this);
    ticker->SetSettings(settings);
    ticker->SetOwner(owner_);
    if (!ticker->Create()) {
        ticker->SetObserver(nullptr);
        return;
    }
    // From here on the toolkit owns the window and destroys it after it has closed.
    ticker_ = ticker.release();
}

void TickerManager::stop()
{
    if (ticker_ == nullptr)
        return;
    ticker_->Close(true);
    ticker_ = nullptr;
}

void TickerManager::addItems(const std::vector<TickerItem> &items)
{
    if (ticker_ != nullptr)
        ticker_->GetTarget().post(makeTickerAddItemsMessage(items));
}

void TickerManager::removeItems(const std::vector<TickerItemId> &ids)
{
    if (ticker_ != nullptr)
        ticker_->GetTarget().post(makeTickerRemoveItemsMessage(ids));
}

void TickerManager::onTickerThreadExit(CMiniTicker *ticker)
{
    // A window that closes late must not end the ticker that replaced it.
    if (ticker == ticker_)
        ticker_ = nullptr;
}
