/*
 * Turns serial numbers and ISO texts into one common form of date, time and duration text, and
 * tells from a number format which of these a number is. The public functions first bring a value
 * to whole milliseconds, then RoundedSeconds makes seconds of it, and only then is it split into
 * days and clock fields, so that a rounded-up second carries all the way. ClockText writes times
 * and durations; MomentText writes dates, with CivilFromDays for the calendar part. Input that
 * does not fit gives nullopt rather than a guess.
 */
#include "platform/spreadsheet/formats/cells/cell_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace spreadsheet {
namespace {

constexpr long long kSecondsPerDay = 86400;
constexpr long long kMillisecondsPerDay = kSecondsPerDay * 1000;
// 9999-12-31 in the 1900 system: later serials, and durations as long, are no calendar's.
constexpr double kLastSerial = 2958466;

// Days since 1970-01-01 as a civil date (proleptic Gregorian).
void CivilFromDays(long long days, int& year, int& month, int& day) {
    // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last and does not
    // shift the months before it.
    days += 719468;
    // Division truncates toward zero, so negative days are lowered first to get the floor: day -1
    // belongs to era -1, not 0. An era is 400 years, or 146097 days.
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. For the last day of an era, 146096 - 100 + 4
    // - 1 = 145999, which gives year 399 and not 400.
    const long long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and every five of them from there take 153 days. Day 31 of the
    // year gives mp 1 and day 1, which is 1 April.
    const long long mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// The inverse of CivilFromDays, with the same March-based year: 1970-01-01 becomes year 1969, day
// of year 306, and comes out as 0.
long long DaysFromCivil(long long year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The one rounding every format's times go through: to the nearest second, halves away from
// zero.
long long RoundedSeconds(long long milliseconds) {
    // Negative values are rounded by magnitude, so -1500 gives -2 just as 1500 gives 2.
    return milliseconds >= 0 ? (milliseconds + 500) / 1000 : -((-milliseconds + 500) / 1000);
}

// "13:30:00", "30:00:01", "-01:00:00": hours as many as there are.
std::string ClockText(long long seconds) {
    // The sign is taken off first, so that it appears once and not in each field. A value already
    // rounded to 0 shows no minus.
    const bool negative = seconds < 0;
    const long long magnitude = negative ? -seconds : seconds;
    char text[48];
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld", negative ? "-" : "",
                  magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
    return text;
}

// Seconds since 1970-01-01 00:00 as "2024-03-01", or "2024-03-01 13:30:00" when not at midnight.
std::string MomentText(long long seconds) {
    // Rounds down to the day's start, which keeps ofDay within 0 to 86399 before 1970 too: -1
    // second is day -1 at 23:59:59.
    const long long days = seconds >= 0 ? seconds / kSecondsPerDay
                                        : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    const long long ofDay = seconds - days * kSecondsPerDay;
    int year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    std::string shown = text;
    if (ofDay != 0) shown += ' ' + ClockText(ofDay);
    return shown;
}

// Reads up to maxDigits decimal digits from text at i; false when there are none.
bool ReadNumber(std::string_view text, std::size_t& i, std::size_t maxDigits, long long& value) {
    // On return i stands behind the last digit taken, even when more digits follow. Callers pass
    // at most 9 for maxDigits, so value cannot overflow.
    const std::size_t from = i;
    value = 0;
    while (i < text.size() && i - from < maxDigits &&
           std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
        value = value * 10 + (text[i] - '0');
        ++i;
    }
    return i > from;
}

// Seconds with an optional fraction ("05", "05.25") as milliseconds, the fraction taken to the
// nearest millisecond.
bool ReadMilliseconds(std::string_view text, std::size_t& i, long long& milliseconds) {
    long long seconds = 0;
    if (!ReadNumber(text, i, 9, seconds)) return false;
    milliseconds = seconds * 1000;
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        const std::size_t from = i;
        // The scale runs 100, 10, 1 and then 0. The fourth digit only rounds: "05.2506" gives 5250
        // and then 5251. Further digits are passed over but still consumed, so that the caller
        // finds what follows them.
        long long scale = 100;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
            const int digit = text[i] - '0';
            if (scale > 0) {
                milliseconds += digit * scale;
            } else if (i - from == 3 && digit >= 5) {
                ++milliseconds;
            }
            scale /= 10;
            ++i;
        }
        if (i == from) return false;
    }
    return true;
}

}  // namespace

