/*
 * Wraps posted messages in wx events and supplies the endpoint sink that queues them to a handler.
 */
#include "foundation/zk/zk_message_event.h"

wxDEFINE_EVENT(EVT_ZK_MESSAGE, ZKMessageEvent);

ZKMessageEvent::ZKMessageEvent(zandrel::platform::Message message)
    : wxEvent(wxID_ANY, EVT_ZK_MESSAGE),
      message_(std::make_shared<zandrel::platform::Message>(std::move(message)))
{
}

zandrel::platform::PostEndpoint::Sink queueMessageEvents(wxEvtHandler &handler)
{
    return [&handler](zandrel::platform::Message &&message) {
        // wxQueueEvent takes ownership of the new event, and the sink always reports success.
        wxQueueEvent(&handler, new ZKMessageEvent(std::move(message)));
        return true;
    };
}
