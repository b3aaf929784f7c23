#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// A font as the ticker's preferences describe it: the fields of the classic Windows font record, in its
// order, with the meaning each integer has there. Making a real font from it is the window kit's business.
struct FontDescription {
    std::int32_t height = 0; // in pixels; negative: the character height, without internal leading
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0; // 400 normal, 700 bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName; // at most maxFaceNameChars characters

    static constexpr std::size_t maxFaceNameChars = 31;

    friend bool operator==(const FontDescription &, const FontDescription &) = default;
};

// Reads the font text: 14 fields separated by ",": height, width, escapement, orientation, weight (decimal
// integers), italic, underline, strike-out, character set, output precision, clip precision, quality, pitch
// and family (decimal integers kept in 8 bits), then the face name (cut to 31 characters). A missing field
// counts as 0, a missing face name as empty; each number is read as the C library's atoi reads it.
// With heightInPoints set the first field is a size in points, turned into the negative pixel height for a
// screen of pixelsPerInch dots per inch, rounded as mulDiv rounds.
FontDescription parseFontText(std::string_view text, bool heightInPoints, int pixelsPerInch);

// number × numerator / denominator with a 64-bit intermediate, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit in 32 bits (the classic Windows MulDiv).
std::int32_t mulDiv(std::int32_t number, std::int32_t numerator, std::int32_t denominator);
