#pragma once
// Posted messages arriving at a wx window. A window keeps a PostEndpoint whose sink is
// queueMessageEvents(*this) and binds EVT_ZK_MESSAGE; each post then reaches it as a ZKMessageEvent on the
// UI thread, in the order of posting, whatever thread posted it. Close the endpoint first thing when the
// window closes: events still queued are deleted with the window, and their payloads with them.
#include "platform/post_target.h"

#include <wx/event.h>

#include <memory>

class ZKMessageEvent : public wxEvent {
public:
    explicit ZKMessageEvent(zandrel::platform::Message message);

    // The message as posted; a handler may take its payload.
    zandrel::platform::Message &message() { return *message_; }

    // wx copies events it queues in some paths; the copies share the one message.
    wxEvent *Clone() const override { return new ZKMessageEvent(*this); }

private:
    std::shared_ptr<zandrel::platform::Message> message_;
};

wxDECLARE_EVENT(EVT_ZK_MESSAGE, ZKMessageEvent);

// A sink for PostEndpoint that queues every message to the handler (wxQueueEvent is safe from any
// thread). The handler must outlive the endpoint.
zandrel::platform::PostEndpoint::Sink queueMessageEvents(wxEvtHandler &handler);
