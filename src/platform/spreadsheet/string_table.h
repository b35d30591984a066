// The texts of a workbook's cells, each kept once and referred to by its index.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace spreadsheet {

class StringTable {
  public:
    // The index of the text, adding it when it is new.
    std::uint32_t Add(std::string_view text);
    // A new index for the text even when it is already there: readers whose cells refer to the
    // file's own string list by position need one index per entry of that list.
    std::uint32_t Append(std::string_view text);

    [[nodiscard]] std::string_view At(std::uint32_t index) const { return texts_[index]; }
    [[nodiscard]] std::size_t Size() const { return texts_.size(); }

  private:
    std::deque<std::string> texts_;  // a deque keeps the texts in place as it grows
    std::unordered_map<std::string_view, std::uint32_t> index_;
};

}  // namespace spreadsheet
