// The texts that dates, times and durations read as, whichever file format they come from, and
// what a number format says about the number it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spreadsheet {

// Time, a time of day; Duration, elapsed time ("[h]:mm"), whose hours go on past a day.
enum class NumberKind : std::uint8_t { Number, Date, Time, Duration };

// What a number format code shows: a date, a time of day, a duration or a plain number. Quoted
// text, escaped characters and bracketed colours or conditions do not count.
NumberKind KindOfFormatCode(std::string_view code);
// The same for the formats every workbook has without declaring them, by their number.
NumberKind KindOfBuiltInFormat(int id);

// Every format's dates and times come to these texts, rounded to the nearest second (halves
// away from zero) after the value is taken to the millisecond, the seconds carrying into
// minutes, hours and days: "2024-03-01" for a date at midnight, "2024-03-01 13:30:00" with a
// time, "13:30:00" for a time of day, "30:00:01" or "-01:00:00" for a duration.

// A serial date number (days since the workbook's epoch, the time as the fraction) shown as
// `kind`; nothing for a plain number or one outside the calendar, which stays a number.
std::optional<std::string> SerialDateTimeText(double serial, NumberKind kind, bool date1904);
// An ISO date value as OpenDocument stores it ("2024-03-01", "2024-03-01T13:30:00.5",
// "2024-03-01T24:00:00"); nothing when it is not one.
std::optional<std::string> IsoDateTimeText(std::string_view value);
// An ISO duration as OpenDocument stores times ("PT13H30M00S", "PT30H00M01S", "-PT1H") as a
// duration; nothing when it is not one.
std::optional<std::string> IsoDurationText(std::string_view value);
// The same shown as a time of day ("PT30H00M01S" as "06:00:01"), as a time format without
// elapsed hours shows it; a negative one stays a duration.
std::optional<std::string> IsoTimeOfDayText(std::string_view value);

}  // namespace spreadsheet
