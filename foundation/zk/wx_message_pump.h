#pragma once

namespace zandrel {

// Installs the toolkit's event pump as the program's message pump (see foundation/message_pump.h):
// pumpMessages() then dispatches the pending events of the user-interface thread. Called once at start-up.
void installWxMessagePump();

} // namespace zandrel
