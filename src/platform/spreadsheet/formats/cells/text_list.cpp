#include "platform/spreadsheet/formats/cells/text_list.h"

namespace spreadsheet {

std::string_view TextList::TextAt(std::uint32_t index) const {
    const std::uint32_t from = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(pool_).substr(from, ends_[index] - from);
}

std::uint32_t TextList::IndexIn(CellSink& cells, std::uint32_t index) {
    if (inSink_.size() != ends_.size()) inSink_.assign(ends_.size(), kNotYet);
    std::uint32_t& kept = inSink_[index];
    if (kept == kNotYet) {
        // Files usually list their texts in the order cells first show them: the sink may make
        // ready for one a little further on.
        constexpr std::uint32_t kAhead = 8;
        if (index + kAhead < ends_.size() && inSink_[index + kAhead] == kNotYet) {
            cells.ForeseeText(TextAt(index + kAhead));
        }
        kept = cells.AddText(TextAt(index));
    }
    return kept;
}

}  // namespace spreadsheet
