#pragma once
// The rules of a time-of-day field typed in place, without its window. The field always shows a valid
// time as "HH:MM:SS"; a digit typed overwrites the digit at the caret (the colons are stepped over) and
// the caret moves on, so that "08:22:41" typed from the start of the field gives 08:22:41, and typing over
// one part changes that part alone. A colon (or a blank) moves to the start of the next part; the -/+
// buttons and the arrow keys step the part the caret is in, round within its range. A digit that would
// take a part past its largest value (23 hours, 59 minutes or seconds) is refused, and the edit says
// which part refused it, so that the field can tell the user; only an hour may be typed as one digit
// ("9" gives 09), and a first digit of the hours that the old second one would take too far sets that
// second one to 0 ("2" over 19 gives 20).
#include "ui/logic/schedule_form.h"

#include <optional>
#include <string>

struct TimeFieldEdit {
    std::string text;
    long caret = 0;
    // The part (0 hours, 1 minutes, 2 seconds) that refused the key; -1 when it was taken.
    int refusedPart = -1;

    bool operator==(const TimeFieldEdit &) const = default;
};

class TimeFieldText {
public:
    // "HH:MM:SS".
    static std::string format(const LocalTime &time);
    // "H:MM", "HH:MM" or "HH:MM:SS" with each part in range; nothing for any other text.
    static std::optional<LocalTime> parse(const std::string &text);

    // What the field says next to itself when a part refused a key ("Hours go from 00 to 23.").
    static std::string refusalText(int part);

    // The part the caret is in: 0 hours, 1 minutes, 2 seconds (a caret just after a part is in it).
    static int partAt(long caret);

    // The edits; `text` is a text the field shows (any other is taken as 00:00:00).
    static TimeFieldEdit typeDigit(const std::string &text, long caret, int digit);
    static TimeFieldEdit nextPart(const std::string &text, long caret);
    static TimeFieldEdit step(const std::string &text, long caret, int delta);
    // Backspace: the digit before the caret becomes 0 and the caret moves onto it; Delete: the digit at
    // the caret becomes 0 and the caret moves past it.
    static TimeFieldEdit eraseBack(const std::string &text, long caret);
    static TimeFieldEdit eraseForward(const std::string &text, long caret);
};