NumberKind KindOfFormatCode(std::string_view code) {
    bool date = false;
    bool time = false;
    bool elapsed = false;  // [h], [m] or [s]
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
        // Skips to the closing quote, so letters in literal text such as "days" are not taken for
        // date fields; an unclosed quote ends the scan.
        if (c == '"') {
            i = code.find('"', i + 1);
            if (i == std::string_view::npos) break;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const auto close = code.find(']', i);
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' ||
                                    inside[0] == 'M' || inside[0] == 's' || inside[0] == 'S')) {
                time = true;
                elapsed = true;
            }
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == 'y' || c == 'd') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        } else if (c == 'm') {
            date = date || !time;  // minutes next to hours or seconds, months otherwise
        }
    }
    // A date outranks a time: "yyyy-mm-dd hh:mm" sets both flags and is a Date, whose text carries
    // the time as well.
    if (date) return NumberKind::Date;
    if (elapsed) return NumberKind::Duration;
    return time ? NumberKind::Time : NumberKind::Number;
}

NumberKind KindOfBuiltInFormat(int id) {
    // Number 22 shows a date together with a time, so it counts as Date, as KindOfFormatCode would
    // have it.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) {
        return NumberKind::Date;
    }
    if (id == 46) return NumberKind::Duration;  // [h]:mm:ss
    if ((id >= 18 && id <= 21) || id == 45 || id == 47) return NumberKind::Time;
    return NumberKind::Number;
}

std::optional<std::string> SerialDateTimeText(double serial, NumberKind kind, bool date1904) {
    // The range check comes before the conversion to milliseconds, so the product stays near
    // 2.6e14 at most and llround gets a value it can hold. Only durations may be negative.
    if (kind == NumberKind::Number || !std::isfinite(serial) || serial > kLastSerial ||
        serial < -kLastSerial || (serial < 0 && kind != NumberKind::Duration)) {
        return std::nullopt;
    }
    // As an example, 1.5625 is 135000 seconds: "37:30:00" as a Duration, "13:30:00" as a Time and
    // "1900-01-01 13:30:00" as a Date in the 1900 system.
    const long long seconds =
        RoundedSeconds(std::llround(serial * static_cast<double>(kMillisecondsPerDay)));
    if (kind == NumberKind::Duration) return ClockText(seconds);
    // A time that rounds up to a full day wraps round: 0.9999999 comes to 86400 seconds and shows
    // "00:00:00".
    if (kind == NumberKind::Time) return ClockText(seconds % kSecondsPerDay);
    const long long days = seconds / kSecondsPerDay;
    // Tested on the days after rounding, so a serial just under 60 that rounds up to it is caught
    // too.
    if (!date1904 && days == 60) {
        // The 1900 system counts a 29 February 1900 that never was.
        std::string shown = "1900-02-29";
        if (seconds % kSecondsPerDay != 0) shown += ' ' + ClockText(seconds % kSecondsPerDay);
        return shown;
    }
    // 1899-12-30 (or 1904-01-01) is day 0; before March 1900 the 1900 system is a day off.
    const long long epoch = date1904 ? -24107 : (days < 60 ? -25568 : -25569);
    // Serial 59 gives day -25509, 1900-02-28, and serial 61 gives day -25508, 1900-03-01: the two
    // epochs meet around the invented day 60.
    return MomentText(seconds + epoch * kSecondsPerDay);
}

