// The workbook routines against the real spreadsheet application and real files: what the
// program saves loads back, workbooks made by other programs load, and a reader that is not ours
// opens what we save.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/value_text.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/string_grid_store.h"
#include "route/route_search.h"
#include "support/fixtures.h"
#include "support/other_programs.h"
#include "support/temporary_folder.h"
#include "table/base_count.h"
#include "table/table_setup.h"
#include "workbook/big_text_workbooks.h"
#include "workbook/load_grid_from_workbook.h"
#include "workbook/save_grid_to_workbook.h"

namespace {

using testing_support::CommandOutput;
using testing_support::FixturesFolder;
using testing_support::PythonWith;
using testing_support::TemporaryFolder;

// A 5 x 5 table as the set-up leaves it for four bases, with lengths typed in, one with a
// leading zero that must come back as typed.
void FillFourBaseTable(vcl::StringGridStore& grid) {
    table::SetUpTable(grid, 4);
    for (int r = 1; r <= 4; ++r) {
        for (int c = r + 1; c <= 4; ++c) grid.SetCells(c, r, std::to_string(r * 10 + c));
    }
    grid.SetCells(3, 1, "05");
}

std::vector<std::vector<std::string>> CellsOf(const vcl::StringGridStore& grid, int cols,
                                              int rows) {
    std::vector<std::vector<std::string>> cells(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) cells[static_cast<size_t>(r)].emplace_back(grid.Cells(c, r));
    }
    return cells;
}

// The first row of a saved workbook as openpyxl reads it: each cell's value `v` written by the
// Python expression `cell`, separated by spaces.
std::string FirstRowByOpenpyxl(const std::string& python, const std::filesystem::path& saved,
                               const std::string& cell) {
    // The reader goes by the extension; it gets a copy under the name of what the file is.
    const auto copy = saved.parent_path() / "copy.xlsx";
    std::filesystem::copy_file(saved, copy, std::filesystem::copy_options::overwrite_existing);
    const std::string script =
        "import openpyxl, sys\n"
        "sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
        "print(' '.join((lambda v: " +
        cell + ")(c.value) for c in sheet[1]))\n";
    return CommandOutput(python + " -c \"" + script + "\" " + copy.string() + " 2>&1");
}

class WorkbookFilesTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(automation::Succeeded(automation::CoInitialize()));
        // The reader process, as the program reads.
        spreadsheet::RegisterSpreadsheetApplication(
            std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER));
    }
    void TearDown() override {
        automation::UnregisterClass(spreadsheet::kProgId);
        automation::CoUninitialize();
    }
};

TEST_F(WorkbookFilesTest, SavedTableLoadsBackWithTwoMoreRowsAndEveryTextAsTyped) {
    TemporaryFolder folder;
    const std::string file = (folder.Path() / "MyExcelFile.xls").string();
    vcl::StringGridStore saved;
    FillFourBaseTable(saved);
    ASSERT_TRUE(SaveGridToWorkbook(saved, file));
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"MyExcelFile.xls"});

    vcl::StringGridStore loaded;
    ASSERT_TRUE(LoadGridFromWorkbook(loaded, file));
    EXPECT_EQ(loaded.ColCount(), 5);
    EXPECT_EQ(loaded.RowCount(), 7);
    EXPECT_EQ(CellsOf(loaded, 5, 5), CellsOf(saved, 5, 5));
}

