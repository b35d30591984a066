// How the platform shows a value as text, and which texts it reads back as the same value: the
// conversion a cell's number or boolean goes through on its way into the table, and its inverse
// for a text written into a sheet cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/shared_text.h"

namespace base {

// Whole numbers in plain decimal ("3", "-12", all 309 digits of 1e308), other numbers to 15
// significant digits without trailing zeros ("0.5", "0.333333333333333", "1.5E-07").
std::string NumberText(double value);
// NumberText for a caller that shows millions of numbers: each distinct value's text is made
// once and shared by every call for that value after, so that a number of hundreds of digits
// (1e308 in plain decimal) in millions of cells is held once, and two numbers cost what one
// does. A text shorter than `keptFrom` bytes is made again on every call: its holder copies it.
// One entry a distinct value kept, 16 bytes at most twice over, for the first kMostKept distinct
// values: past them a table of values each seen once would only cost memory, and a value first
// met there is made on every call, as without the table. The texts are the caller's to count
// (SharedText::BytesInUse).
class NumberTexts {
  public:
    static constexpr std::size_t kMostKept = std::size_t{1} << 18;

    explicit NumberTexts(std::size_t keptFrom) : keptFrom_(keptFrom) {}
    [[nodiscard]] SharedText Of(double value);
    // The distinct values whose texts are kept.
    [[nodiscard]] std::size_t Kept() const { return kept_; }
    // The texts of keptFrom bytes or more made so far, kept or not: what a caller counting the
    // texts it holds checks after.
    [[nodiscard]] std::size_t Made() const { return made_; }

  private:
    struct Slot {
        std::uint64_t bits = 0;
        SharedText text;  // empty in a free slot: no number's text is
    };
    [[nodiscard]] Slot& SlotOf(std::uint64_t bits);
    void Grow();

    std::size_t keptFrom_;
    std::vector<Slot> slots_;
    std::size_t kept_ = 0;
    std::size_t made_ = 0;
};

// "True" or "False".
std::string BooleanText(bool value);

// The number this text stands for when NumberText shows some finite number as exactly this text:
// "2.5", "-3", "1.5E-07", "12345678901234568", and "1.23456789012346E+15" (the text of
// 1234567890123456.5 and its neighbours) as 1234567890123460; not "05", "+5", " 5", "-0", "1e3",
// "2.50", "5E+15", nor a whole number of more digits than a double holds ("12345678901234567"),
// whose text would come back changed.
std::optional<double> NumberFromText(std::string_view text);
// The same for a caller that reads millions of cells: true with the number in `number`.
bool NumberFromText(std::string_view text, double& number);
// True or false for exactly "True" or "False".
std::optional<bool> BooleanFromText(std::string_view text);

}  // namespace base
