#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One headline found by the page scraper: a title, a subtitle and a link, each with a flag telling that
// it was set. Texts are UTF-8.
class Headline {
public:
    enum Flags : std::uint16_t { TitleSet = 1, SubtitleSet = 2, LinkSet = 4 };
    // Longest title or subtitle kept, in characters; longer texts are cut and end in "...".
    static constexpr std::size_t maxTextChars = 512;

    // None gives empty text; otherwise the text is cleaned (cleanText). The flag is set even when the
    // result is empty.
    void setTitle(std::optional<std::string_view> text);
    void setSubtitle(std::optional<std::string_view> text);
    // Stored unchanged.
    void setLink(std::optional<std::string_view> text);

    const std::string &title() const { return title_; }
    const std::string &subtitle() const { return subtitle_; }
    const std::string &link() const { return link_; }
    std::uint16_t flags() const { return flags_; }
    bool isComplete() const { return (flags_ & 7) == 7; }

    // Markup tags removed, cut to maxTextChars characters (never inside a character) followed by "...".
    static std::string cleanText(std::string_view text);

private:
    std::string title_;
    std::string subtitle_;
    std::string link_;
    std::uint16_t flags_ = 0;
};
