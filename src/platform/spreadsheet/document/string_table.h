// The texts of a workbook's cells, each kept once and referred to by its index.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "base/shared_text.h"

namespace spreadsheet {

class StringTable {
  public:
    // The index of the text, adding it when it is new.
    std::uint32_t Add(std::string_view text);
    // A new index for the text even when it is already there: readers whose cells refer to the
    // file's own string list by position need one index per entry of that list.
    std::uint32_t Append(std::string_view text);

    [[nodiscard]] std::string_view At(std::uint32_t index) const { return texts_[index].View(); }
    // The text itself, for a holder that shares it instead of copying it.
    [[nodiscard]] const base::SharedText& Shared(std::uint32_t index) const {
        return texts_[index];
    }
    [[nodiscard]] std::size_t Size() const { return texts_.size(); }

  private:
    std::deque<base::SharedText> texts_;
    // Built at the first Add: a table filled by Append only (a sheet that came in whole) never
    // needs it, and on a sheet of millions of texts it would cost more than the texts.
    std::unordered_map<std::string_view, std::uint32_t> index_;
    std::size_t indexed_ = 0;  // texts_ entries in index_
};

}  // namespace spreadsheet
