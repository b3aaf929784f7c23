#pragma once
// The tray icon's balloons as the desktops of today show them: notifications of the session bus's
// org.freedesktop.Notifications service. The service is asked synchronously only whether it is there and
// whether it reads markup (a deadline of a second); the notification itself is sent without waiting, and
// each one replaces the icon's previous one, as a balloon does. GDBus (GIO) only, no toolkit; replies
// arrive through the main context that is current when show() runs, which the toolkit's main loop runs.
#include <memory>
#include <string>
#include <string_view>

class DesktopNotifier {
public:
    // `appName` is what the desktop names the notifications' sender.
    explicit DesktopNotifier(std::string appName);
    ~DesktopNotifier();

    DesktopNotifier(const DesktopNotifier &) = delete;
    DesktopNotifier &operator=(const DesktopNotifier &) = delete;

    // Shows a balloon (balloonNotice in tray_rules.h); false when no notification service answers. The
    // log gets one line when the service is found missing, not one per balloon.
    bool show(std::string_view text, std::string_view title, unsigned iconFlags, unsigned seconds);

    // The id the server gave the last notification; 0 before the first reply.
    unsigned lastId() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};
