/*
 * Recognises a saved table by its shape and its numbered headers, without reading the cells
 * between.
 */
#include "table/saved_table.h"

#include <array>
#include <charconv>
#include <string_view>

#include "table/base_count.h"

namespace table {

std::optional<int> SavedTableBaseCount(const vcl::StringGridStore& loaded) {
    const int count = loaded.ColCount() - 1;
    // Two rows follow the bases: 5 columns mean 4 bases and call for 7 rows.
    if (!IsValidBaseCount(count) || loaded.RowCount() != count + 3) return std::nullopt;
    std::array<char, 12> digits{};
    for (int base = 1; base <= count; ++base) {
        const auto made = std::to_chars(digits.data(), digits.data() + digits.size(), base);
        const std::string_view number(digits.data(), made.ptr);
        // Compared as text, so "07" does not pass for 7.
        if (loaded.Cells(base, 0) != number || loaded.Cells(0, base) != number) return std::nullopt;
    }
    return count;
}

}  // namespace table
