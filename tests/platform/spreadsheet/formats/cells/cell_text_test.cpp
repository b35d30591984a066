/*
 * Checks how cell values become date and time text: from serial day numbers, from ISO 8601 dates
 * and durations, and how a number format code is sorted into a NumberKind. Each function has a
 * table of cases and a one-line test body that compares the whole result. The text functions
 * return an optional, where nothing means the input has no such form. IsoCase is shared by the
 * three ISO suites, and the duration and time-of-day suites feed some of the same inputs to show
 * where the two functions differ.
 */
#include "platform/spreadsheet/formats/cells/cell_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace spreadsheet {
namespace {

// The serial counts days, with the time of day as its fraction: 0.5625 * 24 = 13.5 hours, or
// 13:30. The flag date1904 picks the day the count starts from.
struct SerialCase {
    const char* name;
    double serial;
    NumberKind kind;
    bool date1904;
    std::optional<std::string> text;  // nothing: the cell stays a number
};

class SerialDateTimeTextTest : public testing::TestWithParam<SerialCase> {};

// The optionals are compared as they are, so a serial with no text must give nothing; an empty
// string would fail.
TEST_P(SerialDateTimeTextTest, GivesTheCommonForm) {
    const SerialCase& c = GetParam();
    EXPECT_EQ(SerialDateTimeText(c.serial, c.kind, c.date1904), c.text);
}

// Halves of a second round away from zero: 3723.5 seconds give 01:02:04 and -90.5 give -00:01:31.
// Rounding may carry into the date, and a date at midnight drops its time. For 1.25 days and a
// second, Time leaves out the whole day (06:00:01) while Duration keeps it (30:00:01). Serial 60
// gives 29 February 1900, a day the real calendar lacks but the 1900 count includes. The two
// counts lie 1462 days apart, so 45352 and 43890 name the same day. Only a Duration may be
// negative.
INSTANTIATE_TEST_SUITE_P(
    Serials, SerialDateTimeTextTest,
    testing::Values(
        SerialCase{"dateAtMidnight", 45352, NumberKind::Date, false, "2024-03-01"},
        SerialCase{"dateWithTime", 45352.5625, NumberKind::Date, false, "2024-03-01 13:30:00"},
        SerialCase{"timeOnly", 0.5625, NumberKind::Time, false, "13:30:00"},
        SerialCase{"timeRoundsToTheSecond", 0.5625 + 0.4 / 86400, NumberKind::Time, false,
                   "13:30:00"},
        SerialCase{"halfASecondRoundsUp", 0.5625 + 0.5 / 86400, NumberKind::Time, false,
                   "13:30:01"},
        SerialCase{"halfASecondStoredJustBelowRoundsUp", 3723.5 / 86400, NumberKind::Duration,
                   false, "01:02:04"},
        SerialCase{"timeOfDayLeavesTheDaysOut", 1.25 + 1.0 / 86400, NumberKind::Time, false,
                   "06:00:01"},
        SerialCase{"durationKeepsItsHours", 1.25 + 1.0 / 86400, NumberKind::Duration, false,
                   "30:00:01"},
        SerialCase{"negativeDuration", -1.0 / 24, NumberKind::Duration, false, "-01:00:00"},
        SerialCase{"negativeDurationRoundsAwayFromZero", -90.5 / 86400, NumberKind::Duration, false,
                   "-00:01:31"},
        SerialCase{"lastSecondRollsIntoTheNextDay", 45352.999999999, NumberKind::Date, false,
                   "2024-03-02"},
        SerialCase{"leapDayThatNeverWas", 60, NumberKind::Date, false, "1900-02-29"},
        SerialCase{"beforeTheLeapDay", 59, NumberKind::Date, false, "1900-02-28"},
        SerialCase{"epoch1904", 0, NumberKind::Date, true, "1904-01-01"},
        SerialCase{"sameDayIn1904", 45352.5625 - 1462, NumberKind::Date, true,
                   "2024-03-01 13:30:00"},
        SerialCase{"outOfCalendarStaysANumber", -1.5, NumberKind::Date, false, std::nullopt},
        SerialCase{"negativeTimeOfDayStaysANumber", -0.5, NumberKind::Time, false, std::nullopt},
        SerialCase{"farFutureStaysANumber", 3e15, NumberKind::Date, false, std::nullopt},
        SerialCase{"plainNumber", 1.0 / 3.0, NumberKind::Number, false, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// One shape for three suites: value is the ISO text given, and text is the expected form, or
// nothing if it must be refused.
struct IsoCase {
    const char* name;
    const char* value;
    std::optional<std::string> text;
};

class IsoDateTimeTextTest : public testing::TestWithParam<IsoCase> {};

TEST_P(IsoDateTimeTextTest, GivesTheCommonFormOrNothing) {
    EXPECT_EQ(IsoDateTimeText(GetParam().value), GetParam().text);
}

// Rounding carries all the way up: 23:59:59.7 on 31 December becomes midnight of 1 January, shown
// without a time. Hour 24 is taken as the next day's midnight. A trailing Z is accepted and does
// not shift the time. Text left over after a valid date and time, or a time cut short after the
// hour, refuses the whole value instead of giving the part that was read.
INSTANTIATE_TEST_SUITE_P(
    Dates, IsoDateTimeTextTest,
    testing::Values(IsoCase{"date", "2024-03-01", "2024-03-01"},
                    IsoCase{"midnight", "2024-03-01T00:00:00", "2024-03-01"},
                    IsoCase{"dateTime", "2024-03-01T13:30:00", "2024-03-01 13:30:00"},
                    IsoCase{"fractionRoundsUp", "2024-12-31T23:59:59.7", "2025-01-01"},
                    IsoCase{"halfASecondRoundsUp", "2024-03-01T13:30:00.5", "2024-03-01 13:30:01"},
                    IsoCase{"fractionJustBelowAHalf", "2024-03-01T13:30:00.4994",
                            "2024-03-01 13:30:00"},
                    IsoCase{"endOfDayIsTheNextMidnight", "2024-03-01T24:00:00", "2024-03-02"},
                    IsoCase{"zone", "2024-03-01T13:30:00Z", "2024-03-01 13:30:00"},
                    IsoCase{"shortYear", "24-03-01", std::nullopt},
                    IsoCase{"badMonth", "2024-13-01", std::nullopt},
                    IsoCase{"trailingText", "2024-03-01T13:30:00 later", std::nullopt},
                    IsoCase{"cutShort", "2024-03-01T13", std::nullopt},
                    IsoCase{"empty", "", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

class IsoDurationTextTest : public testing::TestWithParam<IsoCase> {};

TEST_P(IsoDurationTextTest, GivesTheCommonFormOrNothing) {
    EXPECT_EQ(IsoDurationText(GetParam().value), GetParam().text);
}

// Days turn into hours, so P1DT2H is 24 + 2 = 26:00:00. The value 0.4996 seconds gives a full
// second: to the millisecond it is 0.500, which then rounds up. The sign applies to the whole
// duration, and halves round away from zero, so -90.5 seconds become -00:01:31. PT without a
// single unit is refused, not read as zero.
INSTANTIATE_TEST_SUITE_P(
    Times, IsoDurationTextTest,
    testing::Values(IsoCase{"time", "PT13H30M00S", "13:30:00"},
                    IsoCase{"fractionOfASecond", "PT01H02M03.5S", "01:02:04"},
                    IsoCase{"halfASecondByItsMilliseconds", "PT0.4996S", "00:00:01"},
                    IsoCase{"hoursOnly", "PT5H", "05:00:00"},
                    IsoCase{"pastOneDay", "P1DT2H", "26:00:00"},
                    IsoCase{"hoursPastADay", "PT30H00M01S", "30:00:01"},
                    IsoCase{"negative", "-PT1H", "-01:00:00"},
                    IsoCase{"negativeRoundsAwayFromZero", "-PT1M30.5S", "-00:01:31"},
                    IsoCase{"noUnits", "PT", std::nullopt},
                    IsoCase{"unknownUnit", "PT5X", std::nullopt},
                    IsoCase{"notADuration", "13:30:00", std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

class IsoTimeOfDayTextTest : public testing::TestWithParam<IsoCase> {};

// Whole days are dropped from the same kind of input that IsoDurationText shows in full:
// PT30H00M01S is 06:00:01 here and 30:00:01 there.
TEST_P(IsoTimeOfDayTextTest, WrapsAtADay) {
    EXPECT_EQ(IsoTimeOfDayText(GetParam().value), GetParam().text);
}

// Rounding has to come before the wrap: 23:59:59.6 becomes 24:00:00 and then 00:00:00, where the
// other order would show 24:00:00. A negative value is not wrapped and keeps its hours, as in
// -25:00:00.
INSTANTIATE_TEST_SUITE_P(Times, IsoTimeOfDayTextTest,
                         testing::Values(IsoCase{"withinADay", "PT13H30M00S", "13:30:00"},
                                         IsoCase{"hoursPastADay", "PT30H00M01S", "06:00:01"},
                                         IsoCase{"daysAndHours", "P2DT1H", "01:00:00"},
                                         IsoCase{"exactlyADay", "PT24H", "00:00:00"},
                                         IsoCase{"roundedIntoTheNextDay", "PT23H59M59.6S",
                                                 "00:00:00"},
                                         IsoCase{"negativeStaysADuration", "-PT25H", "-25:00:00"},
                                         IsoCase{"notADuration", "13:30:00", std::nullopt}),
                         [](const auto& param) { return std::string(param.param.name); });

struct FormatCase {
    const char* name;
    const char* code;
    NumberKind kind;
};

class FormatKindTest : public testing::TestWithParam<FormatCase> {};

// The kind found here is of the same type that SerialDateTimeText takes to choose between a date,
// a time of day, a duration and no text.
TEST_P(FormatKindTest, TellsDatesTimesAndNumbersApart) {
    EXPECT_EQ(KindOfFormatCode(GetParam().code), GetParam().kind);
}

// A code with both date and time parts counts as a Date. The letters mm settle nothing alone, as
// they stand for months in the first code and minutes in the second. Brackets around hours or
// minutes make a Duration, but [Red] is a colour in spite of its d, and the letters of the quoted
// " days" are plain text, so both codes stay numbers.
INSTANTIATE_TEST_SUITE_P(
    Codes, FormatKindTest,
    testing::Values(FormatCase{"isoDate", "yyyy-mm-dd", NumberKind::Date},
                    FormatCase{"time", "hh:mm:ss", NumberKind::Time},
                    FormatCase{"elapsedHours", "[h]:mm", NumberKind::Duration},
                    FormatCase{"elapsedMinutes", "[mm]:ss", NumberKind::Duration},
                    FormatCase{"dateTime", "dd.mm.yyyy hh:mm", NumberKind::Date},
                    FormatCase{"quotedLetters", "0.00\" days\"", NumberKind::Number},
                    FormatCase{"colour", "[Red]0.00", NumberKind::Number},
                    FormatCase{"plain", "General", NumberKind::Number}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace spreadsheet
