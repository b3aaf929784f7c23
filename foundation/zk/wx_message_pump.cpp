#include "foundation/zk/wx_message_pump.h"

#include "foundation/message_pump.h"

#include <wx/app.h>

namespace zandrel {

void installWxMessagePump()
{
    setMessagePump([] {
        // Yield(true) does nothing when called from inside another yield, so a pump reached again through
        // an event it dispatched cannot recurse. The toolkit has no pending quit to report: a request to
        // end the main loop takes effect when control returns to it.
        if (wxTheApp != nullptr)
            wxTheApp->Yield(true);
        return true;
    });
}

} // namespace zandrel
