// Small workbook files that declare or repeat big texts: the load keeps each text once, however
// many cells show it, stays under 150 MiB, refuses more text than it may bring with a clear
// message, and turns running out of memory into a message as well.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/shared_text.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"
#include "workbook/big_text_workbooks.h"
#include "workbook/load_grid_from_workbook.h"

// The program's texts and the reader's have one budget.
static_assert(kLoadTextBudget == spreadsheet::kMaxMessageTextBytes);

namespace {

using testing_support::TemporaryFolder;
using testing_support::WriteBytes;
using namespace big_text_workbooks;

struct Shape {
    const char* name;
    const char* fileName;
    std::function<std::string()> bytes;
    std::size_t textBytes;  // of the one text every text cell shows, in UTF-8
    int columns;            // of the sheet, all of whose cells show it
    int rows;
};

const Shape kShapes[] = {
    {"OdsCellRepeatedOver2000Columns", "book.ods", [] { return OdsRepeatedCell(2000, 2); },
     kSpacesLength, 2000, 2},
    {"OdsCellRepeatedOver1000ColumnsAnd3Rows", "book.ods", [] { return OdsRepeatedCell(1000, 3); },
     kSpacesLength, 1000, 3},
    {"XlsSharedTextOf65535WideCharacters", "book.xls", [] { return XlsOneSharedText(160); },
     65535 * 3, 160, 160},
    {"XlsxCellsPointingAtOneSharedString", "book.xlsx",
     [] { return Xlsx(Repeated("<c t=\"s\"><v>0</v></c>", 2000), std::string(1 << 20, 'x')); },
     1 << 20, 2000, 1},
    {"XlsxIdenticalInlineStrings", "book.xlsx",
     [] { return Xlsx(Repeated(InlineText(std::string(1 << 18, 'y')), 400)); }, 1 << 18, 400, 1},
    {"XlsxInlineStringSplitByComments", "book.xlsx",
     [] { return Xlsx(InlineText(Repeated(std::string(1 << 16, 'z') + "<!-- -->", 512))); },
     std::size_t{512} << 16, 1, 1},
};

class LoadMemoryTest : public testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(automation::Succeeded(automation::CoInitialize()));
        spreadsheet::RegisterSpreadsheetApplication(
            std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER));
        file_ = folder_.Path() / GetParam().fileName;
        WriteBytes(file_, GetParam().bytes());
    }
    void TearDown() override {
        automation::UnregisterClass(spreadsheet::kProgId);
        automation::CoUninitialize();
    }

    TemporaryFolder folder_;
    std::filesystem::path file_;
};

// What the probe process printed, its first word apart.
struct ProbeOutput {
    std::string outcome;
    std::string rest;
};

ProbeOutput RunProbe(const std::filesystem::path& file, const std::string& addressSpaceMiB = "") {
    const std::string command =
        std::string(WORKBOOK_LOAD_PROBE) + " '" + file.string() + "' " + addressSpaceMiB + " 2>&1";
    FILE* probe = popen(command.c_str(), "r");
    std::string output;
    if (probe != nullptr) {
        char buffer[4096];
        while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, probe)) {
            output.append(buffer, got);
        }
        const int status = pclose(probe);
        if (status != 0) return {"status " + std::to_string(status), output};
    }
    const auto space = output.find(' ');
    return {output.substr(0, space), space == std::string::npos ? "" : output.substr(space + 1)};
}

TEST_P(LoadMemoryTest, EveryCellShowsTheTextAndTheTableHoldsItOnce) {
    const Shape& shape = GetParam();
    vcl::StringGridStore grid;
    ASSERT_TRUE(LoadGridFromWorkbook(grid, file_.string()));
    EXPECT_EQ(grid.ColCount(), shape.columns);
    EXPECT_EQ(grid.RowCount(), shape.rows + 2);
    const std::string_view first = grid.Cells(0, 0);
    EXPECT_EQ(first.size(), shape.textBytes);
    for (int row = 0; row < shape.rows; ++row) {
        for (int column = 0; column < shape.columns; ++column) {
            ASSERT_EQ(grid.Cells(column, row).data(), first.data()) << column << ", " << row;
        }
    }
    EXPECT_LE(grid.HeldTextBytes(), shape.textBytes + 64);
}

