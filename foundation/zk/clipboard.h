#pragma once
#include <string>

namespace zandrel {

// The open system clipboard, for plain text. An instance stands for the clipboard being open: the
// constructor opens it and throws std::runtime_error "Cannot open clipboard" when it cannot (another
// instance holds it); the destructor closes it. Use it on the user-interface thread.
class Clipboard {
public:
    Clipboard();
    virtual ~Clipboard();
    Clipboard(const Clipboard &) = delete;
    Clipboard &operator=(const Clipboard &) = delete;

    // Replaces the clipboard's contents with the text (UTF-8). False when the clipboard did not take it.
    bool setText(const std::string &text);

    // Puts the clipboard's text (as UTF-8) into text and returns true; leaves text unchanged and returns
    // false when the clipboard holds no text.
    bool getText(std::string &text) const;
};

} // namespace zandrel
