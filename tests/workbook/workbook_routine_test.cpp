/*
 * Drives saving and loading of a table against a recording application that logs each automation
 * call as a line of text and can be told to fail one call by its index. A test sets what the
 * application reports (used rows, used columns, values), runs a routine on a grid, then compares
 * the log, the thrown error and a snapshot of the grid. The failure tests first obtain the full
 * list of calls, then rerun the routine once per entry. The fixture starts automation before a
 * test and drops the application before shutting automation down. Table-driven tests at the end
 * check file names and messages without an application.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/automation/com.h"
#include "platform/vcl/string_grid_store.h"
#include "platform/vcl/vcl_exception.h"
#include "support/case_names.h"
#include "support/gtest_printers.h"
#include "support/recording_application.h"
#include "table/table_setup.h"
#include "workbook/load_grid_from_workbook.h"
#include "workbook/save_grid_to_workbook.h"

namespace {

using automation::EOleException;
using automation::Variant;
using workbook_test::ArrayOf;
using workbook_test::kFailureText;
using workbook_test::RecordingApplication;

// Every size, the fixed part, the current cell and every text of the table's first cells, to
// see whether a routine touched it.
struct TableState {
    int cols = 0;
    int rows = 0;
    int fixedCols = 0;
    int fixedRows = 0;
    int col = 0;
    int row = 0;
    // Column by column, 64 texts whatever the table's size: a cell (c, r) stands at c * 8 + r.
    std::vector<std::string> cells;

    // Copies the texts into strings of its own, so a snapshot taken before a routine keeps the old
    // contents while the grid changes. Reading a fixed 8 x 8 block also catches texts stored
    // outside a smaller table, which a walk bounded by the sizes would miss.
    explicit TableState(const vcl::StringGridStore& grid)
        : cols(grid.ColCount()),
          rows(grid.RowCount()),
          fixedCols(grid.FixedCols()),
          fixedRows(grid.FixedRows()),
          col(grid.Col()),
          row(grid.Row()) {
        for (int c = 0; c < 8; ++c) {
            for (int r = 0; r < 8; ++r) cells.emplace_back(grid.Cells(c, r));
        }
    }
    // Compares the members in turn, so a field added here joins the "as it was" checks without
    // further work; PrintTo must be extended by hand for the field to show in a failure.
    friend bool operator==(const TableState&, const TableState&) = default;
};

// Found by gtest through argument-dependent lookup, so it has to stay in the namespace of
// TableState; it turns a failed comparison into readable sizes and texts.
void PrintTo(const TableState& t, std::ostream* out) {
    *out << t.cols << " x " << t.rows << ", fixed " << t.fixedCols << " x " << t.fixedRows
         << ", current " << t.col << ", " << t.row << ", cells";
    for (const std::string& cell : t.cells) *out << " \"" << cell << '"';
}

// A 5 x 5 table as the set-up leaves it for four bases, with the lengths typed in.
void FillFourBaseTable(vcl::StringGridStore& grid) {
    table::SetUpTable(grid, 4);
    // Only cells above the diagonal get a length, made of row and column: row 1, column 2 holds
    // "12" and row 3, column 4 holds "34". Each text is different, so a swapped row and column
    // shows up in the log. For r = 4 the inner loop has nothing to do.
    for (int r = 1; r <= 4; ++r) {
        for (int c = r + 1; c <= 4; ++c) grid.SetCells(c, r, std::to_string(r * 10 + c));
    }
}

// Gives a text the form the log uses for a string argument passed by value; the log marks one
// passed by reference with a leading "&".
std::string Quoted(std::string_view text) { return "String \"" + std::string(text) + "\""; }

class WorkbookRoutineTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(automation::CoInitialize(), automation::S_OK); }
    // The application goes first, while automation is still initialized. A test may already have
    // reset it; resetting an empty optional does nothing.
    void TearDown() override {
        application.reset();
        automation::CoUninitialize();
    }

    // Dereferences the optional, so it must not be called once a test has reset the application.
    workbook_test::Recording& Log() { return application->Log(); }

    // Runs a routine again from a clean log, with the call at failAt failing.
    void Restart(std::optional<std::size_t> failAt) {
        // Clears only the calls and the failing index. The used rows, used columns and values set
        // earlier stay, which lets a loop repeat the same load with a different failing call. An
        // empty failAt makes no call fail.
        Log().calls.clear();
        Log().failAt = failAt;
    }

    // Built in place with the fixture, so an application exists before SetUp runs; optional, so
    // that a test can take it away and see what the routines do without one.
    std::optional<RecordingApplication> application{std::in_place};
    vcl::StringGridStore grid;
};

// ---- Saving ----

const std::string kSaveName = "c:\\MyExcelFile.xls";

// Builds the log of a successful save: 6 calls to open and name the sheet, one per cell, 4 to save
// and quit. Cell (c, r) is therefore call 6 + c * rows + r. The path is written out here, so it
// must be changed together with kSaveName.
std::vector<std::string> ExpectedSaveCalls(const vcl::StringGridStore& grid) {
    std::vector<std::string> calls = {
        "put App.Visible(Bool False)",      "get App.Workbooks()",
        "call Workbooks.Add(Int16 -4167)",  "get App.Workbooks(Int32 1)",
        "get Workbook.WorkSheets(Int32 1)", "put Sheet.Name(String \"My Sheet Name\")",
    };
    // The grid counts from 0 and takes the column first, the sheet counts from 1 and takes the row
    // first: grid cell (2, 1) is written as "Int32 2, Int32 3".
    for (int c = 0; c < grid.ColCount(); ++c) {
        for (int r = 0; r < grid.RowCount(); ++r) {
            calls.push_back("put Sheet.Cells(Int32 " + std::to_string(r + 1) + ", Int32 " +
                            std::to_string(c + 1) + ", " + Quoted(grid.Cells(c, r)) + ")");
        }
    }
    calls.insert(calls.end(), {"get App.Workbooks(Int32 1)",
                               "call Workbook.SaveAs(&String \"c:\\MyExcelFile.xls\")",
                               "put App.DisplayAlerts(Bool False)", "call App.Quit()"});
    return calls;
}

TEST_F(WorkbookRoutineTest, SaveWritesEveryCellColumnByColumnThenSavesAndQuits) {
    FillFourBaseTable(grid);
    const TableState before(grid);
    // Filled beforehand, so that the empty fields checked below prove that a successful save
    // clears what an earlier failure left.
    WorkbookSaveFailure failure{"stale", "stale"};

    EXPECT_TRUE(SaveGridToWorkbook(grid, kSaveName, &failure));

    EXPECT_EQ(Log().calls, ExpectedSaveCalls(grid));
    const auto& calls = Log().calls;
    // The expected list is built from the grid's own size, so this count pins the size itself: 5
    // columns of 5 rows.
    EXPECT_EQ(
        std::count_if(calls.begin(), calls.end(),
                      [](const std::string& call) { return call.starts_with("put Sheet.Cells("); }),
        25);
    // A1 gets the empty corner, A2 the first header, B2 the diagonal, B1 the next cell down
    // the first column only after the whole column A.
    EXPECT_EQ(calls[6], "put Sheet.Cells(Int32 1, Int32 1, String \"\")");
    EXPECT_EQ(calls[7], "put Sheet.Cells(Int32 2, Int32 1, String \"1\")");
    // With 5 rows the second column starts at call 6 + 5 = 11, the third at 6 + 10 = 16; call 17
    // is thus column 2, row 1, the length "12".
    EXPECT_EQ(calls[11], "put Sheet.Cells(Int32 1, Int32 2, String \"1\")");
    EXPECT_EQ(calls[12], "put Sheet.Cells(Int32 2, Int32 2, String \"0\")");
    EXPECT_EQ(calls[13], "put Sheet.Cells(Int32 3, Int32 2, String \"0\")");
    EXPECT_EQ(calls[16], "put Sheet.Cells(Int32 1, Int32 3, String \"2\")");
    EXPECT_EQ(calls[17], "put Sheet.Cells(Int32 2, Int32 3, String \"12\")");

    EXPECT_EQ(failure.file, "");
    EXPECT_EQ(failure.reason, "");
    EXPECT_EQ(application->Created(), 1);
    // Counted while the application still exists: a routine must have released its references by
    // the time it returns, not when the fixture is torn down.
    EXPECT_EQ(Log().liveObjects, 0) << "a reference to the application was not released";
    EXPECT_EQ(TableState(grid), before);
}

TEST_F(WorkbookRoutineTest, SaveWritesTheTableSizeNotMore) {
    grid.SetColCount(3);
    grid.SetRowCount(2);
    grid.SetCells(2, 1, "x");
    // The grid has columns 0 to 2, yet it keeps a text set at column 3. The save must go by the
    // sizes and leave that text out.
    grid.SetCells(3, 1, "beyond the size");

    EXPECT_TRUE(SaveGridToWorkbook(grid, kSaveName));

    EXPECT_EQ(Log().calls, ExpectedSaveCalls(grid));
    // The last cell written: 3 columns of 2 rows put column 2, row 1 at call 6 + 2 * 2 + 1 = 11.
    EXPECT_EQ(Log().calls[11], "put Sheet.Cells(Int32 2, Int32 3, String \"x\")");
}

TEST_F(WorkbookRoutineTest, SaveCleansUpAfterAFailureAtEveryCall) {
    FillFourBaseTable(grid);
    const TableState before(grid);
    const std::vector<std::string> full = ExpectedSaveCalls(grid);
    // Indexes counted from the end, so they hold for any table size. With 35 calls the lookup of
    // the workbook is 31, SaveAs 32, DisplayAlerts 33 and Quit 34.
    const std::size_t saveLookup = full.size() - 4;
    const std::size_t displayAlerts = full.size() - 2;
    const std::size_t quit = full.size() - 1;

    for (std::size_t failAt = 0; failAt < full.size(); ++failAt) {
        SCOPED_TRACE("failing call " + std::to_string(failAt) + ": " + full[failAt]);
        Restart(failAt);
        WorkbookSaveFailure failure;
        // Empty means that nothing was thrown, which keeps the two ways of failing apart: a false
        // result with a reason, or an exception with the reason left empty.
        std::optional<std::string> thrown;
        bool result = false;
        try {
            result = SaveGridToWorkbook(grid, kSaveName, &failure);
        } catch (const EOleException& e) {
            thrown = e.what();
        }

        const auto& calls = Log().calls;
        // The lookup before SaveAs counts as part of the save, so both calls end in false with a
        // reason instead of an exception. The file stays empty because the application gave no
        // path of its own.
        if (failAt == saveLookup || failAt == saveLookup + 1) {
            // A failed save is no failure of the routine: false, with the reason.
            EXPECT_FALSE(thrown);
            EXPECT_FALSE(result);
            EXPECT_EQ(failure.reason, kFailureText);
            EXPECT_EQ(failure.file, "");
            // The failing call is logged too: failAt calls before it, the call itself, then
            // DisplayAlerts and Quit make failAt + 3. A failure at 31 gives 34 calls, since SaveAs
            // is skipped.
            EXPECT_EQ(calls.size(), failAt + 3);
        } else {
            EXPECT_EQ(thrown, kFailureText);
            EXPECT_EQ(failure.reason, "");
        }
        // Up to this point the clean-up has not begun, so both of its calls must follow the
        // failure, in this order: alerts off first, then the quit.
        if (failAt < displayAlerts) {
            // Sizes are unsigned, so with fewer than two calls the index below would wrap round to
            // a huge number; the assertion stops the test before that.
            ASSERT_GE(calls.size(), 2u);
            EXPECT_EQ(calls[calls.size() - 2], "put App.DisplayAlerts(Bool False)");
            EXPECT_EQ(calls.back(), "call App.Quit()");
        }
        if (failAt < saveLookup) {
            EXPECT_EQ(calls.size(), failAt + 3);
        }
        // The quit is still tried when switching the alerts off fails.
        if (failAt == displayAlerts) {
            EXPECT_EQ(calls.back(), "call App.Quit()");
        }
        // A failing quit is the last call of the full list; the unchanged count shows that it is
        // not tried a second time.
        if (failAt == quit) {
            EXPECT_EQ(calls.size(), full.size());
        }
        EXPECT_EQ(Log().liveObjects, 0);
        EXPECT_EQ(TableState(grid), before);
    }
}

// ---- Loading ----

const std::string kLoadName = "C:\\MyExcelFile.xls";

TEST_F(WorkbookRoutineTest, LoadTalksToTheApplicationInTheDesignedOrder) {
    Log().usedRows = Variant(5);
    Log().usedCols = Variant(5);
    // An array of the right size with no values given is enough here: this test looks at the calls
    // and the sizes, not at the texts.
    Log().values = ArrayOf(5, 5, {});

    EXPECT_TRUE(LoadGridFromWorkbook(grid, kLoadName));

    const std::vector<std::string> expected = {
        "put App.Visible(Bool False)",
        "get App.Workbooks()",
        "call Workbooks.Open(&String \"C:\\MyExcelFile.xls\")",
        "get App.Workbooks(String \"MyExcelFile.xls\")",
        "get Workbook.WorkSheets(Int32 1)",
        "get Sheet.Cells()",
        "call Sheet.Cells.SpecialCells(Int32 11, &Error 0x80020004)",
        "call LastCell.Activate()",
        "get App.ActiveCell()",
        "get ActiveCell.Row()",
        "get App.ActiveCell()",
        "get ActiveCell.Column()",
        "get App.Cells()",
        "get App.Cells.Item(&Int32 5, &Int32 5)",
        "get App.Range(String \"A1\", Dispatch)",
        "get Range.Value()",
        "call App.Quit()",
    };
    EXPECT_EQ(Log().calls, expected);
    EXPECT_EQ(application->Created(), 1);
    EXPECT_EQ(Log().liveObjects, 0) << "a reference to the application was not released";
    EXPECT_EQ(grid.ColCount(), 5);
    // Two more rows than the sheet uses: 5 + 2.
    EXPECT_EQ(grid.RowCount(), 7);
}

TEST_F(WorkbookRoutineTest, LoadPutsEachValueAsTextAndLeavesTwoMoreRows) {
    // The three texts lie outside the 3 x 4 block the load writes. Rows 3 and 4 become the two
    // extra rows of the result, and column 6 stays beyond its 4 columns; none of the texts may be
    // cleared.
    grid.SetCells(0, 3, "stored below");
    grid.SetCells(1, 4, "stored lower");
    grid.SetCells(6, 0, "hidden beyond");
    Log().usedRows = Variant(3.0);  // some applications give the row back as a number
    Log().usedCols = Variant(4);
    // Listed row by row, so the fifth value is the first cell of the second row. The kinds are
    // mixed on purpose: an empty value gives "", a whole number loses its fraction, a boolean
    // gives "True", and the text " 05" keeps its space and zero.
    Log().values = ArrayOf(3, 4,
                           {Variant{}, Variant(1.0), Variant(2.0), Variant(3.0),      //
                            Variant(1.0), Variant("0"), Variant(12.5), Variant(-7),   //
                            Variant("abc"), Variant(true), Variant(std::int16_t{4}),  //
                            Variant(" 05")});

    ASSERT_TRUE(LoadGridFromWorkbook(grid, kLoadName));

    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 5);
    const std::vector<std::vector<std::string>> expected = {
        {"", "1", "2", "3"}, {"1", "0", "12.5", "-7"}, {"abc", "True", "4", " 05"}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(grid.Cells(c, r),
                      expected[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])
                << "cell " << c << ", " << r;
        }
    }
    EXPECT_EQ(grid.Cells(0, 3), "stored below");
    EXPECT_EQ(grid.Cells(1, 4), "stored lower");
    EXPECT_EQ(grid.Cells(6, 0), "hidden beyond");
}

// A number's text may run to hundreds of digits; a value met again shares the text made for it
// before, so that a sheet full of one such number costs its text once.
TEST_F(WorkbookRoutineTest, LoadSharesTheTextOfANumberMetAgain) {
    constexpr int kSide = 300;
    Log().usedRows = Variant(kSide);
    Log().usedCols = Variant(kSide);
    std::vector<Variant> values(kSide * kSide, Variant(1e308));
    // Indexes 1 and 2 are columns 1 and 2 of the first row. The negative number differs only in
    // sign, so sharing that ignored the sign would show in the wrong text.
    values[1] = Variant(-1e308);
    values[2] = Variant(1234567.0);  // short: kept in its cell
    Log().values = ArrayOf(kSide, kSide, values);
    // The counter is not tied to this grid, so the test compares the difference across the load
    // instead of the plain value.
    const std::size_t textsBefore = base::SharedText::BytesInUse();

    ASSERT_TRUE(LoadGridFromWorkbook(grid, kLoadName));

    const std::string_view first = grid.Cells(0, 0);
    EXPECT_EQ(first.size(), 309u);
    EXPECT_EQ(first, automation::NumberText(1e308));
    EXPECT_EQ(grid.Cells(1, 0), "-" + std::string(first));
    EXPECT_EQ(grid.Cells(2, 0), "1234567");
    for (int r = 0; r < kSide; ++r) {
        // Row 0 starts at column 3, past the reference cell and the two values set apart.
        // Comparing data() pointers, not contents, proves that the cells share one buffer: equal
        // copies would pass a comparison of texts.
        for (int c = r == 0 ? 3 : 0; c < kSide; ++c) {
            ASSERT_EQ(grid.Cells(c, r).data(), first.data()) << c << ", " << r;
        }
    }
    // Room for two long texts, one per sign, with up to 64 bytes of overhead each. Unshared,
    // 90,000 cells of about 309 bytes would take some 27 MB.
    EXPECT_LE(grid.HeldTextBytes(), 2 * (309 + 64));
    EXPECT_LE(base::SharedText::BytesInUse() - textsBefore, 2 * base::SharedText::Footprint(309));
}

// Texts made from numbers count against the load's budget as the file's texts do: a sheet of
// different long numbers is refused naming the file, and the table is as it was.
TEST_F(WorkbookRoutineTest, LoadRefusesMoreMadeTextThanTheBudgetWithTheTableAsItWas) {
    constexpr int kSide = 700;  // 490,000 different numbers of 301 digits: over 128 MiB
    Log().usedRows = Variant(kSide);
    Log().usedCols = Variant(kSide);
    std::vector<Variant> values;
    values.reserve(kSide * kSide);
    // The step of 1e285 is several times the gap between neighbouring doubles near 1e300 (about
    // 1.5e284), so each addition gives a different number and no text can be shared. 490,000 * 301
    // is about 147.5 million bytes, against a budget of 134,217,728.
    for (int i = 0; i < kSide * kSide; ++i) values.emplace_back(1e300 + i * 1e285);
    Log().values = ArrayOf(kSide, kSide, values);
    FillFourBaseTable(grid);
    const TableState before(grid);
    // Taken after the table is filled, so that its own texts are not mistaken for texts of the
    // refused load.
    const std::size_t textsBefore = base::SharedText::BytesInUse();

    try {
        LoadGridFromWorkbook(grid, kLoadName);
        ADD_FAILURE() << "loaded";
    } catch (const vcl::Exception& e) {
        EXPECT_STREQ(e.what(),
                     "Не удалось открыть книгу «C:\\MyExcelFile.xls»: тексты её ячеек не "
                     "умещаются в памяти: прочесть можно не более 128 МБ текста");
    }

    EXPECT_EQ(TableState(grid), before);
    // The refusal comes after the application was started, so it must still be told to quit.
    EXPECT_EQ(Log().calls.back(), "call App.Quit()");
    EXPECT_EQ(base::SharedText::BytesInUse(), textsBefore);  // the made texts are let go
}

TEST_F(WorkbookRoutineTest, LoadOfASingleCellSheetDropsTheFixedRowAndColumn) {
    Log().usedRows = Variant(1);
    Log().usedCols = Variant(1);
    Log().values = ArrayOf(1, 1, {Variant("only")});

    ASSERT_TRUE(LoadGridFromWorkbook(grid, kLoadName));

    EXPECT_EQ(grid.Cells(0, 0), "only");
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.RowCount(), 3);
    // The fixed row is gone although the table ends with three rows, which would have room for
    // one: a used size of 1 drops the fixed part, and the two rows added do not bring it back.
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.FixedRows(), 0);
}

class LoadNotAnArrayTest : public WorkbookRoutineTest,
                           public testing::WithParamInterface<Variant> {};

// A range that gives back no array fails on the first read; the application has been quit and
// the table is as it was: not even the new sizes of step 7 reach it.
TEST_P(LoadNotAnArrayTest, FailsOnTheFirstReadAndLeavesTheTableAsItWas) {
    FillFourBaseTable(grid);
    // The current cell is put in the last corner, outside the 2 columns the sheet reports, so that
    // applying the new size even briefly would move it and show in the snapshot.
    grid.MoveCurrent(4, 4, false);
    const TableState before(grid);
    Log().usedRows = Variant(1);  // would drop the fixed row for good
    Log().usedCols = Variant(2);
    Log().values = GetParam();

    try {
        LoadGridFromWorkbook(grid, kLoadName);
        ADD_FAILURE() << "loaded";
    } catch (const EOleException& e) {
        // The code tells a value of the wrong kind from a call that failed in the application,
        // which throws the same exception class.
        EXPECT_EQ(e.Code(), automation::DISP_E_TYPEMISMATCH);
    }

    EXPECT_EQ(TableState(grid), before);
    EXPECT_EQ(Log().calls.back(), "call App.Quit()");
    EXPECT_EQ(Log().liveObjects, 0);
}

INSTANTIATE_TEST_SUITE_P(Values, LoadNotAnArrayTest,
                         testing::Values(Variant{}, Variant("one value"), Variant(3.0)),
                         [](const auto& param) {
                             // gtest accepts only unique, non-empty names of letters, digits and
                             // underscores, so the value's text goes through a helper first.
                             return case_names::FromText(param.param.ToText());
                         });

struct LoopFailureCase {
    std::string name;
    int rows;
    int cols;
    // May be shorter than rows * cols, since the load is to stop at the last value given.
    std::vector<Variant> values;  // row by row; the last one fails to become text
};

void PrintTo(const LoopFailureCase& c, std::ostream* out) { *out << c.name; }

class LoadLoopFailureTest : public WorkbookRoutineTest,
                            public testing::WithParamInterface<LoopFailureCase> {};

// A value that cannot become text, however far into the sheet: the rows before it were read,
// yet the table keeps its sizes, fixed part, current cell and cells.
TEST_P(LoadLoopFailureTest, LeavesTheTableAsItWas) {
    // The sheet sizes differ from the table's 5 x 5 in each case, and the current cell is moved
    // off its place, so a load that wrote straight into the table would leave a trace.
    const LoopFailureCase& c = GetParam();
    FillFourBaseTable(grid);
    grid.MoveCurrent(3, 4, false);
    const TableState before(grid);
    Log().usedRows = Variant(c.rows);
    Log().usedCols = Variant(c.cols);
    Log().values = ArrayOf(c.rows, c.cols, c.values);

    EXPECT_THROW(LoadGridFromWorkbook(grid, kLoadName), EOleException);

    EXPECT_EQ(TableState(grid), before);
    EXPECT_EQ(Log().calls.back(), "call App.Quit()");
    EXPECT_EQ(Log().liveObjects, 0);
}

// Gives count values: the texts "v1" to "v(count - 1)", then the one that fails, at index count -
// 1. Filled(20, ...) in a sheet 9 columns wide fails at index 19 = 2 * 9 + 1, the second cell of
// the third row.
std::vector<Variant> Filled(int count, const Variant& last) {
    std::vector<Variant> values;
    for (int i = 1; i < count; ++i) values.emplace_back("v" + std::to_string(i));
    values.push_back(last);
    return values;
}

INSTANTIATE_TEST_SUITE_P(
    Values, LoadLoopFailureTest,
    testing::Values(
        LoopFailureCase{"FirstCellAnArray", 3, 3, {ArrayOf(1, 1, {})}},
        LoopFailureCase{"LastCellAnObject", 6, 6, Filled(36, Variant(automation::DispatchPtr{}))},
        LoopFailureCase{"OneRowSheetAfterItsFirstCells", 1, 5,
                        Filled(4, Variant(automation::ErrorValue{automation::E_FAIL}))},
        LoopFailureCase{"ThirdRowOfAWideSheet", 3, 9,
                        Filled(20, Variant(automation::ErrorValue{automation::E_FAIL}))}),
    case_names::ByText<&LoopFailureCase::name>());

struct OversizeCase {
    int rows;
    int cols;
};

void PrintTo(const OversizeCase& c, std::ostream* out) { *out << c.rows << " x " << c.cols; }

class LoadOversizeTest : public WorkbookRoutineTest,
                         public testing::WithParamInterface<OversizeCase> {};

TEST_P(LoadOversizeTest, IsRefusedBeforeTheTableIsTouched) {
    FillFourBaseTable(grid);
    const TableState before(grid);
    // No values are set: the sizes alone must be enough for the refusal.
    Log().usedRows = Variant(GetParam().rows);
    Log().usedCols = Variant(GetParam().cols);

    try {
        LoadGridFromWorkbook(grid, kLoadName);
        ADD_FAILURE() << "loaded";
    } catch (const vcl::Exception& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("«C:\\MyExcelFile.xls»"), std::string::npos) << message;
        // The message gives rows before columns, as the sheet reported them, so the user sees the
        // real size beside the limit.
        EXPECT_NE(message.find(std::to_string(GetParam().rows) + " строк × " +
                               std::to_string(GetParam().cols) + " столбцов"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("не более 2001 × 2001"), std::string::npos) << message;
    }

    EXPECT_EQ(TableState(grid), before);
    // The 12 calls that lead to the used size, then the quit: the range is never asked for. The
    // assertion also guards the fixed index below.
    ASSERT_EQ(Log().calls.size(), 13u);
    EXPECT_EQ(Log().calls[11], "get ActiveCell.Column()");
    EXPECT_EQ(Log().calls.back(), "call App.Quit()");
    EXPECT_EQ(Log().liveObjects, 0);
}

// One over the limit of 2001 in rows, in columns and in both, so a check that looked at one side
// only would be caught, and then a sheet far beyond it.
INSTANTIATE_TEST_SUITE_P(Sizes, LoadOversizeTest,
                         testing::Values(OversizeCase{2002, 5}, OversizeCase{5, 2002},
                                         OversizeCase{2002, 2002}, OversizeCase{1048576, 16384}),
                         [](const auto& param) {
                             return case_names::FromText(std::to_string(param.param.rows) + "x" +
                                                         std::to_string(param.param.cols));
                         });

TEST_F(WorkbookRoutineTest, LoadAcceptsTheLargestTable) {
    // No array comes back, so the load stops at the first read, past the size check.
    Log().usedRows = Variant(2001);
    Log().usedCols = Variant(2001);

    EXPECT_THROW(LoadGridFromWorkbook(grid, kLoadName), EOleException);

    // In a full load this call follows the size check, so reaching it shows that 2001 x 2001 was
    // let through; at() throws instead of reading past a log that is too short.
    EXPECT_EQ(Log().calls.at(13), "get App.Cells.Item(&Int32 2001, &Int32 2001)");
    // The grid was not set up here, so 4 x 4 is the size a new one starts with, kept because the
    // load failed.
    EXPECT_EQ(grid.ColCount(), 4);
    EXPECT_EQ(grid.RowCount(), 4);
}

TEST_F(WorkbookRoutineTest, LoadCleansUpAfterAFailureAtEveryCall) {
    Log().usedRows = Variant(3);
    Log().usedCols = Variant(4);
    Log().values = ArrayOf(3, 4, {Variant("a"), Variant("b")});
    // A first successful load supplies the list of calls to fail in turn, so the loop follows the
    // routine if its calls change.
    ASSERT_TRUE(LoadGridFromWorkbook(grid, kLoadName));
    const std::vector<std::string> full = Log().calls;
    ASSERT_EQ(full.back(), "call App.Quit()");

    for (std::size_t failAt = 0; failAt < full.size(); ++failAt) {
        SCOPED_TRACE("failing call " + std::to_string(failAt) + ": " + full[failAt]);
        // A new table for each round: the load above has changed the fixture's grid, and a trace
        // left by one round must not hide in the next.
        vcl::StringGridStore table;
        FillFourBaseTable(table);
        const TableState before(table);
        Restart(failAt);

        try {
            LoadGridFromWorkbook(table, kLoadName);
            ADD_FAILURE() << "loaded";
        } catch (const EOleException& e) {
            EXPECT_STREQ(e.what(), kFailureText);
        }

        const auto& calls = Log().calls;
        EXPECT_EQ(calls.back(), "call App.Quit()");
        // The failing call and one quit follow the failAt calls before it. Unlike a save, a load
        // switches no alerts off, hence 2 and not 3. The quit itself is left out, as nothing comes
        // after it.
        if (failAt + 1 < full.size()) {
            EXPECT_EQ(calls.size(), failAt + 2);
        }
        EXPECT_EQ(Log().liveObjects, 0);
        // Whichever call failed, the quit included, the table is as it was.
        EXPECT_EQ(TableState(table), before);
    }
}

// ---- Both ----

TEST_F(WorkbookRoutineTest, CreationFailsWhenNoApplicationIsRegistered) {
    // From here on Log() must not be used, as there is no application to ask; the checks rely on
    // the exception and the table alone.
    application.reset();
    FillFourBaseTable(grid);
    const TableState before(grid);

    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "load");
        try {
            if (saving) {
                SaveGridToWorkbook(grid, kSaveName);
            } else {
                LoadGridFromWorkbook(grid, kLoadName);
            }
            ADD_FAILURE() << "created";
        } catch (const EOleException& e) {
            EXPECT_EQ(e.Code(), automation::CO_E_CLASSSTRING);
            EXPECT_NE(std::string(e.what()).find("«Excel.Application»"), std::string::npos);
        }
        EXPECT_EQ(TableState(grid), before);
    }
}

// A file name as given and the name the workbook is expected to have among the open ones.
struct NameCase {
    const char* fileName;
    const char* workbookName;
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.fileName << '"'; }

class WorkbookNameTest : public testing::TestWithParam<NameCase> {};

// Which characters separate depends on the path. After a drive letter both slashes do; in a path
// starting with "/" a backslash belongs to the name, so "a\b.ods" stays whole, and so does
// "folder\book.xls" without a drive. A path ending in a separator gives an empty name.
TEST_P(WorkbookNameTest, IsTheNameAfterTheLastSeparator) {
    EXPECT_EQ(WorkbookNameOf(GetParam().fileName), GetParam().workbookName);
}

INSTANTIATE_TEST_SUITE_P(Names, WorkbookNameTest,
                         testing::Values(NameCase{"C:\\MyExcelFile.xls", "MyExcelFile.xls"},
                                         NameCase{"C:\\dir/sub\\book.xlsx", "book.xlsx"},
                                         NameCase{"/home/user/table.ods", "table.ods"},
                                         NameCase{"plain.xls", "plain.xls"},
                                         NameCase{"/home/user/a\\b.ods", "a\\b.ods"},
                                         NameCase{"folder\\book.xls", "folder\\book.xls"},
                                         NameCase{"C:\\folder\\", ""}),
                         case_names::ByText<&NameCase::fileName>());

// The failure carries the file as it is on this system, which may be empty, and the reason, which
// may be empty too; the message is the full text expected from them.
struct SaveMessageCase {
    const char* name;
    WorkbookSaveFailure failure;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const SaveMessageCase& c) { return out << c.name; }

class SaveFailureMessageTest : public testing::TestWithParam<SaveMessageCase> {};

// "Could not save" once, the program's file name, where it is here, then the reason.
TEST_P(SaveFailureMessageTest, SaysItOnceWithTheFileAndTheReason) {
    // The second path appears in brackets only if it is given and differs from the program's name,
    // and the colon only if there is a reason to follow it.
    EXPECT_EQ(SaveFailureMessage("c:\\MyExcelFile.xls", GetParam().failure), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SaveFailureMessageTest,
    testing::Values(
        SaveMessageCase{"FileElsewhereOnThisSystem",
                        {"/home/user/MyExcelFile.xls", "под этим именем уже есть папка"},
                        "Не удалось сохранить таблицу в файл «c:\\MyExcelFile.xls» (на этом "
                        "компьютере «/home/user/MyExcelFile.xls»): под этим именем уже есть папка"},
        SaveMessageCase{"NoFileGiven",
                        {"", "не задана домашняя папка"},
                        "Не удалось сохранить таблицу в файл «c:\\MyExcelFile.xls»: не задана "
                        "домашняя папка"},
        SaveMessageCase{"SameFile",
                        {"c:\\MyExcelFile.xls", "Сбой"},
                        "Не удалось сохранить таблицу в файл «c:\\MyExcelFile.xls»: Сбой"},
        SaveMessageCase{"NoReason",
                        {"/home/user/MyExcelFile.xls", ""},
                        "Не удалось сохранить таблицу в файл «c:\\MyExcelFile.xls» (на этом "
                        "компьютере «/home/user/MyExcelFile.xls»)"}),
    [](const testing::TestParamInfo<SaveMessageCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
