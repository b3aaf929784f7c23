#include "ui/logic/time_field_text.h"

#include <gtest/gtest.h>

namespace {

// Keys typed from a caret, as the field takes them: digits, ':' and ' ' (next part), '-' and '+' (step),
// '<' (Backspace) and '>' (Delete).
TimeFieldEdit typed(std::string text, long caret, const std::string &keys)
{
    TimeFieldEdit edit{std::move(text), caret};
    for (char key : keys) {
        if (key >= '0' && key <= '9')
            edit = TimeFieldText::typeDigit(edit.text, edit.caret, key - '0');
        else if (key == ':' || key == ' ')
            edit = TimeFieldText::nextPart(edit.text, edit.caret);
        else if (key == '-' || key == '+')
            edit = TimeFieldText::step(edit.text, edit.caret, key == '+' ? 1 : -1);
        else if (key == '<')
            edit = TimeFieldText::eraseBack(edit.text, edit.caret);
        else if (key == '>')
            edit = TimeFieldText::eraseForward(edit.text, edit.caret);
    }
    return edit;
}

TEST(TimeFieldText, TypingOverTheFieldGivesWhatWasTyped)
{
    struct Case {
        const char *before;
        long caret;
        const char *keys;
        const char *after;
        long caretAfter;
    };
    const Case cases[] = {
        {"12:00:00", 0, "08:22:41", "08:22:41", 8}, // the whole time, with its colons
        {"12:00:00", 0, "082241", "08:22:41", 8},   // without them: the colons are stepped over
        {"12:34:56", 3, "07", "12:07:56", 5},       // the minutes alone, from a click on them
        {"12:34:56", 7, "9", "12:34:59", 8},        // the last digit
        {"12:34:56", 0, "9", "09:34:56", 2},        // an hour as one digit
        {"19:00:00", 0, "2", "20:00:00", 1},        // 29 hours would be too many: the second digit restarts
        {"19:00:00", 0, "23", "23:00:00", 2},
        {"12:34:56", 8, "5", "12:34:56", 8}, // nothing after the end
        {"12:34:56", 1, ":", "12:34:56", 3}, // the next part
        {"12:34:56", 4, " 1", "12:34:16", 7},
        {"23:59:59", 0, "+", "00:59:59", 0}, // steps go round within the part
        {"00:00:00", 4, "-", "00:59:00", 4},
        {"00:00:30", 8, "++", "00:00:32", 8},
        {"12:34:56", 3, "<", "10:34:56", 1}, // Backspace steps over the colon
        {"12:34:56", 2, ">", "12:04:56", 4}, // Delete too
        {"garbage", 0, "1", "10:00:00", 1},  // a text that is no time is taken as midnight
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " at " + std::to_string(c.caret) + " + " + c.keys);
        EXPECT_EQ(typed(c.before, c.caret, c.keys), (TimeFieldEdit{c.after, c.caretAfter}));
    }
}

TEST(TimeFieldText, ADigitThatTakesAPartOutOfItsRangeIsRefusedAndSaysWhich)
{
    struct Case {
        const char *before;
        long caret;
        const char *keys;
        TimeFieldEdit after;
    };
    const Case cases[] = {
        // "25:99" typed from the start: 2 is taken, 5 refused by the hours; after the colon the minutes
        // refuse 9 twice; nothing of it is changed into another time.
        {"00:00:00", 0, "25", {"20:00:00", 1, 0}},
        {"00:00:00", 0, "25:9", {"20:00:00", 3, 1}},
        {"00:00:00", 0, "25:99", {"20:00:00", 3, 1}},
        {"12:00:00", 0, "25", {"22:00:00", 1, 0}},
        {"12:34:56", 6, "7", {"12:34:56", 6, 2}},
        {"12:34:56", 3, "6", {"12:34:56", 3, 1}},
        // The next key that is taken clears the refusal.
        {"12:34:56", 3, "64", {"12:44:56", 4, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " at " + std::to_string(c.caret) + " + " + c.keys);
        EXPECT_EQ(typed(c.before, c.caret, c.keys), c.after);
    }
    EXPECT_EQ(TimeFieldText::refusalText(0), "Hours go from 00 to 23.");
    EXPECT_EQ(TimeFieldText::refusalText(1), "Minutes go from 00 to 59.");
    EXPECT_EQ(TimeFieldText::refusalText(2), "Seconds go from 00 to 59.");
}

TEST(TimeFieldText, ACaretIsInThePartItTouches)
{
    const int parts[] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (long caret = 0; caret <= 8; ++caret)
        EXPECT_EQ(TimeFieldText::partAt(caret), parts[caret]) << caret;
}

TEST(TimeFieldText, ParseTakesOnlyTimesInRange)
{
    EXPECT_EQ(TimeFieldText::parse("08:22:41"), (LocalTime{8, 22, 41}));
    EXPECT_EQ(TimeFieldText::parse("8:05"), (LocalTime{8, 5, 0}));
    EXPECT_EQ(TimeFieldText::parse("23:59:59"), (LocalTime{23, 59, 59}));
    for (const char *text : {"", "8", "24:00", "12:60", "12:00:60", "12:5", "1:2:3", "12:00:00:00", "a1:00",
                             "12::00", ":12", "123:00", "12:00:"})
        EXPECT_FALSE(TimeFieldText::parse(text).has_value()) << text;
    EXPECT_EQ(TimeFieldText::format({7, 3, 9}), "07:03:09");
}

} // namespace