std::optional<std::string> IsoDateTimeText(std::string_view value) {
    std::size_t i = 0;
    long long year = 0;
    long long month = 0;
    long long day = 0;
    // The year needs all four digits, while month and day may have one. Each bounds check stands
    // before the value[i++] it guards, so the order of the conditions matters.
    if (!ReadNumber(value, i, 4, year) || i != 4 || i >= value.size() || value[i++] != '-' ||
        !ReadNumber(value, i, 2, month) || i >= value.size() || value[i++] != '-' ||
        !ReadNumber(value, i, 2, day) || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    long long milliseconds = 0;
    if (i < value.size()) {
        long long hour = 0;
        long long minute = 0;
        long long second = 0;
        // Here second holds milliseconds, so the limit of 61000 lets a leap second through. Hour
        // 24 is accepted and carries into the next day in the sum below.
        if (value[i++] != 'T' || !ReadNumber(value, i, 2, hour) || i >= value.size() ||
            value[i++] != ':' || !ReadNumber(value, i, 2, minute) || i >= value.size() ||
            value[i++] != ':' || !ReadMilliseconds(value, i, second) || hour > 24 || minute > 59 ||
            second >= 61000) {
            return std::nullopt;
        }
        // A zone suffix does not move the shown time.
        if (i < value.size() && value[i] != 'Z' && value[i] != '+' && value[i] != '-') {
            return std::nullopt;
        }
        milliseconds = (hour * 60 + minute) * 60000 + second;
    }
    const long long days = DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day));
    // The time is added to the days only after rounding, so "2024-03-01T23:59:59.5" becomes
    // "2024-03-02".
    return MomentText(days * kSecondsPerDay + RoundedSeconds(milliseconds));
}

namespace {

// An ISO duration in seconds, rounded as every format's times are.
std::optional<long long> IsoDurationSeconds(std::string_view value) {
    // The sign is set aside and put back at the end, so the parts add up as a positive amount.
    const bool negative = value.substr(0, 1) == "-";
    if (negative) value.remove_prefix(1);
    if (value.substr(0, 1) != "P") return std::nullopt;
    std::size_t i = 1;
    long long milliseconds = 0;
    bool inTime = false;
    bool any = false;
    while (i < value.size()) {
        // A second T is not taken here; it falls through to ReadNumber, which finds no digit and
        // refuses the value.
        if (value[i] == 'T' && !inTime) {
            inTime = true;
            ++i;
            continue;
        }
        const std::size_t from = i;
        long long number = 0;
        if (!ReadNumber(value, i, 9, number) || i >= value.size()) return std::nullopt;
        const char unit = value[i];
        // The whole number has been read already, so i goes back to its start and ReadMilliseconds
        // reads it again with its fraction.
        if (inTime && (unit == '.' || unit == ',' || unit == 'S')) {
            i = from;
            if (!ReadMilliseconds(value, i, number) || i >= value.size() || value[i] != 'S') {
                return std::nullopt;
            }
            milliseconds += number;
        } else if (!inTime && unit == 'D') {
            milliseconds += number * kMillisecondsPerDay;
        } else if (inTime && unit == 'H') {
            milliseconds += number * 3600000;
        } else if (inTime && unit == 'M') {
            milliseconds += number * 60000;
        } else {
            // Years, months and weeks end here: only D is taken before the T, and only H, M and S
            // after it.
            return std::nullopt;
        }
        any = true;
        ++i;
    }
    // "P" and "PT" name no amount and are refused, not read as zero.
    if (!any) return std::nullopt;
    const long long seconds = RoundedSeconds(milliseconds);
    return negative ? -seconds : seconds;
}

}  // namespace

std::optional<std::string> IsoDurationText(std::string_view value) {
    const auto seconds = IsoDurationSeconds(value);
    if (!seconds) return std::nullopt;
    return ClockText(*seconds);
}

std::optional<std::string> IsoTimeOfDayText(std::string_view value) {
    const auto seconds = IsoDurationSeconds(value);
    if (!seconds) return std::nullopt;
    // "PT30H00M01S" is 108001 seconds, which leaves 21601, or "06:00:01".
    return ClockText(*seconds < 0 ? *seconds : *seconds % kSecondsPerDay);
}

}  // namespace spreadsheet
