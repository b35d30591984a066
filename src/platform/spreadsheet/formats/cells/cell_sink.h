// Where a format reader puts the cells of the sheet it reads, as it meets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace spreadsheet {

// The cells of one sheet, written in any order; a cell written again takes the new value. Rows
// and columns count from 1, within what the reader takes from a file.
class CellSink {
  public:
    CellSink() = default;
    CellSink(const CellSink&) = delete;
    CellSink& operator=(const CellSink&) = delete;
    virtual ~CellSink() = default;

    // Room for the used range of rows × columns a file announces, which may be false.
    virtual void Reserve(int rows, int columns) = 0;
    // Room for this many distinct texts of this many bytes in all, as a file lists them.
    virtual void ExpectTexts(std::size_t count, std::size_t bytes) = 0;
    // A text that AddText may be given soon; a hint only.
    virtual void ForeseeText(std::string_view text) = 0;
    // A number.
    virtual void SetNumber(int row, int column, double value) = 0;
    // A number the reader has as a whole one already: the same as SetNumber with it.
    virtual void SetWholeNumber(int row, int column, std::uint64_t value) = 0;
    // A text.
    virtual void SetText(int row, int column, std::string_view text) = 0;
    // The index by which cells show this text, the same for every equal text.
    virtual std::uint32_t AddText(std::string_view text) = 0;
    // The text AddText gave this index.
    virtual void SetTextIndex(int row, int column, std::uint32_t index) = 0;
    // A boolean.
    virtual void SetBoolean(int row, int column, bool value) = 0;
};

}  // namespace spreadsheet
