/*
 * Checks saving a workbook and reading it back, recognising a file's format, and the messages
 * given when a save or a read fails. In the round trips a book built in memory goes through
 * WriteWorkbookFile and ReadWorkbookFile, and ExpectSameCells compares the sheets cell by cell.
 * The failure suites run one call inside FailureOf and search the returned message for the path
 * and the reason. Each test that writes makes its own TemporaryFolder, so no files are shared
 * between tests; the fixtures are read in place or copied first.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"
#include "platform/spreadsheet/object_calls.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/gtest_printers.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using spreadsheet_test::FailureOf;
using testing_support::FileBytes;
using testing_support::FixturesFolder;
using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

// Covers numbers, texts and a boolean over two sheets and leaves gaps such as R1C1 unset, so a
// round trip has to preserve empty cells too. The first sheet ends at R4C4 and the second at R2C2.
Workbook SampleBook() {
    Workbook book("Книга1");
    Sheet& sheet = book.AddSheet("My Sheet Name");
    sheet.SetNumber(1, 2, 1);
    sheet.SetNumber(2, 1, -3);
    sheet.SetNumber(2, 3, 2.25);
    // Text that looks like a number: if saving or reading turned it into 5, the kind check in
    // ExpectSameCells would fail.
    sheet.SetText(3, 1, "05");
    sheet.SetText(3, 2, "Маршрут");
    sheet.SetBoolean(4, 4, true);
    Sheet& second = book.AddSheet("Второй");
    second.SetText(2, 2, "05");
    return book;
}

// Visits the whole rectangle from R1C1 to the last cell, so a value turning up in a gap is caught
// as well as a lost one. All four value fields are compared whatever the kind, which means the
// fields a kind does not use must agree too.
void ExpectSameCells(const Sheet& expected, const Sheet& actual) {
    EXPECT_EQ(actual.Name(), expected.Name());
    // The loops run over the expected extent, so without this check extra cells beyond it would go
    // unnoticed. The fatal assertion leaves this helper only; the calling test carries on with its
    // next line.
    ASSERT_EQ(actual.LastCell(), expected.LastCell()) << expected.Name();
    for (int r = 1; r <= expected.LastCell().row; ++r) {
        for (int c = 1; c <= expected.LastCell().column; ++c) {
            const CellValue want = expected.Get(r, c);
            const CellValue got = actual.Get(r, c);
            EXPECT_EQ(got.kind, want.kind) << "R" << r << "C" << c;
            // Exact comparison, with no tolerance. The sample numbers, such as 2.25 and -3, have
            // exact binary forms.
            EXPECT_EQ(got.number, want.number) << "R" << r << "C" << c;
            EXPECT_EQ(got.text, want.text) << "R" << r << "C" << c;
            EXPECT_EQ(got.boolean, want.boolean) << "R" << r << "C" << c;
        }
    }
}

TEST(WorkbookFileTest, SavedWorkbookReadsBackWithItsSheetsAndKinds) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    const Workbook book = SampleBook();
    WriteWorkbookFile(book, file);

    // The complete listing is compared, so a temporary file left by the save would fail here.
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"MyExcelFile.xls"});
    // The .xls name does not choose the format: the writer produces Office Open XML all the same.
    EXPECT_EQ(DetectWorkbookFormat(file), WorkbookFormat::OfficeOpenXml);
    const auto read = ReadWorkbookFile(file);
    // A book that was read is named after its file, not after the "Книга1" it was built with.
    EXPECT_EQ(read->Name(), "MyExcelFile.xls");
    // Fatal, because the lines below take sheets 0 and 1.
    ASSERT_EQ(read->SheetCount(), 2);
    ExpectSameCells(*book.SheetAt(0), *read->SheetAt(0));
    ExpectSameCells(*book.SheetAt(1), *read->SheetAt(1));
}

TEST(WorkbookFileTest, SavingAgainReplacesTheFile) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    WriteWorkbookFile(SampleBook(), file);
    // Differs from the first book in sheet count, sheet name and cells, so anything surviving from
    // the earlier save shows up: two sheets instead of one, or cells other than the 81 at R9C9.
    Workbook other("Книга2");
    other.AddSheet("Другой").SetNumber(9, 9, 81);
    WriteWorkbookFile(other, file);

    const auto read = ReadWorkbookFile(file);
    ASSERT_EQ(read->SheetCount(), 1);
    ExpectSameCells(*other.SheetAt(0), *read->SheetAt(0));
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"book.xlsx"});
}

// One way to make a save fail. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores; the reason is a fragment that has to appear somewhere in the
// message.
struct SaveFailureCase {
    std::string name;
    std::string target;  // inside the test folder
    std::string cellText;
    std::string reason;
};

class FailedSaveTest : public testing::TestWithParam<SaveFailureCase> {};

// The earlier file stays as it was and no temporary file is left behind.
TEST_P(FailedSaveTest, NamesFileAndReasonAndLeavesTheFolderAsItWas) {
    const SaveFailureCase& c = GetParam();
    TemporaryFolder folder;
    const std::string earlier = "the earlier workbook";
    WriteBytes(folder.Path() / "book.xlsx", earlier);
    // Made for each case, though only FolderInTheWay saves to this path.
    std::filesystem::create_directory(folder.Path() / "folder.xlsx");
    // Listed after the setup and before the save, so the later comparison shows just what the save
    // itself changed.
    const auto before = folder.Files();

    Workbook book("Книга1");
    book.AddSheet("Лист1").SetText(1, 1, c.cellText);
    const auto target = folder.Path() / c.target;
    const std::string message = FailureOf([&] { WriteWorkbookFile(book, target); });

    // The message must quote the target path as it was passed in, between the Russian quotation
    // marks.
    EXPECT_NE(message.find("Не удалось сохранить книгу «" + target.string() + "»"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(folder.Files(), before);
    // This matters most for TextTooLongForACell, whose target is this very file: the save fails
    // and the old bytes must still be there. In the other two cases the file is a bystander.
    EXPECT_EQ(FileBytes(folder.Path() / "book.xlsx"), earlier);
}

// The long text has 32768 characters, one more than the 32767 the message must mention.
// MissingFolder fails because nothing creates "nowhere", and the unchanged listing also shows that
// the save did not create it.
INSTANTIATE_TEST_SUITE_P(Failures, FailedSaveTest,
                         testing::Values(SaveFailureCase{"TextTooLongForACell", "book.xlsx",
                                                         std::string(32768, 'x'), "32767"},
                                         SaveFailureCase{"MissingFolder", "nowhere/book.xlsx", "1",
                                                         "папка не существует"},
                                         SaveFailureCase{"FolderInTheWay", "folder.xlsx", "1",
                                                         "уже есть папка"}),
                         [](const auto& param) { return param.param.name; });

struct FormatCase {
    std::string file;
    WorkbookFormat format;
};

// Real fixtures are copied under the extension of another format, and contents that are no
// workbook get workbook names. The expected format follows the bytes each time: route4.ods copied
// to ods-named.xlsx is still OpenDocument.
TEST(WorkbookFileTest, FormatComesFromTheContentNotTheName) {
    TemporaryFolder folder;
    WriteBytes(folder.Path() / "text.xls", "A1;B1\n1;2\n");
    WriteBytes(folder.Path() / "empty.xlsx", "");
    // Starts with the ZIP signature but has no archive behind it, so the signature alone must not
    // be enough to call it a workbook.
    WriteBytes(folder.Path() / "broken-zip.xlsx", std::string("PK\x03\x04", 4) + "not a zip");
    std::filesystem::copy_file(FixturesFolder() / "route4.ods", folder.Path() / "ods-named.xlsx");
    std::filesystem::copy_file(FixturesFolder() / "route4.xlsx", folder.Path() / "xlsx-named.xls");

    // The encrypted file is still recognised as OpenDocument; its password is reported on reading,
    // which FailedReadTest checks with the same fixture.
    const FormatCase cases[] = {
        {(FixturesFolder() / "route4.xlsx").string(), WorkbookFormat::OfficeOpenXml},
        {(FixturesFolder() / "route4.ods").string(), WorkbookFormat::OpenDocument},
        {(FixturesFolder() / "route4.xls").string(), WorkbookFormat::BinaryXls},
        {(FixturesFolder() / "encrypted.ods").string(), WorkbookFormat::OpenDocument},
        {(folder.Path() / "ods-named.xlsx").string(), WorkbookFormat::OpenDocument},
        {(folder.Path() / "xlsx-named.xls").string(), WorkbookFormat::OfficeOpenXml},
        {(folder.Path() / "text.xls").string(), WorkbookFormat::Unknown},
        {(folder.Path() / "empty.xlsx").string(), WorkbookFormat::Unknown},
        {(folder.Path() / "broken-zip.xlsx").string(), WorkbookFormat::Unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectWorkbookFormat(c.file), c.format) << c.file;
}

// Describes the input by its contents: a named fixture is used first, then the bytes, and with
// both empty no file is made at all.
struct ReadFailureCase {
    std::string name;
    std::string bytes;  // written to a file in the test folder; empty: take the fixture below
    std::string fixture;
    std::string reason;
};

class FailedReadTest : public testing::TestWithParam<ReadFailureCase> {};

TEST_P(FailedReadTest, NamesFileAndReason) {
    const ReadFailureCase& c = GetParam();
    TemporaryFolder folder;
    std::filesystem::path file = folder.Path() / "MyExcelFile.xls";
    // The Missing case takes neither branch, so the path points at nothing. With a fixture the
    // path changes as well, and the message is then expected to name the fixture's path.
    if (!c.fixture.empty())
        file = FixturesFolder() / c.fixture;
    else if (!c.bytes.empty())
        WriteBytes(file, c.bytes);

    const std::string message = FailureOf([&] { ReadWorkbookFile(file); });
    EXPECT_NE(message.find("Не удалось открыть книгу «" + file.string() + "»"), std::string::npos)
        << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
}

// FakeCompoundFile has the 8-byte compound file signature followed by 600 filler bytes, so it must
// be reported as damaged, while the renamed text must get a message about its format.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailedReadTest,
    testing::Values(ReadFailureCase{"Missing", "", "", "файл не найден"},
                    ReadFailureCase{"TextRenamedXls", "1;2;3\n4;5;6\n", "", "формат"},
                    ReadFailureCase{
                        "FakeCompoundFile",
                        std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'z'),
                        "", "повреждён"},
                    ReadFailureCase{"Encrypted", "", "encrypted.ods", "защищена паролем"}),
    [](const auto& param) { return param.param.name; });

// The function prepares the folder and returns the path to open, which need not exist:
// DanglingLink and FileInsteadOfFolder return paths with no file behind them.
struct PathCase {
    std::string name;
    // Makes what lies at the path in the folder and gives the path.
    std::function<std::filesystem::path(const std::filesystem::path&)> make;
    std::string reason;
    bool needsPermissionChecks = false;  // the superuser passes every permission check
};

class UnusualPathTest : public testing::TestWithParam<PathCase> {};

// What is not a plain readable file is refused before anything is read, with its own reason;
// a pipe at the path must not block the reader.
TEST_P(UnusualPathTest, IsRefusedWithItsOwnReason) {
    const PathCase& c = GetParam();
    if (c.needsPermissionChecks && ::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not apply to the superuser";
    }
    TemporaryFolder folder;
    const std::filesystem::path file = c.make(folder.Path());
    const std::string message = FailureOf([&] { ReadWorkbookFile(file); });
    // Stricter than FailedReadTest: the reason has to follow the quoted path directly, after a
    // colon and a space.
    EXPECT_NE(message.find("Не удалось открыть книгу «" + file.string() + "»: " + c.reason),
              std::string::npos)
        << message;
    // Only FolderWithoutSearchPermission creates "locked". For the other cases the call fails, and
    // the overload taking an error code reports that without throwing.
    std::error_code ignored;  // let the folder be cleaned up
    std::filesystem::permissions(folder.Path() / "locked", std::filesystem::perms::owner_all,
                                 ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnusualPathTest,
    testing::Values(PathCase{"Folder",
                             [](const std::filesystem::path& folder) {
                                 std::filesystem::create_directory(folder / "book.xls");
                                 return folder / "book.xls";
                             },
                             "это папка, а не файл"},
                    PathCase{"Pipe",
                             [](const std::filesystem::path& folder) {
                                 ::mkfifo((folder / "book.xls").c_str(), 0600);
                                 // Nothing opens this pipe for writing, so an ordinary blocking
                                 // open for reading would wait here without end.
                                 return folder / "book.xls";
                             },
                             "это не обычный файл"},
                    PathCase{
                        "SymbolicLinkLoop",
                        [](const std::filesystem::path& folder) {
                            // The first argument is what the link says and the second is the link
                            // itself, so a.xls leads to b.xls and b.xls leads back. A link may be
                            // made before its target exists.
                            std::filesystem::create_symlink(folder / "b.xls", folder / "a.xls");
                            std::filesystem::create_symlink(folder / "a.xls", folder / "b.xls");
                            return folder / "a.xls";
                        },
                        "символические ссылки на пути к файлу замкнуты в кольцо"},
                    PathCase{"DanglingLink",
                             [](const std::filesystem::path& folder) {
                                 // gone.xls is not created. The link itself exists, but following
                                 // it finds nothing, and the reason is the same as for a missing
                                 // file.
                                 std::filesystem::create_symlink(folder / "gone.xls",
                                                                 folder / "book.xls");
                                 return folder / "book.xls";
                             },
                             "файл не найден"},
                    PathCase{"FileInsteadOfFolder",
                             [](const std::filesystem::path& folder) {
                                 // A regular file stands where the path needs a folder, so the
                                 // lookup fails at "plain" before it gets to book.xls.
                                 WriteBytes(folder / "plain", "x");
                                 return folder / "plain" / "book.xls";
                             },
                             "файл не найден: часть пути не папка"},
                    PathCase{"FolderWithoutSearchPermission",
                             [](const std::filesystem::path& folder) {
                                 // The copy has to come before the permissions are taken away,
                                 // since afterwards the owner could not reach into the folder to
                                 // put a file there.
                                 std::filesystem::create_directory(folder / "locked");
                                 std::filesystem::copy_file(FixturesFolder() / "route4.xls",
                                                            folder / "locked" / "book.xls");
                                 // Read and write without execute: the folder can be listed, but
                                 // no path through it can be resolved, so book.xls is out of reach
                                 // whatever its own permissions are.
                                 std::filesystem::permissions(
                                     folder / "locked", std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
                                 return folder / "locked" / "book.xls";
                             },
                             "нет прав на чтение файла или на вход в его папку", true},
                    PathCase{"UnreadableFile",
                             [](const std::filesystem::path& folder) {
                                 std::filesystem::copy_file(FixturesFolder() / "route4.xls",
                                                            folder / "book.xls");
                                 // Here the file is closed and its folder stays open. Deleting a
                                 // file depends on the folder's permissions, so the cleanup needs
                                 // no repair for this case.
                                 std::filesystem::permissions(folder / "book.xls",
                                                              std::filesystem::perms::none);
                                 return folder / "book.xls";
                             },
                             "нет прав на чтение файла или на вход в его папку", true}),
    [](const auto& param) { return param.param.name; });

// The same cells saved in each format (tests/data/make_values.py) read as the same texts: the
// value the application hands out for each cell converts to the same text.
class SameTextTest : public testing::TestWithParam<std::string> {};

TEST_P(SameTextTest, EveryFormatGivesTheSameTexts) {
    // One text per row of column A, in order: "3" is expected at R1C1 and "#DIV/0!" at R12C1. The
    // leading space of " 3" and the zero of "05" must survive.
    const std::vector<std::string> expected = {
        "3",          "0.333333333333333",   " 3",       "05", "True", "False",
        "2024-03-01", "2024-03-01 13:30:00", "13:30:00", "5",  "ab",   "#DIV/0!",
        "True"};
    const auto book = ReadWorkbookFile(FixturesFolder() / GetParam());
    const Sheet& sheet = *book->SheetAt(0);
    EXPECT_EQ(sheet.Name(), "Values");
    // The list's length fixes the sheet's extent: 13 texts mean the last cell is R13C1. A row
    // added to the data files needs an entry here.
    EXPECT_EQ(sheet.LastCell(), (CellAddress{static_cast<int>(expected.size()), 1}));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const CellValue value = sheet.Get(static_cast<int>(i) + 1, 1);
        EXPECT_EQ(ToVariant(value).ToText(), expected[i]) << "row " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, SameTextTest,
                         testing::Values("values.xlsx", "values.ods", "values.xls"),
                         [](const auto& param) {
                             // Takes the part after the dot, as "xlsx" from "values.xlsx", because
                             // a dot is not allowed in a test name.
                             return param.param.substr(param.param.find('.') + 1);
                         });

}  // namespace
}  // namespace spreadsheet
