#pragma once
// What the one argument of zandrel3 asks for. A "feed:", "rss:", http or https address opens the import
// dialog on its address page; the path (or file: URI) of an existing file opens it on its file page. A
// text with any other scheme is refused, never taken as a path.
// Nothing is imported without the user's OK. A second start classifies its argument and hands over the
// absolute path; the first instance classifies what it receives again, without a working folder, since
// the hand-over is outside input.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Longer arguments are refused: no address or path the program imports comes near it.
inline constexpr std::size_t kMaxArgumentLength = 4096;

struct CommandLineRequest {
    enum class Kind {
        None,    // no argument: just show the window
        Address, // `text` is the address to show on the import dialog's address page
        File,    // `text` is the absolute path of an existing file
        Refused, // `text` is why, for the log
    };
    Kind kind = Kind::None;
    std::string text;
};

// Classifies the argument (UTF-8). Relative paths are taken from `workingFolder`, and refused without one.
CommandLineRequest classifyArgument(std::string_view argument,
                                    const std::optional<std::filesystem::path> &workingFolder);

// Whether an argument is a switch of the automation server ("/Embedding" or "/Automation", also after "-",
// any case). This system has no automation server: a start with such a switch does nothing and ends.
bool isAutomationSwitch(std::string_view argument);

// The arguments (after the program's name) whose bytes do not read in the character set of the current
// locale: the toolkit drops them. Each comes back printable: a byte outside printable ASCII as \xNN.
std::vector<std::string> unreadableArguments(int argc, const char *const *argv);

// The text --help prints: what the one argument may be and the switches.
std::string usageText(std::string_view program);
