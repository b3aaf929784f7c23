#pragma once
#include "platform/spawn.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zandrel {

// Starts a program with an argument list and tells whether it started; tests put their own in place of
// the real one to see the arguments without starting a browser.
using ProgramStarter =
    std::function<platform::SpawnResult(std::string_view program, const std::vector<std::string> &arguments)>;

// Opens a link in the user's browser (or mail program, for mailto) through the desktop's opener:
// "xdg-open <url>", or "gio open <url>" when xdg-open cannot be started. The link goes as one argument,
// never through a shell. Only http, https and mailto links are passed on, in the normalised form of the
// shared URL allow-list; text that starts with "-" (which an opener would take for an option) and every
// other scheme ("javascript:", "file:", ...) are refused. True when an opener was started; the call does
// not wait for it.
bool openUrl(std::string_view url);
bool openUrl(std::string_view url, const ProgramStarter &start);

// Opens the link like openUrl and waits for the opener's verdict. An opener that ends with a failure
// (no browser or mail program set up, say) counts as not started: gio is tried after a failed xdg-open.
// True when an opener ended with status 0, or still runs after `patience` (it started a browser and
// stays with it); false when the link is refused or no opener worked. Blocks for up to twice the
// patience: call it off the user-interface thread.
bool openUrlAndWait(std::string_view url, std::chrono::milliseconds patience);
// The same with another starter, which does its own waiting.
bool openUrlAndWait(std::string_view url, const ProgramStarter &start);

} // namespace zandrel
