#pragma once
// The messages between the mini ticker window, its manager and the main frame, and their payloads.
// Everything is posted, never sent. Item lists and single items travel in their text form
// (ui/ticker_item.h), the window rectangle as a value; the receiver owns the payload with the message.
//
//   WM_TICKER_REPAINT       ticker window to itself       no payload        repaint everything
//   WM_TICKER_ITEM_OPENED   ticker window to its owner    TickerTextPayload one item, visited
//   WM_TICKER_ADD_ITEMS     manager to ticker window      TickerTextPayload item list; replaces the list
//   WM_TICKER_RECT_CHANGED  ticker window to its owner    TickerRectPayload window rectangle
//   WM_TICKER_REMOVE_ITEMS  manager to ticker window      TickerTextPayload item id list
//
// WM_TICKER_ADD_ITEMS and WM_TICKER_RECT_CHANGED share one number; they never meet because they go to
// different receivers.
#include "engine/ticker_settings.h"
#include "platform/post_target.h"
#include "ui/logic/ticker_item.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::uint32_t WM_TICKER_REPAINT = zandrel::platform::kMessageApp + 0x65;
inline constexpr std::uint32_t WM_TICKER_ITEM_OPENED = zandrel::platform::kMessageApp + 0x66;
inline constexpr std::uint32_t WM_TICKER_ADD_ITEMS = zandrel::platform::kMessageApp + 0x67;
inline constexpr std::uint32_t WM_TICKER_RECT_CHANGED = zandrel::platform::kMessageApp + 0x67;
inline constexpr std::uint32_t WM_TICKER_REMOVE_ITEMS = zandrel::platform::kMessageApp + 0x68;

// Items or item ids in their text form.
class TickerTextPayload : public zandrel::platform::MessagePayload {
public:
    explicit TickerTextPayload(std::string text) : text(std::move(text)) {}
    std::string text;
};

// The ticker window's rectangle in screen pixels.
class TickerRectPayload : public zandrel::platform::MessagePayload {
public:
    explicit TickerRectPayload(const WindowRect &rect) : rect(rect) {}
    WindowRect rect;
};

zandrel::platform::Message makeTickerAddItemsMessage(const std::vector<TickerItem> &items);
zandrel::platform::Message makeTickerRemoveItemsMessage(const std::vector<TickerItemId> &ids);
zandrel::platform::Message makeTickerItemOpenedMessage(const TickerItem &item);
zandrel::platform::Message makeTickerRectChangedMessage(const WindowRect &rect);

// What the receivers read: empty lists, or nothing, when the message carries no payload of that kind.
std::vector<TickerItem> tickerItemsOf(const zandrel::platform::Message &message);
std::vector<TickerItemId> tickerItemIdsOf(const zandrel::platform::Message &message);
std::optional<TickerItem> tickerItemOf(const zandrel::platform::Message &message);
std::optional<WindowRect> tickerRectOf(const zandrel::platform::Message &message);
