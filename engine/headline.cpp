/*
 * Headline setters store each part and mark its flag. Titles and subtitles pass through cleanText.
 */
#include "engine/headline.h"

#include "foundation/ustring.h"

void Headline::setTitle(std::optional<std::string_view> text)
{
    title_ = text ? cleanText(*text) : std::string();
    flags_ |= TitleSet;
}

void Headline::setSubtitle(std::optional<std::string_view> text)
{
    subtitle_ = text ? cleanText(*text) : std::string();
    flags_ |= SubtitleSet;
}

void Headline::setLink(std::optional<std::string_view> text)
{
    link_ = text ? std::string(*text) : std::string();
    flags_ |= LinkSet;
}

std::string Headline::cleanText(std::string_view text)
{
    std::string clean(text);
    stripMarkupTags(clean);
    // Length is counted in characters, not bytes: 600 characters keep 512, followed by "...".
    if (utf8Length(clean) > maxTextChars)
        clean = truncateUtf8(clean, maxTextChars) + "...";
    return clean;
}
