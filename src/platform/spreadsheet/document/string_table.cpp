/*
 * Gives each text an index, its position in a deque whose elements stay put as it grows, so the
 * views used as map keys remain valid.
 */
#include "platform/spreadsheet/document/string_table.h"

#include <stdexcept>

namespace spreadsheet {

std::uint32_t StringTable::Add(std::string_view text) {
    // Catches up with entries that came through Append; try_emplace keeps the lowest index among
    // equal texts.
    for (; indexed_ < texts_.size(); ++indexed_) {
        index_.try_emplace(texts_[indexed_].View(), static_cast<std::uint32_t>(indexed_));
    }
    if (const auto found = index_.find(text); found != index_.end()) return found->second;
    const std::uint32_t index = Append(text);
    index_.try_emplace(texts_.back().View(), index);
    ++indexed_;
    return index;
}

std::uint32_t StringTable::Append(std::string_view text) {
    // The highest index is UINT32_MAX - 1, which leaves UINT32_MAX free for TextList's kNotYet.
    if (texts_.size() >= UINT32_MAX) throw std::length_error("слишком много разных текстов");
    const auto index = static_cast<std::uint32_t>(texts_.size());
    texts_.emplace_back(text);
    return index;
}

}  // namespace spreadsheet
