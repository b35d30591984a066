/*
 * Keeps texts in order of arrival, with a map from text to index for finding repeats.
 */
#include "platform/spreadsheet/string_table.h"

#include <stdexcept>

namespace spreadsheet {

std::uint32_t StringTable::Add(std::string_view text) {
    if (const auto found = index_.find(text); found != index_.end()) return found->second;
    return Append(text);
}

std::uint32_t StringTable::Append(std::string_view text) {
    if (texts_.size() >= UINT32_MAX) throw std::length_error("слишком много разных текстов");
    const auto index = static_cast<std::uint32_t>(texts_.size());
    const std::string& kept = texts_.emplace_back(text);
    // The key views the stored copy, not the caller's text. For a repeat the first index stays.
    index_.try_emplace(std::string_view(kept), index);
    return index;
}

}  // namespace spreadsheet
