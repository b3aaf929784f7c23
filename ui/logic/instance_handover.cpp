/*
 * Builds the hand-over a later start sends to the running instance, and turns a received hand-over
 * back into a request. Both directions pass the text through UTF-8 checks, and the receiver
 * classifies it again.
 */
#include "ui/logic/instance_handover.h"

#include "foundation/ustring.h"

#include <cstdlib>

std::string activationTokenFromEnvironment()
{
    // The first non-empty variable wins; a variable set to an empty value counts as unset.
    for (const char *name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        const char *value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return {};
}

zandrel::platform::Handover makeHandover(std::string_view argument, const CommandLineRequest &request,
                                         std::string activationToken)
{
    zandrel::platform::Handover handover;
    handover.activationToken = std::move(activationToken);
    switch (request.kind) {
    case CommandLineRequest::Kind::Address:
        // An address goes over as typed, while a file uses the classified path in request.text.
        handover.argument = utf8ToUtf16(makeValidUtf8(argument));
        break;
    case CommandLineRequest::Kind::File:
        handover.argument = utf8ToUtf16(makeValidUtf8(request.text));
        break;
    // None and Refused carry only the token, so the window is still brought forward.
    case CommandLineRequest::Kind::None:
    case CommandLineRequest::Kind::Refused:
        break;
    }
    return handover;
}

CommandLineRequest requestFromHandover(const zandrel::platform::Handover &handover)
{
    // With no working folder given, the receiver resolves nothing against its own folder.
    return classifyArgument(utf16ToUtf8(handover.argument), std::nullopt);
}