// The largest table, every length typed in, saved and loaded as the program does: each of its
// four million cells comes back in its place.
TEST_F(WorkbookFilesTest, TheLargestTableLoadsBackCellForCell) {
    TemporaryFolder folder;
    const std::string file = (folder.Path() / "MyExcelFile.xls").string();
    vcl::StringGridStore saved;
    table::SetUpTable(saved, table::kMaxBases);
    for (int r = 1; r <= table::kMaxBases; ++r) {
        for (int c = r + 1; c <= table::kMaxBases; ++c) {
            saved.SetCells(c, r, std::to_string(1 + (r * 7919 + c * 104729) % 997));
        }
    }
    ASSERT_TRUE(SaveGridToWorkbook(saved, file));

    vcl::StringGridStore loaded;
    ASSERT_TRUE(LoadGridFromWorkbook(loaded, file));
    ASSERT_EQ(loaded.ColCount(), table::kMaxTableSize);
    int differing = 0;
    for (int r = 0; r < table::kMaxTableSize; ++r) {
        for (int c = 0; c < table::kMaxTableSize; ++c) {
            if (loaded.Cells(c, r) != saved.Cells(c, r) && ++differing <= 5) {
                ADD_FAILURE() << "cell " << c << ", " << r << ": " << loaded.Cells(c, r)
                              << " instead of " << saved.Cells(c, r);
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

// The program's own names: "c:\..." to save and "C:\..." to load, both in the home folder.
TEST_F(WorkbookFilesTest, DriveCPathsMeetInTheHomeFolder) {
    TemporaryFolder folder;
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("HOME", folder.Path().c_str(), 1);
    vcl::StringGridStore saved;
    FillFourBaseTable(saved);
    const bool savedOk = SaveGridToWorkbook(saved, "c:\\MyExcelFile.xls");
    vcl::StringGridStore loaded;
    const bool loadedOk = savedOk && LoadGridFromWorkbook(loaded, "C:\\MyExcelFile.xls");
    setenv("HOME", home.c_str(), 1);

    ASSERT_TRUE(savedOk);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "MyExcelFile.xls"));
    ASSERT_TRUE(loadedOk);
    EXPECT_EQ(CellsOf(loaded, 5, 5), CellsOf(saved, 5, 5));
}

TEST_F(WorkbookFilesTest, FailedSaveReturnsFalseWithTheFileAndTheReasonApart) {
    vcl::StringGridStore grid;
    FillFourBaseTable(grid);
    WorkbookSaveFailure failure{"stale", "stale"};
    EXPECT_FALSE(SaveGridToWorkbook(grid, "D:\\MyExcelFile.xls", &failure));
    EXPECT_EQ(failure.file, "");
    EXPECT_EQ(failure.reason, "диска D: на этом компьютере нет");

    TemporaryFolder folder;
    const std::string missing = (folder.Path() / "no-folder" / "MyExcelFile.xls").string();
    EXPECT_FALSE(SaveGridToWorkbook(grid, missing, &failure));
    EXPECT_EQ(failure.file, missing);
    EXPECT_EQ(failure.reason, "папка не существует");
    EXPECT_TRUE(folder.Files().empty());
}

// route4 in the three formats: the same 5 x 5 table, and the route 1->3->4 through it.
class Route4FixtureTest : public WorkbookFilesTest,
                          public testing::WithParamInterface<std::string> {};

TEST_P(Route4FixtureTest, LoadsTheTableAndTheRouteIsFound) {
    vcl::StringGridStore grid;
    ASSERT_TRUE(LoadGridFromWorkbook(grid, (FixturesFolder() / GetParam()).string()));
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 7);
    // Headers as numbers come back as plain decimal text; the corner is empty.
    EXPECT_EQ(grid.Cells(0, 0), "");
    for (int b = 1; b <= 4; ++b) {
        EXPECT_EQ(grid.Cells(b, 0), std::to_string(b));
        EXPECT_EQ(grid.Cells(0, b), std::to_string(b));
        for (int c = 1; c <= b; ++c) EXPECT_EQ(grid.Cells(c, b), "0") << c << "," << b;
    }
    std::string route;
    EXPECT_EQ(route::FindRoute(grid, 4, route), std::nullopt);
    EXPECT_EQ(route, "1->3->4");
}

INSTANTIATE_TEST_SUITE_P(Formats, Route4FixtureTest,
                         testing::Values("route4.xlsx", "route4.xls", "route4.ods"),
                         [](const auto& param) {
                             std::string name = param.param;
                             name[name.find('.')] = '_';
                             return name;
                         });

TEST_F(WorkbookFilesTest, TextCellsComeBackExactlyAsStored) {
    vcl::StringGridStore grid;
    ASSERT_TRUE(LoadGridFromWorkbook(grid, (FixturesFolder() / "text-cells.xlsx").string()));
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.Cells(2, 1), "05");
    EXPECT_EQ(grid.Cells(3, 1), "00");
    EXPECT_EQ(grid.Cells(3, 2), "7");
}

TEST_F(WorkbookFilesTest, OnlyTheFirstOfTwoSheetsIsRead) {
    vcl::StringGridStore grid;
    ASSERT_TRUE(LoadGridFromWorkbook(grid, (FixturesFolder() / "two-sheets.xlsx").string()));
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.Cells(2, 1), "4");
    EXPECT_EQ(grid.Cells(3, 1), "4");
    EXPECT_EQ(grid.Cells(3, 2), "1");
    std::string route;
    EXPECT_EQ(route::FindRoute(grid, 3, route), std::nullopt);
    EXPECT_EQ(route, "1->3");
}

