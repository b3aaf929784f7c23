#pragma once
// What an address the headline page is about to load asks the program to do. Every link of the page is
// an instruction, not an address to load: "goto:<item id>:<Base64 of the item's address>" opens an item,
// "do:<command>[:<item id>]" runs a command, "#<id>" scrolls to an element, and any other address goes
// to the system's browser when it is a web or mail address. Only "about:blank" (the blank page) loads.
#include <string>
#include <string_view>

struct HeadlineLink {
    enum class Kind {
        Blank,     // "about:blank": the navigation goes ahead
        Goto,      // open the item: idText, address
        Do,        // run a command: command, idText (may be empty)
        DoIgnored, // a "do" link with too many parts: nothing happens
        External,  // another address with a colon: to the system's browser
        Anchor,    // "#id": scroll to the element id (in address)
        Bare,      // no colon at all: opened like an item link without an id
    };

    Kind kind = Kind::Blank;
    std::string command;
    std::string idText;
    std::string address;
};

// Splits the address (UTF-8) at every ":" (empty parts dropped) and decides.
HeadlineLink parseHeadlineLink(std::string_view url);
