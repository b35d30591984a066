/*
 * Drives the spreadsheet application object by name, as the program's save and load routines do:
 * from the application to its workbooks, then to a sheet, a range and a cell. The fixture
 * registers the application class over a workbook source and creates an application from it for
 * each test. Several helpers go through the application and not through a given sheet, so they see
 * whichever sheet is active at that moment. A second fixture swaps in a source that sends the
 * first sheet through an encoded message, and its test compares the result with the file read
 * directly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/com.h"
#include "platform/spreadsheet/object_calls.h"
#include "platform/spreadsheet/reader_process/reader_side/in_process_workbook_source.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "support/fixtures.h"
#include "support/gtest_printers.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using automation::Argument;
using automation::CallMethod;
using automation::DispatchPtr;
using automation::EOleException;
using automation::GetProperty;
using automation::SetProperty;
using automation::Variant;
using automation::VarType;
using testing_support::FixturesFolder;
using testing_support::TemporaryFolder;

class ApplicationObjectTest : public testing::Test {
  protected:
    void SetUp() override {
        // Has to come before the registration and creation below, and is paired with
        // CoUninitialize in TearDown. As a fatal assertion in SetUp it keeps the test body from
        // running when it fails.
        ASSERT_TRUE(automation::Succeeded(automation::CoInitialize()));
        // The class must be registered before CreateOleObject asks for it by name.
        RegisterSpreadsheetApplication(std::make_shared<InProcessWorkbookSource>());
        app = automation::CreateOleObject("Excel.Application");
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the object goes first, while its class is still
        // registered and COM is still up.
        app.reset();
        automation::UnregisterClass(kProgId);
        automation::CoUninitialize();
    }

    // A new workbook's first sheet, reached as the save routine reaches it.
    DispatchPtr NewSheet() {
        // The sheet comes from workbook number 1, so it belongs to the workbook just added only if
        // the application had none before. A second call adds another workbook but still returns
        // the first one's sheet.
        CallMethod(GetProperty(app, "Workbooks").AsDispatch(), "Add",
                   {Variant(std::int16_t{-4167})});
        return GetProperty(GetProperty(app, "Workbooks", {Variant(1)}).AsDispatch(), "WorkSheets",
                           {Variant(1)})
            .AsDispatch();
    }

    DispatchPtr Open(const std::filesystem::path& file) {
        // The file name travels by reference, which needs a variable that lives through the call.
        Variant name(file.string());
        return CallMethod(GetProperty(app, "Workbooks").AsDispatch(), "Open",
                          {Argument::ByRef(name)})
            .AsDispatch();
    }

    // The last used cell, activated and read back as the load routine does.
    std::pair<int, int> LastCellOf(const DispatchPtr& sheet) {
        // A variable is needed even for an omitted argument, as the load routine passes it by
        // reference.
        Variant omitted = Variant::Omitted();
        CallMethod(CallMethod(GetProperty(sheet, "Cells").AsDispatch(), "SpecialCells",
                              {Variant(11), Argument::ByRef(omitted)})
                       .AsDispatch(),
                   "Activate");
        // Activate moves the active cell of the whole application, so the position is read from
        // app and not from the sheet. Calling this helper therefore changes what is active.
        const auto active = GetProperty(app, "ActiveCell").AsDispatch();
        return {GetProperty(active, "Row").AsInt32(), GetProperty(active, "Column").AsInt32()};
    }

    // App.Range["A1", App.Cells.Item[rows, cols]].Value
    Variant ValuesUpTo(int rows, int cols) {
        Variant r(rows);
        Variant c(cols);
        // Item gives the corner as a cell object, and Range below takes it as its second argument
        // next to the text "A1".
        const Variant corner = GetProperty(GetProperty(app, "Cells").AsDispatch(), "Item",
                                           {Argument::ByRef(r), Argument::ByRef(c)});
        // Both Cells and Range are asked of app, so the values come from the active sheet.
        return GetProperty(GetProperty(app, "Range", {Variant("A1"), corner}).AsDispatch(),
                           "Value");
    }

    DispatchPtr app;
};

std::string Text(const Variant& value) { return value.ToText(); }

TEST_F(ApplicationObjectTest, SaveSequenceWritesANamedSheetThatLoadsBack) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    // The mix is deliberate: "0" and "-7" turn into numbers, "05" must stay a text because of its
    // leading zero, and the cells at (1, 1) and (4, 2) are empty. The "-7" in the last corner
    // makes the used area end at row 4, column 3.
    const std::vector<std::vector<std::string>> table = {
        {"", "1", "2"}, {"1", "0", "05"}, {"2", "0", "0"}, {"abc", "", "-7"}};

    SetProperty(app, "Visible", Variant(false));
    const DispatchPtr sheet = NewSheet();
    SetProperty(sheet, "Name", Variant("My Sheet Name"));
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r) {
            // The table counts from 0 and the sheet from 1, hence the + 1 on both indexes.
            SetProperty(sheet, "Cells", {Variant(r + 1), Variant(c + 1)},
                        Variant(table[static_cast<size_t>(r)][static_cast<size_t>(c)]));
        }
    }
    Variant name(file.string());
    CallMethod(GetProperty(app, "Workbooks", {Variant(1)}).AsDispatch(), "SaveAs",
               {Argument::ByRef(name)});
    // Saving renames the workbook after its file, without the folder.
    EXPECT_EQ(Text(GetProperty(GetProperty(app, "Workbooks", {Variant(1)}).AsDispatch(), "Name")),
              "MyExcelFile.xls");
    SetProperty(app, "DisplayAlerts", Variant(false));
    CallMethod(app, "Quit");

    // A fresh application reads it back as the load routine asks.
    app = automation::CreateOleObject("Excel.Application");
    SetProperty(app, "Visible", Variant(false));
    Open(file);
    // The file was saved as MyExcelFile.xls, so this lookup also shows that workbook names match
    // without regard to case.
    const DispatchPtr loaded =
        GetProperty(GetProperty(app, "Workbooks", {Variant("myexcelfile.XLS")}).AsDispatch(),
                    "WorkSheets", {Variant(1)})
            .AsDispatch();
    EXPECT_EQ(Text(GetProperty(loaded, "Name")), "My Sheet Name");
    const auto [rows, cols] = LastCellOf(loaded);
    // Fatal, because the loops below index both the array and the table up to these numbers.
    ASSERT_EQ(rows, 4);
    ASSERT_EQ(cols, 3);
    const Variant values = ValuesUpTo(rows, cols);
    ASSERT_EQ(values.Type(), VarType::Array);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const Variant& got = values.AsArray().At(r, c);
            // The array counts from 1 and the table from 0, so the array's (4, 3) is compared with
            // table[3][2].
            const std::string& want = table[static_cast<size_t>(r - 1)][static_cast<size_t>(c - 1)];
            EXPECT_EQ(Text(got), want) << r << "," << c;
            // Integers come back as numbers, other texts as strings, nothing as empty.
            const VarType kind = want.empty()                    ? VarType::Empty
                                 : want == "05" || want == "abc" ? VarType::String
                                                                 : VarType::Double;
            EXPECT_EQ(got.Type(), kind) << r << "," << c;
        }
    }
    CallMethod(app, "Quit");
}

TEST_F(ApplicationObjectTest, ValuesComeBackByKind) {
    const DispatchPtr sheet = NewSheet();
    // Cells with a row and a column gives a cell object and not its value, even for a cell nothing
    // was written to.
    const auto cell = [&](int r, int c) {
        return GetProperty(sheet, "Cells", {Variant(r), Variant(c)}).AsDispatch();
    };
    SetProperty(cell(1, 1), "Value", Variant(true));
    SetProperty(cell(1, 2), "Value", Variant(2.5));
    SetProperty(cell(1, 3), "Value", Variant(std::int16_t{-4}));
    SetProperty(sheet, "Cells", {Variant(2), Variant(1)}, Variant("05"));
    SetProperty(sheet, "Cells", {Variant(2), Variant(2)}, Variant("x"));
    SetProperty(sheet, "Cells", {Variant(2), Variant(2)}, Variant(""));  // clears it again

    EXPECT_EQ(GetProperty(cell(1, 1), "Value"), Variant(true));
    EXPECT_EQ(GetProperty(cell(1, 2), "Value"), Variant(2.5));
    // A 16-bit integer was written, and the same number comes back as a double.
    EXPECT_EQ(GetProperty(cell(1, 3), "Value"), Variant(-4.0));
    EXPECT_EQ(GetProperty(cell(2, 1), "Value"), Variant("05"));
    EXPECT_EQ(GetProperty(cell(2, 2), "Value").Type(), VarType::Empty);
    // The item of a range counts from its own corner.
    const auto inner = GetProperty(GetProperty(sheet, "Range", {Variant("B2:C3")}).AsDispatch(),
                                   "Item", {Variant(0), Variant(0)})
                           .AsDispatch();
    // Item(1, 1) would be B2 itself, so Item(0, 0) lies one row up and one column left: 2 + 0 - 1
    // = 1 for both, which is A1. It may fall outside the range it was asked of.
    EXPECT_EQ(GetProperty(inner, "Row").AsInt32(), 1);
    EXPECT_EQ(GetProperty(inner, "Column").AsInt32(), 1);
    EXPECT_EQ(GetProperty(inner, "Value"), Variant(true));
}

TEST_F(ApplicationObjectTest, SingleCellRangeValueIsAnArrayButACellIsItsValue) {
    const DispatchPtr sheet = NewSheet();
    // Written as a text and read back below as the number 7.0, just as a typed entry would be.
    SetProperty(sheet, "Cells", {Variant(1), Variant(1)}, Variant("7"));
    EXPECT_EQ(LastCellOf(sheet), (std::pair{1, 1}));

    const Variant values = ValuesUpTo(1, 1);
    // A range given by two corners answers with an array even when both corners are A1, so the
    // load routine can index the result without a special case for one cell.
    ASSERT_EQ(values.Type(), VarType::Array);
    EXPECT_EQ(values.AsArray().Rows(), 1);
    EXPECT_EQ(values.AsArray().Cols(), 1);
    EXPECT_EQ(values.AsArray().At(1, 1), Variant(7.0));
    // The same cell reached through Cells gives the bare value, with no array around it.
    EXPECT_EQ(
        GetProperty(GetProperty(app, "Cells", {Variant(1), Variant(1)}).AsDispatch(), "Value"),
        Variant(7.0));
}

TEST_F(ApplicationObjectTest, RangeValuesKeepWhatTheyShowedWhenTheSheetChangesLater) {
    const DispatchPtr sheet = NewSheet();
    SetProperty(sheet, "Cells", {Variant(1), Variant(1)}, Variant("7"));
    SetProperty(sheet, "Cells", {Variant(1), Variant(2)}, Variant("текст"));
    // Both arrays are taken before the writes and first read after them. Values fetched only when
    // asked for would show the new contents here unless the array keeps the old ones. The third
    // column lies past the last written cell, so it must still read as empty.
    const Variant before = ValuesUpTo(1, 3);
    const Variant untouched = ValuesUpTo(1, 3);

    // Written through a cell, through a range, and through the sheet's own Cells.
    SetProperty(GetProperty(app, "Cells", {Variant(1), Variant(1)}).AsDispatch(), "Value",
                Variant(8.0));
    SetProperty(GetProperty(sheet, "Range", {Variant("B1")}).AsDispatch(), "Value", Variant("x"));
    SetProperty(sheet, "Cells", {Variant(1), Variant(3)}, Variant(true));

    for (const Variant* values : {&before, &untouched}) {
        EXPECT_EQ(values->AsArray().At(1, 1), Variant(7.0));
        EXPECT_EQ(values->AsArray().At(1, 2), Variant("текст"));
        EXPECT_TRUE(values->AsArray().At(1, 3).IsEmpty());
    }
    // A fresh read confirms that the three writes did reach the sheet, without which the checks
    // above would prove little.
    const Variant after = ValuesUpTo(1, 3);
    EXPECT_EQ(after.AsArray().At(1, 1), Variant(8.0));
    EXPECT_EQ(after.AsArray().At(1, 2), Variant("x"));
    EXPECT_EQ(after.AsArray().At(1, 3), Variant(true));
}

TEST_F(ApplicationObjectTest, LastCellOfAnEmptySheetIsA1AndGrowsWithWrites) {
    const DispatchPtr sheet = NewSheet();
    // An empty sheet gives the same answer as one with only A1 filled, so this position alone
    // cannot tell the two apart.
    EXPECT_EQ(LastCellOf(sheet), (std::pair{1, 1}));
    SetProperty(sheet, "Cells", {Variant(3), Variant(2)}, Variant("x"));
    SetProperty(sheet, "Cells", {Variant(1), Variant(4)}, Variant("1"));
    // The last cell is the corner of the used area and need not hold anything: row 3 comes from B3
    // and column 4 from D1, while D3 is empty.
    EXPECT_EQ(LastCellOf(sheet), (std::pair{3, 4}));
    SetProperty(sheet, "Cells", {Variant(3), Variant(2)}, Variant(""));
    // Writing an empty text clears B3. Only D1 is left, so the last row falls back from 3 to 1.
    EXPECT_EQ(LastCellOf(sheet), (std::pair{1, 4}));
}

TEST_F(ApplicationObjectTest, NamesMatchWithoutRegardToCase) {
    // Odd spellings are tried on each kind of object along the way, from the application down to
    // the cell, because a name is matched by the object it is asked of.
    SetProperty(app, "VISIBLE", Variant(true));
    EXPECT_EQ(GetProperty(app, "visible"), Variant(true));
    CallMethod(GetProperty(app, "wOrKbOoKs").AsDispatch(), "add", {Variant(std::int16_t{-4167})});
    const auto sheet = GetProperty(GetProperty(app, "WORKBOOKS", {Variant(1)}).AsDispatch(),
                                   "worksheets", {Variant(1)})
                           .AsDispatch();
    SetProperty(sheet, "cElLs", {Variant(1), Variant(1)}, Variant("5"));
    EXPECT_EQ(
        GetProperty(GetProperty(sheet, "CELLS", {Variant(1), Variant(1)}).AsDispatch(), "VALUE"),
        Variant(5.0));
}

TEST_F(ApplicationObjectTest, UnknownNamesFailAsTheRealApplicationWould) {
    // Adds the workbook that the objects in the table below are taken from.
    const DispatchPtr sheet = NewSheet();
    const DispatchPtr book = GetProperty(app, "Workbooks", {Variant(1)}).AsDispatch();
    // One or more wrong names for each kind of object: application, workbook list, workbook, sheet
    // list, sheet and cell. Most are near misses of a plausible name.
    const struct {
        DispatchPtr object;
        std::string name;
    } cases[] = {
        {app, "Visibl"},
        {app, "ActiveWorkbookX"},
        {GetProperty(app, "Workbooks").AsDispatch(), "Save"},
        {book, "Close2"},
        {GetProperty(book, "WorkSheets").AsDispatch(), "Add2"},
        {sheet, "UsedRangeX"},
        {GetProperty(sheet, "Cells", {Variant(1), Variant(1)}).AsDispatch(), "Formula"},
    };
    for (const auto& c : cases) {
        try {
            GetProperty(c.object, c.name);
            ADD_FAILURE() << c.name << " answered";
        } catch (const EOleException& failure) {
            EXPECT_EQ(failure.Code(), automation::DISP_E_UNKNOWNNAME) << c.name;
            // The message has to quote the name just as it was asked for, so a user can see which
            // member was missing.
            EXPECT_NE(std::string(failure.what()).find("«" + c.name + "»"), std::string::npos)
                << failure.what();
        }
    }
}

TEST_F(ApplicationObjectTest, WorkbooksByNumberAndByNameAndOnlyItsOwn) {
    // Called for the workbooks they add, two in all; the returned sheets are not used.
    NewSheet();
    NewSheet();
    const auto books = GetProperty(app, "Workbooks").AsDispatch();
    EXPECT_EQ(GetProperty(books, "Count").AsInt32(), 2);
    // Item(2) and the default name "Книга2" must lead to the same workbook, so default names carry
    // the workbook's number.
    EXPECT_EQ(
        Text(GetProperty(GetProperty(books, "Item", {Variant(2)}).AsDispatch(), "Name")),
        Text(GetProperty(GetProperty(app, "Workbooks", {Variant("Книга2")}).AsDispatch(), "Name")));
    try {
        // One past the two existing workbooks: a number out of range is a bad index and not an
        // empty result.
        GetProperty(app, "Workbooks", {Variant(3)});
        ADD_FAILURE() << "a third workbook was found";
    } catch (const EOleException& failure) {
        EXPECT_EQ(failure.Code(), automation::DISP_E_BADINDEX);
    }
    // Another creation is another application with no workbooks of its own.
    const auto other = automation::CreateOleObject("Excel.Application");
    EXPECT_EQ(GetProperty(GetProperty(other, "Workbooks").AsDispatch(), "Count").AsInt32(), 0);
    // The list object was taken before Quit and still answers afterwards, now with no workbooks.
    CallMethod(app, "Quit");
    EXPECT_EQ(GetProperty(books, "Count").AsInt32(), 0);
}

TEST_F(ApplicationObjectTest, SheetNamesFollowTheWorkbookRules) {
    const DispatchPtr sheet = NewSheet();
    for (const std::string& bad :
         std::vector<std::string>{"", "a/b", "[x]", "what?", std::string(32, 'n'), "'quoted'"}) {
        // Covers an empty name, forbidden characters, a name in quotes, and 32 characters, one
        // more than the limit; 31 are accepted just below.
        EXPECT_THROW(SetProperty(sheet, "Name", Variant(bad)), EOleException) << bad;
    }
    SetProperty(sheet, "Name", Variant(std::string(31, 'n')));
    SetProperty(sheet, "Name", Variant("My Sheet Name"));
    EXPECT_EQ(Text(GetProperty(sheet, "Name")), "My Sheet Name");
}

TEST_F(ApplicationObjectTest, FailedSaveAndOpenReportTheFile) {
    NewSheet();
    Variant name("D:\\MyExcelFile.xls");
    const auto book = GetProperty(app, "Workbooks", {Variant(1)}).AsDispatch();
    // The path is in a variable because SaveAs gets it by reference, as it does from the save
    // routine.
    EXPECT_THROW(CallMethod(book, "SaveAs", {Argument::ByRef(name)}), EOleException);
    TemporaryFolder folder;
    try {
        Open(folder.Path() / "missing.xls");
        ADD_FAILURE() << "a missing file opened";
    } catch (const EOleException& failure) {
        // The message must name the file that could not be opened, as the user has nothing else to
        // go by.
        EXPECT_NE(std::string(failure.what()).find("missing.xls"), std::string::npos);
    }
    // Only the workbook from NewSheet is left: the failed save did not drop it, and the failed
    // open left no half-made one behind.
    EXPECT_EQ(GetProperty(GetProperty(app, "Workbooks").AsDispatch(), "Count").AsInt32(), 1);
}

TEST_F(ApplicationObjectTest, OpenedWorkbookIsActiveAtItsFirstSheet) {
    Open(FixturesFolder() / "two-sheets.xlsx");
    const auto book = GetProperty(app, "Workbooks", {Variant("two-sheets.xlsx")}).AsDispatch();
    EXPECT_EQ(Text(GetProperty(GetProperty(book, "WorkSheets", {Variant(1)}).AsDispatch(), "Name")),
              "Bases");
    EXPECT_EQ(Text(GetProperty(GetProperty(book, "WorkSheets", {Variant(2)}).AsDispatch(), "Name")),
              "Notes");
    // Cells is asked of the application without naming a workbook or sheet, so the right answer
    // depends on the opened file being active.
    EXPECT_EQ(Text(GetProperty(GetProperty(app, "Cells", {Variant(1), Variant(2)}).AsDispatch(),
                               "Value")),
              "1");
}

TEST_F(ApplicationObjectTest, CellsCalledByItsNumberWriteAsByName) {
    const DispatchPtr sheet = NewSheet();
    // The number is resolved once and used for several writes, which spares a lookup by name for
    // each cell.
    const automation::DispId cells = automation::GetIdOfName(sheet, "CELLS");
    SetProperty(sheet, cells, {Variant(2), Variant(3)}, Variant("05"));
    SetProperty(sheet, cells, {Variant(3), Variant(3)}, Variant("17"));
    SetProperty(sheet, "Cells", {Variant(4), Variant(3)}, Variant("17"));
    EXPECT_EQ(
        GetProperty(GetProperty(sheet, "Cells", {Variant(2), Variant(3)}).AsDispatch(), "Value"),
        Variant("05"));
    // The same text "17" is written by number and by name, and the two results are compared with
    // each other, so both ways must convert it alike.
    EXPECT_EQ(
        GetProperty(GetProperty(sheet, "Cells", {Variant(3), Variant(3)}).AsDispatch(), "Value"),
        GetProperty(GetProperty(sheet, "Cells", {Variant(4), Variant(3)}).AsDispatch(), "Value"));
    try {
        // Rows count from 1 here too: a call by number must check its indexes as a call by name
        // does.
        SetProperty(sheet, cells, {Variant(0), Variant(1)}, Variant("x"));
        ADD_FAILURE() << "row 0 was written";
    } catch (const EOleException& e) {
        EXPECT_EQ(e.Code(), automation::DISP_E_BADINDEX);
    }
    // Other members keep their names behind a number.
    SetProperty(sheet, automation::GetIdOfName(sheet, "name"), {}, Variant("My Sheet Name"));
    EXPECT_EQ(GetProperty(sheet, "Name"), Variant("My Sheet Name"));
}

}  // namespace
}  // namespace spreadsheet

namespace spreadsheet {
namespace {

// Workbooks as the program gets them from the reader process: the first sheet through its
// message.
class MessageSource final : public WorkbookFileSource {
  public:
    std::shared_ptr<Workbook> Read(const std::filesystem::path& file) override {
        // The whole file is read first, but only the sheet at index 0 goes into the message, so a
        // workbook from this source carries the first sheet alone.
        const auto book = InProcessWorkbookSource().Read(file);
        SheetMessage message = DecodeSheetMessage(EncodeSheetMessage(*book->SheetAt(0)));
        // The message is made from a sheet, not from a file, so the path is set on the decoded
        // workbook afterwards.
        message.book->SetFile(file);
        return message.book;
    }
};

class DecodedSheetValuesTest : public ApplicationObjectTest {
  protected:
    void SetUp() override {
        // The base step has to run first, as it starts COM. It also creates an application over
        // the in-process source, so the class is registered again and app created anew to read
        // through the message. The inherited TearDown serves both.
        ApplicationObjectTest::SetUp();
        RegisterSpreadsheetApplication(std::make_shared<MessageSource>());
        app = automation::CreateOleObject("Excel.Application");
    }
};

// A range's values over a sheet that came through the reader's message read as those of the same
// file loaded cell by cell, whatever order they are read in; a write to the sheet after they were
// taken leaves them what they were.
TEST_F(DecodedSheetValuesTest, ReadAsTheCellsOfTheFileInAnyOrderAndKeepThemAfterAWrite) {
    // The second file is opened while the first is still open, so the sheet is taken from what
    // Open returns and not from workbook number 1.
    for (const char* name : {"values.xlsx", "route4.xlsx"}) {
        SCOPED_TRACE(name);
        const auto file = FixturesFolder() / name;
        // Read apart from the application, so the write near the end of the loop does not reach
        // this copy and it can still serve as the reference.
        const auto expectedBook = InProcessWorkbookSource().Read(file);
        const Sheet& expected = *expectedBook->SheetAt(0);
        const DispatchPtr sheet = GetProperty(Open(file), "WorkSheets", {Variant(1)}).AsDispatch();
        const auto [rows, cols] = LastCellOf(sheet);
        // Fatal, since the loops below run to these bounds and compare cell by cell.
        ASSERT_EQ(rows, expected.LastCell().row);
        ASSERT_EQ(cols, expected.LastCell().column);
        const auto want = [&](int r, int c) { return ToVariant(expected.Get(r, c)); };

        // The arrays are taken before any value is read, so each goes through its own order of
        // reading from a fresh start.
        const Variant inOrder = ValuesUpTo(rows, cols);
        const Variant backwards = ValuesUpTo(rows, cols);
        const Variant inner =
            GetProperty(GetProperty(sheet, "Range", {Variant("B2:C3")}).AsDispatch(), "Value");
        // The first half in order, then a cell written: the rest still shows what was read.
        const int half = (rows + 1) / 2;
        // With 5 rows half is (5 + 1) / 2 = 3, so rows 1 to 3 are read now and rows 4 and 5 after
        // the write. A sheet of one row would leave nothing for the second part.
        for (int r = 1; r <= half; ++r) {
            for (int c = 1; c <= cols; ++c) EXPECT_EQ(inOrder.AsArray().At(r, c), want(r, c));
        }
        // Last cell first, so a value has to be found without those before it having been read
        // from this array.
        for (int r = rows; r >= 1; --r) {
            for (int c = cols; c >= 1; --c) EXPECT_EQ(backwards.AsArray().At(r, c), want(r, c));
        }
        for (int r = 1; r <= 2; ++r) {
            // The range starts at B2, so its (1, 1) is the sheet's (2, 2), hence the + 1 on both
            // indexes.
            for (int c = 1; c <= 2; ++c) EXPECT_EQ(inner.AsArray().At(r, c), want(r + 1, c + 1));
        }
        // The last cell is in the half of inOrder not read yet, so an array that looked at the
        // live sheet would now give "новое" there instead of the file's value.
        SetProperty(sheet, "Cells", {Variant(rows), Variant(cols)}, Variant("новое"));
        for (int r = half + 1; r <= rows; ++r) {
            for (int c = 1; c <= cols; ++c) EXPECT_EQ(inOrder.AsArray().At(r, c), want(r, c));
        }
        // Values taken after the write do show it, so the older array kept its contents and the
        // write was not simply lost.
        EXPECT_EQ(ValuesUpTo(rows, cols).AsArray().At(rows, cols), Variant("новое"));
    }
}

}  // namespace
}  // namespace spreadsheet
