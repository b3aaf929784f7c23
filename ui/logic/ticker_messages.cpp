/*
 * Builds the ticker's messages and reads them back. Item lists and single items go into their text
 * form inside a TickerTextPayload, and the window rectangle goes into a TickerRectPayload. The
 * readers go by the payload's kind, never by the message number. That keeps the add-items and
 * rect-changed messages apart although they share one number. A message without the expected
 * payload gives an empty list or nothing.
 */
#include "ui/logic/ticker_messages.h"

using zandrel::platform::Message;

namespace {

Message textMessage(std::uint32_t id, std::string text)
{
    return Message(id, 0, 0, std::make_unique<TickerTextPayload>(std::move(text)));
}

// Null when the message holds no text payload; all three text readers start from this check.
const std::string *textOf(const Message &message)
{
    const auto *payload = message.payloadAs<TickerTextPayload>();
    return payload != nullptr ? &payload->text : nullptr;
}

} // namespace

Message makeTickerAddItemsMessage(const std::vector<TickerItem> &items)
{
    return textMessage(WM_TICKER_ADD_ITEMS, writeTickerItems(items));
}

Message makeTickerRemoveItemsMessage(const std::vector<TickerItemId> &ids)
{
    return textMessage(WM_TICKER_REMOVE_ITEMS, writeTickerItemIds(ids));
}

Message makeTickerItemOpenedMessage(const TickerItem &item)
{
    return textMessage(WM_TICKER_ITEM_OPENED, writeTickerItem(item));
}

Message makeTickerRectChangedMessage(const WindowRect &rect)
{
    return Message(WM_TICKER_RECT_CHANGED, 0, 0, std::make_unique<TickerRectPayload>(rect));
}

std::vector<TickerItem> tickerItemsOf(const Message &message)
{
    const std::string *text = textOf(message);
    return text != nullptr ? readTickerItems(*text) : std::vector<TickerItem>{};
}

std::vector<TickerItemId> tickerItemIdsOf(const Message &message)
{
    const std::string *text = textOf(message);
    return text != nullptr ? readTickerItemIds(*text) : std::vector<TickerItemId>{};
}

std::optional<TickerItem> tickerItemOf(const Message &message)
{
    const std::string *text = textOf(message);
    if (text == nullptr)
        return std::nullopt;
    // Any text payload gives an item: an empty text gives a default one.
    return readTickerItem(*text);
}

std::optional<WindowRect> tickerRectOf(const Message &message)
{
    const auto *payload = message.payloadAs<TickerRectPayload>();
    if (payload == nullptr)
        return std::nullopt;
    return payload->rect;
}
