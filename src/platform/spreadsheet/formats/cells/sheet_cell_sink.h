// Cells read into a sheet of a workbook in memory.
#pragma once

#include "platform/spreadsheet/document/sheet.h"
#include "platform/spreadsheet/formats/cells/cell_sink.h"

namespace spreadsheet {

// Each text goes into the sheet's table of texts once, however many cells show it.
class SheetCellSink final : public CellSink {
  public:
    explicit SheetCellSink(Sheet& sheet) : sheet_(sheet) {}

    void Reserve(int rows, int columns) override { sheet_.Reserve(rows, columns); }
    void ExpectTexts(std::size_t /*count*/, std::size_t /*bytes*/) override {}
    void ForeseeText(std::string_view /*text*/) override {}
    void SetNumber(int row, int column, double value) override {
        sheet_.SetNumber(row, column, value);
    }
    void SetWholeNumber(int row, int column, std::uint64_t value) override {
        sheet_.SetNumber(row, column, static_cast<double>(value));
    }
    void SetText(int row, int column, std::string_view text) override {
        sheet_.SetText(row, column, text);
    }
    std::uint32_t AddText(std::string_view text) override { return sheet_.Strings().Add(text); }
    void SetTextIndex(int row, int column, std::uint32_t index) override {
        sheet_.SetTextIndex(row, column, index);
    }
    void SetBoolean(int row, int column, bool value) override {
        sheet_.SetBoolean(row, column, value);
    }

  private:
    Sheet& sheet_;
};

}  // namespace spreadsheet