// Peak resident memory of a process that does nothing but the load; a sanitizer build's shadow
// memory would say nothing about the program's.
TEST_P(LoadMemoryTest, ALoadingProcessStaysUnder150MiB) {
    if (!spreadsheet::IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "a sanitizer build's memory is not the program's";
    }
    const ProbeOutput probe = RunProbe(file_);
    ASSERT_EQ(probe.outcome, "loaded") << probe.rest;
    std::istringstream figures(probe.rest);
    std::size_t held = 0;
    long peakKiB = 0;
    figures >> held >> peakKiB;
    EXPECT_LE(held, GetParam().textBytes + 64);
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, 150 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LoadMemoryTest, testing::ValuesIn(kShapes),
                         [](const auto& shape) { return std::string(shape.param.name); });

// More text than a load may bring is refused whole, however small the file that declares it.
TEST(LoadTextLimitTest, MoreThan128MiBOfTextIsRefusedNamingTheFile) {
    ASSERT_TRUE(automation::Succeeded(automation::CoInitialize()));
    // Time enough for a sanitizer build's reader to make the texts: the limit here is the text's.
    spreadsheet::ReaderLimits limits;
    limits.processorSeconds = 120;
    limits.wallTime = std::chrono::minutes(3);
    spreadsheet::RegisterSpreadsheetApplication(
        std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER, limits));
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    const std::string bytes = OdsDistinctTexts(130);  // 130 different texts of 1 MiB
    ASSERT_LT(bytes.size(), 100u << 10);
    WriteBytes(file, bytes);
    vcl::StringGridStore grid;
    grid.SetCells(1, 1, "kept");
    std::string failure;
    try {
        LoadGridFromWorkbook(grid, file.string());
    } catch (const std::exception& error) {
        failure = error.what();
    }
    automation::UnregisterClass(spreadsheet::kProgId);
    automation::CoUninitialize();
    EXPECT_EQ(failure, "Не удалось открыть книгу «" + file.string() +
                           "»: тексты её ячеек не умещаются в памяти: прочесть можно не более "
                           "128 МБ текста");
    EXPECT_EQ(grid.Cells(1, 1), "kept");
}

// Sheets of 2001 × 2001 from files of a kilobyte or so, whose values make the most text.
struct LongNumberShape {
    const char* name;
    std::function<std::string()> bytes;
    std::size_t largestFile;
    std::size_t heldAtLeast;  // the texts the table holds, as the budget counts them
    std::size_t heldAtMost;
};

class LoadNumberTextShapeTest : public testing::TestWithParam<LongNumberShape> {};

// 1e308 in every cell of the largest sheet: each cell shows all 309 digits, the table holds them
// once. Beside 127 different texts of 1 MiB, as much text as a load may bring: the reply is given
// back as its texts are made. Two numbers in turn cost what one does. The program stays under
// 256 MiB.
TEST_P(LoadNumberTextShapeTest, LoadsUnder256MiBWithEachTextOnce) {
    if (!spreadsheet::IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "a sanitizer build's memory is not the program's";
    }
    const LongNumberShape& shape = GetParam();
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.ods";
    const std::string bytes = shape.bytes();
    ASSERT_LT(bytes.size(), shape.largestFile);
    WriteBytes(file, bytes);
    const ProbeOutput probe = RunProbe(file);
    ASSERT_EQ(probe.outcome, "loaded") << probe.rest;
    std::istringstream figures(probe.rest);
    std::size_t held = 0;
    long peakKiB = 0;
    figures >> held >> peakKiB;
    EXPECT_GE(held, shape.heldAtLeast);
    EXPECT_LE(held, shape.heldAtMost);
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, 256 * 1024);
}

constexpr std::size_t kDistinctTexts = 127 * (kSpacesLength + 4);  // each ends in its number

INSTANTIATE_TEST_SUITE_P(
    Shapes, LoadNumberTextShapeTest,
    testing::Values(LongNumberShape{"OneLongNumberInEveryCell",
                                    [] { return OdsRepeatedNumber(2001, 2001, "1e308"); }, 1024,
                                    309, 309 + 64},
                    LongNumberShape{"TextsUpToTheBudgetAndOneLongNumberInEveryOtherCell",
                                    [] { return OdsDistinctTextsAmongNumbers(127, "1e308"); }, 2048,
                                    kDistinctTexts + 309, kDistinctTexts + 127 * 64 + 309 + 64},
                    // Two numbers whose texts a table of slots by hash once kept in one slot:
                    // every cell made its text again, and the load was refused.
                    LongNumberShape{"TwoNumbersTakingTurnsInEveryCellOfARow",
                                    [] {
                                        return OdsAlternatingNumbers(2001, 2001, "1234.513671875",
                                                                     "1237.5107421875");
                                    },
                                    200 * 1024, 14 + 15, 14 + 15 + 2 * 64}),
    [](const auto& shape) { return std::string(shape.param.name); });

// The largest sheet with a shared text of its own in every cell (about 30 MB): the reader and
// the program each stay under 256 MiB, and every text comes once.
TEST(LoadDistinctTextsTest, LargestSheetOfDifferentSharedTextsLoadsUnder256MiBEachProcess) {
    if (!spreadsheet::IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "a sanitizer build's memory is not the program's";
    }
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    WriteBytes(file, XlsxDistinctSharedTexts(2001));
    const ProbeOutput probe = RunProbe(file);
    ASSERT_EQ(probe.outcome, "loaded") << probe.rest;
    std::istringstream figures(probe.rest);
    std::size_t held = 0;
    long peakKiB = 0;
    long readerPeakKiB = 0;
    figures >> held >> peakKiB >> readerPeakKiB;
    constexpr std::size_t kTexts = std::size_t{2001} * 2001;
    EXPECT_EQ(held, kTexts * base::SharedText::Footprint(8));  // each text held once
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, 256 * 1024);
    EXPECT_GT(readerPeakKiB, 0);
    EXPECT_LT(readerPeakKiB, 256 * 1024);
}

// Whatever step of a load runs out of memory, the load ends in a message naming the file and the
// table is as it was: the probe checks its table of four bases after the failure ("failed", not
// "changed"). The reply of the largest sheet alone takes more than the lower limits.
TEST(LoadNumberTextTest, RunningOutOfMemoryLeavesTheTableAsItWas) {
    if (!spreadsheet::IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    }
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    WriteBytes(file, OdsRepeatedNumber(2001, 2001, "1e308"));
    for (const char* mebibytes : {"48", "80"}) {
        const ProbeOutput probe = RunProbe(file, mebibytes);
        EXPECT_EQ(probe.outcome, "failed") << mebibytes << " MiB: " << probe.rest;
        EXPECT_NE(probe.rest.find("«" + file.string() + "»"), std::string::npos) << probe.rest;
    }
    EXPECT_EQ(RunProbe(file, "1024").outcome, "loaded");

    // A million different numbers of 8 digits: the table's texts, not the reply, take the most,
    // and the load runs out of memory while it fills the table's copy.
    WriteBytes(file, OdsDifferentNumbers(1000, 1000, 10000000));
    const ProbeOutput filling = RunProbe(file, "48");
    EXPECT_EQ(filling.outcome, "failed") << filling.rest;
    EXPECT_NE(filling.rest.find("«" + file.string() + "»"), std::string::npos) << filling.rest;
    EXPECT_EQ(RunProbe(file, "1024").outcome, "loaded");
}

// A load that runs out of memory anywhere ends in a message naming the file, not in an abort.
TEST(LoadTextLimitTest, RunningOutOfMemoryEndsInAMessageNamingTheFile) {
    if (!spreadsheet::IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    }
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    WriteBytes(file, OdsDistinctTexts(100));  // 100 MiB of text, under the limit of what a load
                                              // brings but over what the probe may take
    const ProbeOutput probe = RunProbe(file, "96");
    ASSERT_EQ(probe.outcome, "failed") << probe.rest;
    EXPECT_NE(probe.rest.find("«" + file.string() + "»"), std::string::npos) << probe.rest;
    EXPECT_NE(probe.rest.find("памят"), std::string::npos) << probe.rest;
}

}  // namespace