TEST_F(WorkbookFilesTest, ASingleCellWorkbookLoads) {
    vcl::StringGridStore grid;
    ASSERT_TRUE(LoadGridFromWorkbook(grid, (FixturesFolder() / "single-cell.xlsx").string()));
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cells(0, 0), "7");
}

TEST_F(WorkbookFilesTest, EncryptedWorkbookFailsWithAClearMessageAndTheTableKept) {
    vcl::StringGridStore grid;
    FillFourBaseTable(grid);
    const auto before = CellsOf(grid, 5, 5);
    const std::string file = (FixturesFolder() / "encrypted.ods").string();
    try {
        LoadGridFromWorkbook(grid, file);
        ADD_FAILURE() << "the encrypted workbook loaded";
    } catch (const std::exception& failure) {
        EXPECT_NE(std::string(failure.what()).find("«" + file + "»: книга защищена паролем"),
                  std::string::npos)
            << failure.what();
    }
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(CellsOf(grid, 5, 5), before);
}

TEST_F(WorkbookFilesTest, AnotherReaderSeesTheSheetNameAndNumbersAsNumbers) {
    const std::string python = PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";

    TemporaryFolder folder;
    vcl::StringGridStore grid;
    FillFourBaseTable(grid);
    grid.SetCells(4, 4, "abc");
    ASSERT_TRUE(SaveGridToWorkbook(grid, (folder.Path() / "MyExcelFile.xls").string()));
    // The reader goes by the extension; it gets a copy under the name of what the file is.
    std::filesystem::copy_file(folder.Path() / "MyExcelFile.xls", folder.Path() / "copy.xlsx");

    const std::string script =
        "import openpyxl, sys\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "print('|'.join(book.sheetnames))\n"
        "for row in book.worksheets[0].iter_rows(values_only=True):\n"
        "    print(' '.join(type(v).__name__ + ':' + str(v) for v in row))\n";
    const std::string output = CommandOutput(python + " -c \"" + script + "\" " +
                                             (folder.Path() / "copy.xlsx").string() + " 2>&1");

    std::string expected = "My Sheet Name\n";
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            const std::string text(grid.Cells(c, r));
            const bool number = !text.empty() &&
                                text.find_first_not_of("0123456789") == std::string::npos &&
                                (text == "0" || text[0] != '0');
            expected += (c > 0 ? " " : "");
            expected += text.empty() ? "NoneType:None" : (number ? "int:" : "str:") + text;
        }
        expected += "\n";
    }
    EXPECT_EQ(output, expected);
}

// The table as the program saves it for five bases, read by Gnumeric: its converter's CSV holds
// every cell of the table in its place, the lengths as numbers (the leading zero's text as typed).
TEST_F(WorkbookFilesTest, GnumericReadsTheSavedTableAsTheTable) {
    TemporaryFolder folder;
    vcl::StringGridStore grid;
    table::SetUpTable(grid, 5);
    for (int r = 1; r <= 5; ++r) {
        for (int c = 1; c <= 5; ++c) {
            if (r != c) grid.SetCells(c, r, std::to_string(r * 10 + c));
        }
    }
    grid.SetCells(3, 1, "05");
    grid.SetCells(5, 4, "12345678901234");
    const auto file = folder.Path() / "MyExcelFile.xls";
    ASSERT_TRUE(SaveGridToWorkbook(grid, file.string()));

    const auto gnumeric = testing_support::GnumericCsvOf(file);
    if (!gnumeric.converter) GTEST_SKIP() << "gnumeric (ssconvert) is not installed";
    EXPECT_EQ(gnumeric.messages, "");
    // The top-left cell is empty, as the set-up leaves it: the line starts with a comma.
    std::string expected;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) {
            if (c > 0) expected += ",";
            expected += grid.Cells(c, r);
        }
        expected += "\n";
    }
    EXPECT_EQ(gnumeric.csv, expected);
}

// A loaded number, boolean and long whole number are saved back as a number, a boolean and a
// number, as an office application stores the strings written into its cells; another reader
// sees those kinds, and the program reads back the same texts. Texts stay texts.
TEST_F(WorkbookFilesTest, ARoundTripKeepsTheKindsOfTheValues) {
    const std::string python = PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";

    TemporaryFolder folder;
    const auto foreign = folder.Path() / "foreign.xlsx";
    std::ofstream(foreign, std::ios::binary) << big_text_workbooks::Xlsx(
        "<c r=\"A1\"><v>2.5</v></c><c r=\"B1\" t=\"b\"><v>1</v></c>"
        "<c r=\"C1\"><v>12345678901234567</v></c><c r=\"D1\" t=\"b\"><v>0</v></c>"
        "<c r=\"E1\"><v>1.5E-7</v></c>" +
        big_text_workbooks::InlineText("True") + big_text_workbooks::InlineText("2.50") +
        big_text_workbooks::InlineText("05"));
    vcl::StringGridStore grid;
    ASSERT_TRUE(LoadGridFromWorkbook(grid, foreign.string()));
    const std::vector<std::vector<std::string>> shown = {
        {"2.5", "True", "12345678901234568", "False", "1.5E-07", "True", "2.50", "05"}};
    ASSERT_EQ(CellsOf(grid, 8, 1), shown);

    const auto saved = folder.Path() / "MyExcelFile.xls";
    ASSERT_TRUE(SaveGridToWorkbook(grid, saved.string()));
    const std::string output =
        FirstRowByOpenpyxl(python, saved, "type(v).__name__ + ':' + repr(v)");
    // A text cell that merely reads "True" comes back a boolean, as in an office application.
    EXPECT_EQ(output,
              "float:2.5 bool:True int:12345678901234568 bool:False float:1.5e-07 bool:True "
              "str:'2.50' str:'05'\n");

    vcl::StringGridStore again;
    ASSERT_TRUE(LoadGridFromWorkbook(again, saved.string()));
    EXPECT_EQ(CellsOf(again, 8, 1), shown);
}

struct LoadedNumber {
    const char* written;  // the value as the file holds it
    const char* shown;    // the table's text of it
    double saved;         // the number saved for that text: the text's own value
};

// Numbers as the table shows them, in every form it has: whole, negative, fractions of 15
// digits, and fractions from 1e15 up to 2^52, whose 15 digits read as another number.
const LoadedNumber kLoadedNumbers[] = {
    {"1234567890123456.5", "1.23456789012346E+15", 1234567890123460.0},
    {"-1234567890123456.5", "-1.23456789012346E+15", -1234567890123460.0},
    {"4503599627370495.5", "4.5035996273705E+15", 4503599627370500.0},
    {"999999999999999.5", "1E+15", 1e15},
    {"1000000000000010.25", "1.00000000000001E+15", 1000000000000010.0},
    {"-12", "-12", -12},
    {"-0.125", "-0.125", -0.125},
    {"123456789.123456789", "123456789.123457", 123456789.123457},
    {"1.5E-7", "1.5E-07", 1.5e-07},
    {"4503599627370496", "4503599627370496", 4503599627370496.0},
};

// A loaded number saves back as a number, whatever form the table shows it in: another reader
// sees numbers, and the program reads back the text of the number saved.
TEST_F(WorkbookFilesTest, LoadedNumbersOfEveryShownFormSaveBackAsNumbers) {
    const std::string python = PythonWith("openpyxl");
    if (python.empty()) GTEST_SKIP() << "python3-openpyxl is not installed";

    TemporaryFolder folder;
    const auto foreign = folder.Path() / "foreign.xlsx";
    std::string cells;
    for (const LoadedNumber& number : kLoadedNumbers) {
        cells += std::string("<c><v>") + number.written + "</v></c>";
    }
    std::ofstream(foreign, std::ios::binary) << big_text_workbooks::Xlsx(cells);
    vcl::StringGridStore grid;
    ASSERT_TRUE(LoadGridFromWorkbook(grid, foreign.string()));
    const int count = static_cast<int>(std::size(kLoadedNumbers));
    std::vector<std::string> shown;
    std::string expected;
    std::vector<std::string> shownAgain;
    for (const LoadedNumber& number : kLoadedNumbers) {
        shown.emplace_back(number.shown);
        std::array<char, 64> printed{};
        std::snprintf(printed.data(), printed.size(), "%.17g", number.saved);
        expected += std::string(expected.empty() ? "" : " ") + printed.data();
        shownAgain.push_back(base::NumberText(number.saved));
    }
    ASSERT_EQ(CellsOf(grid, count, 1), std::vector<std::vector<std::string>>{shown});

    const auto saved = folder.Path() / "MyExcelFile.xls";
    ASSERT_TRUE(SaveGridToWorkbook(grid, saved.string()));
    EXPECT_EQ(
        FirstRowByOpenpyxl(python, saved, "'%.17g' % v if type(v) in (int, float) else repr(v)"),
        expected + "\n");

    vcl::StringGridStore again;
    ASSERT_TRUE(LoadGridFromWorkbook(again, saved.string()));
    EXPECT_EQ(CellsOf(again, count, 1), std::vector<std::vector<std::string>>{shownAgain});
}

}  // namespace
