// The argument of a later start, as it travels to the running instance through the hand-over frame and
// what the running instance makes of it there.
#include "ui/logic/instance_handover.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Kind = CommandLineRequest::Kind;
using zandrel::platform::decodeHandover;
using zandrel::platform::encodeHandover;
using zandrel::platform::Handover;
using zandrel::platform::HandoverDecodeStatus;

// Sender's classification, the frame on the socket, the receiver's classification.
CommandLineRequest roundTrip(const std::string &argument, const std::filesystem::path &workingFolder)
{
    const Handover sent = makeHandover(argument, classifyArgument(argument, workingFolder), "");
    const auto decoded = decodeHandover(encodeHandover(sent));
    EXPECT_EQ(decoded.status, HandoverDecodeStatus::Ok);
    return requestFromHandover(decoded.handover);
}

TEST(InstanceHandover, WhatTheRunningInstanceMakesOfALaterStartsArgument)
{
    zandrel::test::TempDir dir;
    zandrel::test::writeFile(dir / "three feeds.opml", "<opml/>");
    const std::string absolute = (dir / "three feeds.opml").string();
    struct Case {
        std::string argument;
        Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {"", Kind::None, ""},
        {"feed:http://127.0.0.1:8080/feed.xml", Kind::Address, "http://127.0.0.1:8080/feed.xml"},
        {"feed://h/x", Kind::Address, "http://h/x"},
        {"https://h/\xC3\xA9t\xC3\xA9", Kind::Address, "https://h/%c3%a9t%c3%a9"},
        // A relative path is made absolute by the sender: the receiver has no working folder for it.
        {"three feeds.opml", Kind::File, absolute},
        {"file://" + (dir / "three%20feeds.opml").string(), Kind::File, absolute},
        // Refused at the sender: nothing travels, the window only comes forward.
        {"javascript:alert(1)", Kind::None, ""},
        {"missing.opml", Kind::None, ""},
        {std::string(kMaxArgumentLength + 1, 'a'), Kind::None, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument.substr(0, 80));
        const CommandLineRequest received = roundTrip(c.argument, dir.path());
        EXPECT_EQ(received.kind, c.kind);
        if (c.kind != Kind::None) {
            EXPECT_EQ(received.text, c.text);
        }
    }
}

TEST(InstanceHandover, TheReceiverChecksWhatArrivesAgain)
{
    // A peer that is not our sender: a relative path, a refused address, text with a lone surrogate.
    const struct {
        std::u16string argument;
        Kind kind;
    } cases[] = {
        {u"feeds.opml", Kind::Refused},
        {u"javascript:alert(1)", Kind::Refused},
        {u"file:///no/such/file.opml", Kind::Refused},
        {std::u16string(u"http://h/") + char16_t(0xD800), Kind::Address},
    };
    for (const auto &c : cases) {
        const CommandLineRequest request = requestFromHandover({c.argument, ""});
        EXPECT_EQ(request.kind, c.kind);
    }
    // The lone surrogate arrives repaired, never as invalid UTF-8 for a window.
    const CommandLineRequest repaired =
        requestFromHandover({std::u16string(u"http://h/") + char16_t(0xD800), ""});
    EXPECT_EQ(repaired.text, "http://h/%ef%bf%bd") << repaired.text;
}

TEST(InstanceHandover, TheDesktopsTokenTravelsWithTheArgument)
{
    const char *startup = std::getenv("DESKTOP_STARTUP_ID");
    const char *activation = std::getenv("XDG_ACTIVATION_TOKEN");
    const std::string savedStartup = startup ? startup : "";
    const std::string savedActivation = activation ? activation : "";

    ::unsetenv("DESKTOP_STARTUP_ID");
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    EXPECT_EQ(activationTokenFromEnvironment(), "");
    ::setenv("XDG_ACTIVATION_TOKEN", "wayland-token", 1);
    EXPECT_EQ(activationTokenFromEnvironment(), "wayland-token");
    ::setenv("DESKTOP_STARTUP_ID", "x11-start_TIME123", 1);
    EXPECT_EQ(activationTokenFromEnvironment(), "x11-start_TIME123");

    const Handover sent = makeHandover("", {}, activationTokenFromEnvironment());
    const auto decoded = decodeHandover(encodeHandover(sent));
    ASSERT_EQ(decoded.status, HandoverDecodeStatus::Ok);
    EXPECT_EQ(decoded.handover.activationToken, "x11-start_TIME123");

    startup ? (void)::setenv("DESKTOP_STARTUP_ID", savedStartup.c_str(), 1)
            : (void)::unsetenv("DESKTOP_STARTUP_ID");
    activation ? (void)::setenv("XDG_ACTIVATION_TOKEN", savedActivation.c_str(), 1)
               : (void)::unsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace
