#include "engine/headline.h"

#include "foundation/log_file.h"
#include "foundation/ustring.h"

void Headline::setTitle(std::optional<std::string_view> text)
{
    title_ = text ? cleanText(*text) : std::string();
    flags_ |= TitleSet;
    LogFile::instance()->log("+++ Title set to '%s'", title_);
}

void Headline::setSubtitle(std::optional<std::string_view> text)
{
    subtitle_ = text ? cleanText(*text) : std::string();
    flags_ |= SubtitleSet;
    LogFile::instance()->log("+++ Subtitle set to '%s'", subtitle_);
}

void Headline::setLink(std::optional<std::string_view> text)
{
    link_ = text ? std::string(*text) : std::string();
    flags_ |= LinkSet;
    LogFile::instance()->log("+++ Link set to '%s'", link_);
}

std::string Headline::cleanText(std::string_view text)
{
    std::string clean(text);
    stripMarkupTags(clean);
    if (utf8Length(clean) > maxTextChars)
        clean = truncateUtf8(clean, maxTextChars) + "...";
    return clean;
}
