// Any bytes as the reader process's reply, taken the rest of the way as the program takes it:
// decoded into a workbook, opened by the spreadsheet application and filled into a table by
// LoadGridFromWorkbook. A load that fails leaves the table exactly as it was; one that succeeds
// gives every value as its text, the sheet's columns and two rows more, and keeps the made texts
// within the load's budget. Run under a memory limit, a message that makes the program take more
// than the budget allows shows up as a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/shared_text.h"
#include "platform/automation/com.h"
#include "platform/automation/variant.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/formats/workbook_file_source.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "workbook/load_grid_from_workbook.h"

namespace {

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

// The reply the fuzzer gives, as the reader process would have sent it for any file.
class MessageSource final : public spreadsheet::WorkbookFileSource {
  public:
    std::span<const std::byte> reply;

    std::shared_ptr<spreadsheet::Workbook> Read(const std::filesystem::path& file) override {
        using spreadsheet::SheetMessage;
        const auto fail = [&](const std::string& reason) {
            throw spreadsheet::WorkbookFileError(spreadsheet::WorkbookFileError::Step::Open, file,
                                                 reason);
        };
        SheetMessage message;
        try {
            message = spreadsheet::DecodeSheetMessage(reply);
        } catch (const spreadsheet::SheetMessageError& error) {
            fail(error.what());
        }
        if (message.kind != SheetMessage::Kind::Sheet) fail("не лист");
        message.book->SetFile(file);
        return message.book;
    }
};

MessageSource& Source() {
    static const std::shared_ptr<MessageSource> source = [] {
        automation::CoInitialize();
        auto made = std::make_shared<MessageSource>();
        spreadsheet::RegisterSpreadsheetApplication(made);
        return made;
    }();
    return *source;
}

// What a user may have in the table before a load: sizes, the fixed part, the current cell
// and every cell a load could reach or leave.
struct TableState {
    int cols, rows, fixedCols, fixedRows, col, row;
    std::vector<std::string> cells;

    explicit TableState(const vcl::StringGridStore& grid)
        : cols(grid.ColCount()),
          rows(grid.RowCount()),
          fixedCols(grid.FixedCols()),
          fixedRows(grid.FixedRows()),
          col(grid.Col()),
          row(grid.Row()) {
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) cells.emplace_back(grid.Cells(c, r));
        }
    }
    bool operator==(const TableState&) const = default;
};

std::string TextOf(const spreadsheet::CellValue& value) {
    switch (value.kind) {
        case spreadsheet::CellKind::Number:
            return automation::NumberText(value.number);
        case spreadsheet::CellKind::Text:
            return std::string(value.text.View());
        case spreadsheet::CellKind::Boolean:
            return automation::BooleanText(value.boolean);
        case spreadsheet::CellKind::Empty:
            break;
    }
    return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    MessageSource& source = Source();
    source.reply = std::span(reinterpret_cast<const std::byte*>(data), size);

    vcl::StringGridStore grid;
    grid.SetColCount(5);
    grid.SetRowCount(5);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) grid.SetCells(c, r, r == c ? std::string(40, 'd') : "7");
    }
    grid.MoveCurrent(4, 3, false);
    const TableState before(grid);
    const std::size_t textsBefore = base::SharedText::BytesInUse();

    bool loaded = false;
    try {
        loaded = LoadGridFromWorkbook(grid, "C:\\MyExcelFile.xls");
    } catch (const std::exception& failure) {
        Check(*failure.what() != '\0', "a failure without a message");
        Check(TableState(grid) == before, "a failed load changed the table");
        Check(base::SharedText::BytesInUse() == textsBefore, "a failed load kept texts");
        return 0;
    }
    Check(loaded, "a load that neither failed nor succeeded");
    // The texts the table let go of may leave less in use than before.
    const std::size_t textsAfter = base::SharedText::BytesInUse();
    Check(textsAfter <= textsBefore || textsAfter - textsBefore <= kLoadTextBudget,
          "a load held more text than its budget");

    // What the load should have given, from the message decoded on its own.
    const auto message = spreadsheet::DecodeSheetMessage(source.reply);
    const auto& sheet = *message.book->SheetAt(0);
    const auto corner = sheet.LastCell();
    Check(grid.ColCount() == corner.column && grid.RowCount() == corner.row + 2,
          "the table's sizes are not those of the sheet");
    for (int row = 1; row <= corner.row; ++row) {
        for (int column = 1; column <= corner.column; ++column) {
            Check(grid.Cells(column - 1, row - 1) == TextOf(sheet.Get(row, column)),
                  "a cell does not show its value's text");
        }
    }
    // The cells below and right of the sheet keep what they held.
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            if (r < corner.row && c < corner.column) continue;
            Check(grid.Cells(c, r) == before.cells[static_cast<std::size_t>(r * 8 + c)],
                  "a cell outside the sheet changed");
        }
    }
    return 0;
}
