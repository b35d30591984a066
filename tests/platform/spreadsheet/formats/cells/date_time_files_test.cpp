// Dates, times and durations saved as .xlsx, .ods and .xls, in the 1900 and the 1904 date
// systems (tests/data/make_dates.py): every file gives every cell the same text.
#include <gtest/gtest.h>

#include <string>

#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "support/fixtures.h"

namespace spreadsheet {
namespace {

using testing_support::FixturesFolder;

struct Row {
    const char* stored;  // the value and its number format
    const char* text;
};

// Column A, row by row.
constexpr Row kRows[] = {
    {"13:30:00.5, hh:mm:ss", "13:30:01"},
    {"1:02:03.5, [h]:mm:ss", "01:02:04"},
    {"2024-03-01 23:59:59.6, yyyy-mm-dd hh:mm:ss", "2024-03-02"},
    {"30:00:01, [h]:mm:ss", "30:00:01"},
    {"2024-03-01 24:00:00, yyyy-mm-dd hh:mm:ss", "2024-03-02"},
    {"24:00:00, [h]:mm:ss", "24:00:00"},
    {"-1:00:00, [h]:mm:ss", "-01:00:00"},
    {"-0:01:30.5, [h]:mm:ss", "-00:01:31"},
    {"2024-03-01 13:30, yyyy-mm-dd hh:mm", "2024-03-01 13:30:00"},
    {"2024-03-01, yyyy-mm-dd", "2024-03-01"},
    {"1904-01-02 06:00, dd.mm.yyyy hh:mm", "1904-01-02 06:00:00"},
};

class DateTimeFilesTest : public testing::TestWithParam<const char*> {};

TEST_P(DateTimeFilesTest, EveryCellReadsAsTheSameText) {
    const auto book = ReadWorkbookFile(FixturesFolder() / GetParam());
    const Sheet& sheet = *book->SheetAt(0);
    EXPECT_EQ(sheet.Name(), "Dates");
    ASSERT_EQ(sheet.LastCell(), (CellAddress{static_cast<int>(std::size(kRows)), 1}));
    for (int row = 1; row <= static_cast<int>(std::size(kRows)); ++row) {
        const Row& expected = kRows[row - 1];
        EXPECT_EQ(sheet.Get(row, 1).kind, CellKind::Text) << expected.stored;
        EXPECT_EQ(sheet.Get(row, 1).text, expected.text) << expected.stored;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DateTimeFilesTest,
                         testing::Values("dates-1900.xlsx", "dates-1900.ods", "dates-1900.xls",
                                         "dates-1904.xlsx", "dates-1904.ods", "dates-1904.xls"),
                         spreadsheet_test::FileCaseName);

}  // namespace
}  // namespace spreadsheet
