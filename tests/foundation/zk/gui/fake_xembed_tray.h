#pragma once
// An XEmbed system tray as far as programs can see one: the owner of the screen's tray selection on the
// display the tests run on. It embeds nothing. (Xlib stays in the source: its macros clash with C++.)
#include <memory>

class FakeXEmbedTray {
public:
    FakeXEmbedTray();
    ~FakeXEmbedTray();
    bool ok() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};
