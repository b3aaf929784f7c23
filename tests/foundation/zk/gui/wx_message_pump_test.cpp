/*
 * Checks that once installWxMessagePump is in place, pumpMessages runs a call queued with
 * CallAfter on an active wx event loop; the pump is then cleared so later tests start without it.
 */
#include "foundation/message_pump.h"
#include "foundation/zk/wx_message_pump.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>

namespace zandrel {
namespace {

TEST(WxMessagePump, DispatchesPendingEvents)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    installWxMessagePump();

    int delivered = 0;
    wxTheApp->CallAfter([&] { ++delivered; });
    EXPECT_EQ(delivered, 0);
    EXPECT_TRUE(pumpMessages());
    EXPECT_EQ(delivered, 1);
    setMessagePump({});
}

} // namespace
} // namespace zandrel
