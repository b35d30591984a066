// The texts that dates and times read as, whichever file format they come from, and what a
// number format says about the number it shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace spreadsheet {

enum class NumberKind : std::uint8_t { Number, Date, Time };

// What a number format code shows: a date, a time of day, or a plain number. Quoted text,
// escaped characters and bracketed colours or conditions do not count.
NumberKind KindOfFormatCode(std::string_view code);
// The same for the formats every workbook has without declaring them, by their number.
NumberKind KindOfBuiltInFormat(int id);

// A serial date number (days since the workbook's epoch, the time as the fraction) as text:
// "2024-03-01" for a date at midnight, "2024-03-01 13:30:00" with a time, "13:30:00" for a
// time. A number out of the calendar's range reads as a number.
std::string SerialDateTimeText(double serial, NumberKind kind, bool date1904);

// An ISO date value as stored in OpenDocument ("2024-03-01", "2024-03-01T13:30:00.5") in the
// same form; nothing when it is not one.
std::optional<std::string> IsoDateTimeText(std::string_view value);
// An ISO duration as OpenDocument stores times ("PT13H30M00S", "PT1H2M3.5S") as "13:30:00";
// nothing when it is not one.
std::optional<std::string> IsoDurationText(std::string_view value);

}  // namespace spreadsheet
