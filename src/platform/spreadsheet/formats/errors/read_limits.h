// How much a workbook file may bring in, whatever it declares about itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace spreadsheet {

// The largest sheet read from a file: as large as the program's table (2000 bases with their
// headers). A value beyond it is refused as soon as it is met, before a sheet that claims to be
// huge can take the memory or the time it claims.
constexpr int kMaxReadRows = 2001;
constexpr int kMaxReadColumns = 2001;

// Inflated sizes of the parts. The full table is about 52 MB of sheet; other writers spend up to
// three times as many bytes on a cell.
constexpr std::uint64_t kMaxSmallPart = 64u << 20;  // relationships, workbook, styles, manifest
constexpr std::uint64_t kMaxTextsPart = 256u << 20;
constexpr std::uint64_t kMaxSheetPart = 512u << 20;
// Shared texts a workbook may list.
constexpr std::uint32_t kMaxSharedTexts = 1u << 24;

// The most text one cell may bring, in every format: as much as all the texts of a sheet may be
// together once read.
constexpr std::size_t kMaxCellTextBytes = std::size_t{128} << 20;

// The refusal of a value outside the sheet that is read, as WorkbookReadError's text.
std::string OversizedSheetText(long long row, long long column);
// The refusal of a cell's text longer than kMaxCellTextBytes.
std::string OversizedCellTextText();

}  // namespace spreadsheet
