#pragma once
// What a start of zandrel3 hands to the running instance, and what the running instance makes of what it
// receives. The sender hands over the argument as typed, except that the path of a file becomes absolute
// (the receiver has another working folder); a refused argument hands over nothing but still brings the
// window forward. The receiver treats the hand-over as outside input: the text is made valid UTF-8 and
// classified again, without a working folder.
#include "platform/handover_frame.h"
#include "ui/logic/command_line_argument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the window is asked to open (the program's own argument, or a later start's): it comes forward,
// with the desktop's token where there is one, and shows an address or a file in the import dialog.
struct OpenRequest {
    CommandLineRequest request;
    std::string activationToken;
};

// The desktop's token for bringing a window forward, taken from the environment the program was started
// in: DESKTOP_STARTUP_ID (X11 startup notification), else XDG_ACTIVATION_TOKEN (Wayland). Empty when
// neither is set.
std::string activationTokenFromEnvironment();

// The hand-over of a later start: `request` is the classification of its argument.
zandrel::platform::Handover makeHandover(std::string_view argument, const CommandLineRequest &request,
                                         std::string activationToken);

// What the running instance does with a hand-over it received.
CommandLineRequest requestFromHandover(const zandrel::platform::Handover &handover);
