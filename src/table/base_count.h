// The range of base counts the program works with. Beyond it the work grows with the square of
// the count and the table becomes unusable, so a count outside it is refused with a warning.
#pragma once

namespace table {

inline constexpr int kMinBases = 2;
inline constexpr int kMaxBases = 2000;
// The largest table the program holds: the bases plus the header row and column.
inline constexpr int kMaxTableSize = kMaxBases + 1;

inline constexpr const char* kBaseCountWarningCaption = "Внимание";
inline constexpr const char* kBaseCountWarning = "Количество баз должно быть от 2 до 2000!";

[[nodiscard]] constexpr bool IsValidBaseCount(int count) {
    return count >= kMinBases && count <= kMaxBases;
}

}  // namespace table
