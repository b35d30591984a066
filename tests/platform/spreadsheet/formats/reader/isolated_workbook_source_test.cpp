// Workbooks read in a reader process: real files come back as they read in process, and every
// way a reader can fail (crash, endless work, memory without end, bad output) ends within its
// limits in a clear message.
#include "platform/spreadsheet/formats/reader/isolated_workbook_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/spreadsheet/formats/ods/ods_package.h"
#include "platform/spreadsheet/formats/reader/in_process_workbook_source.h"
#include "platform/spreadsheet/formats/reader/workbook_reader_main.h"
#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"
#include "support/file_bytes.h"
#include "support/fixtures.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using namespace std::chrono_literals;
using spreadsheet_test::ExpectSameCells;
using spreadsheet_test::FailureOf;
using testing_support::FixturesFolder;
using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

class RealFileTest : public testing::TestWithParam<const char*> {};

TEST_P(RealFileTest, FirstSheetComesBackAsItReadsInProcess) {
    const auto file = FixturesFolder() / GetParam();
    const auto inProcess = InProcessWorkbookSource().Read(file);
    const auto isolated = IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file);
    // The in-process book keeps all the sheets of the file while the isolated one brings just the
    // first, so the two counts are checked separately. Both checks are assertions because
    // SheetAt(0) is used below.
    ASSERT_GE(inProcess->SheetCount(), 1);
    ASSERT_EQ(isolated->SheetCount(), 1);
    EXPECT_EQ(isolated->Name(), GetParam());
    EXPECT_EQ(isolated->Path(), file);
    ExpectSameCells(*inProcess->SheetAt(0), *isolated->SheetAt(0));
    // ExpectSameCells loops up to LastCell, so a range with no rows or no columns would compare
    // nothing and still pass. A positive product shows that at least one cell was looked at.
    EXPECT_GT(isolated->SheetAt(0)->LastCell().row * isolated->SheetAt(0)->LastCell().column, 0);
}

// GoogleTest allows only letters, digits and underscores in a case name, so FileCaseName turns
// "text-cells.xlsx" into "text_cells_xlsx".
INSTANTIATE_TEST_SUITE_P(Fixtures, RealFileTest,
                         testing::Values("route4.xlsx", "route4.ods", "route4.xls",
                                         "text-cells.xlsx", "two-sheets.xlsx", "single-cell.xlsx"),
                         spreadsheet_test::FileCaseName);

// What the reader itself refuses reaches the caller in the same words as when read in process.
TEST(IsolatedWorkbookSourceTest, ReadersOwnRefusalsPassThroughUnchanged) {
    TemporaryFolder folder;
    WriteBytes(folder.Path() / "plain.xlsx", "just some text");
    for (const auto& file : {FixturesFolder() / "encrypted.ods", folder.Path() / "missing.xlsx",
                             folder.Path() / "plain.xlsx"}) {
        const std::string inProcess = FailureOf([&] { InProcessWorkbookSource().Read(file); });
        // FailureOf gives an empty text when nothing is thrown. Without this check, two successful
        // reads would compare as equal empty texts and the test would pass.
        ASSERT_FALSE(inProcess.empty()) << file;
        EXPECT_EQ(FailureOf([&] { IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file); }),
                  inProcess);
    }
}

// Cells bring all sorts of texts; a name the shell would take apart reaches the reader whole.
TEST(IsolatedWorkbookSourceTest, TextsAndAnAwkwardFileNameComeThrough) {
    TemporaryFolder folder;
    // The name holds a leading dash, spaces, a command substition, a semicolon, both kinds of
    // quotes and Cyrillic letters. The folder comes first in the path, so the dash starts only the
    // last part of it, not the whole argument.
    const auto file = folder.Path() / "-n $(touch x); 'книга' \"1\".xlsx";
    Workbook book("b");
    Sheet& sheet = book.AddSheet("Лист «1»");
    sheet.SetText(1, 1, "Маршрут");
    sheet.SetText(1, 3, "Маршрут");  // the same text twice
    // Text that looks like a number must stay text: as the number 5 it would lose its zero, and
    // ExpectSameCells would see another kind.
    sheet.SetText(2, 2, "05");
    sheet.SetText(3, 1, "𝄞 and emoji 🚚");
    sheet.SetNumber(3, 3, -0.125);
    sheet.SetBoolean(4, 4, true);
    // A false cell differs from an empty one only by its kind, which ExpectSameCells compares as
    // well as the value.
    sheet.SetBoolean(4, 1, false);
    WriteWorkbookFile(book, file);

    const auto isolated = IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file);
    ExpectSameCells(*InProcessWorkbookSource().Read(file)->SheetAt(0), *isolated->SheetAt(0));
    // Compared with the literal as well, since a loss that both ways of reading share would go
    // unnoticed above. Both symbols lie beyond U+FFFF and take four bytes each in UTF-8.
    EXPECT_EQ(isolated->SheetAt(0)->Get(3, 1).text, "𝄞 and emoji 🚚");
    // The workbook is still the only file in its folder, so nothing in its name led to another one
    // being made there.
    EXPECT_EQ(folder.Files().size(), 1U);
}

TEST(IsolatedWorkbookSourceTest, SheetBeyondTheLargestTableIsRefusedWithItsSize) {
    TemporaryFolder folder;
    // Each case passes the limit in one direction only, so the row check and the column check are
    // both needed for the test to pass.
    const struct {
        int row;
        int column;
        const char* size;
    } cases[] = {{2002, 3, "в строке 2002, столбце 3"}, {2, 2002, "в строке 2, столбце 2002"}};
    for (const auto& c : cases) {
        const auto file = folder.Path() / "large.xlsx";
        Workbook book("b");
        // One filled cell is enough: the used range reaches from the first cell to it, however
        // empty the rest is.
        book.AddSheet("Лист1").SetNumber(c.row, c.column, 1);
        WriteWorkbookFile(book, file);
        const std::string failure =
            FailureOf([&] { IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file); });
        EXPECT_NE(failure.find(c.size), std::string::npos) << failure;
        EXPECT_NE(failure.find("не более 2001 × 2001"), std::string::npos) << failure;
    }
    // The largest table itself comes through.
    const auto file = folder.Path() / "largest.xlsx";
    Workbook book("b");
    book.AddSheet("Лист1").SetNumber(2001, 2001, 7);
    WriteWorkbookFile(book, file);
    const auto read = IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(read->SheetAt(0)->LastCell(), (CellAddress{2001, 2001}));
    EXPECT_EQ(read->SheetAt(0)->Get(2001, 2001).number, 7);
}

// A long text that every cell of the largest table shows costs its length once, not once per
// cell: within the reader's limits the whole sheet comes back, the text held once.
TEST(IsolatedWorkbookSourceTest, LongTextSharedByEveryCellOfTheLargestTableComesThrough) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "shared.ods";
    // Two repeat counts make 2001 × 2001 = 4,004,001 cells out of one element, and text:s stands
    // for 31,998 spaces, so the text is 32,000 bytes long. A copy for each cell would take about
    // 128 GB.
    const std::string bytes = spreadsheet_test::PackOds(
        "<t:table t:name=\"a\"><t:table-row t:number-rows-repeated=\"2001\"><t:table-cell "
        "t:number-columns-repeated=\"2001\" office:value-type=\"string\"><text:p>a<text:s "
        "text:c=\"31998\"/>b</text:p></t:table-cell></t:table-row></t:table>");
    ASSERT_LT(bytes.size(), 1000u);
    WriteBytes(file, bytes);
    const auto read = IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file);
    const Sheet& sheet = *read->SheetAt(0);
    ASSERT_EQ(sheet.LastCell(), (CellAddress{2001, 2001}));
    const std::string text = "a" + std::string(31998, ' ') + "b";
    const CellValue first = sheet.Get(1, 1);
    EXPECT_EQ(first.text, text);
    // The far corners and one cell in the middle must share the buffer of the first cell. Equal
    // text would not be enough here, because separate copies are equal too.
    for (const auto& [row, column] :
         {std::pair{1, 2001}, std::pair{2001, 1}, std::pair{1000, 999}, std::pair{2001, 2001}}) {
        EXPECT_TRUE(sheet.Get(row, column).text.SharesWith(first.text)) << row << ", " << column;
    }
}

// Opening a named pipe blocks until someone writes to it: the reader may wait, the program not.
TEST(IsolatedWorkbookSourceTest, PipeAtThePathEndsInAFailureWithinTheWallTime) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    // Nobody ever opens the pipe for writing, so a plain open for reading would not return by
    // itself.
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    ReaderLimits limits;
    limits.wallTime = 500ms;
    const std::string failure =
        FailureOf([&] { IsolatedWorkbookSource(ROUTEFINDER_READER, limits).Read(file); });
    // With the start position 0, rfind can match only at the very beginning, so this asks whether
    // the message starts with these words. The reason after the colon is left open.
    EXPECT_EQ(failure.rfind("Не удалось открыть книгу «" + file.string() + "»: ", 0), 0U)
        << failure;
}

// Started by anyone but the program (or after the program ended before it set the limits), the
// reader refuses to read at all.
TEST(IsolatedWorkbookSourceTest, ReaderStartedWithoutLimitsReadsNothing) {
    const std::string reader = ROUTEFINDER_READER;
    const std::string file = (FixturesFolder() / "route4.xlsx").string();
    char* const argv[] = {const_cast<char*>(reader.c_str()), const_cast<char*>(file.c_str()),
                          nullptr};
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The child writes its standard output into the pipe and closes its copy of the reading end,
    // which stays with the test.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_CPU, &mine), 0);
    // Only the soft limit is lifted. An unprivileged process could not raise the hard limit again,
    // and setrlimit refuses a soft limit above the hard one.
    const rlimit unlimited{RLIM_INFINITY, mine.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &unlimited), 0);  // as an ordinary shell leaves it
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, reader.c_str(), &actions, nullptr, argv, environ);
    // The child has already inherited the limit, so the test process takes its own back at once.
    // This comes before the assertion on spawned, which would otherwise leave the changed limit to
    // later tests.
    setrlimit(RLIMIT_CPU, &mine);
    posix_spawn_file_actions_destroy(&actions);
    // While the test itself holds the writing end open, the read below could never see the end of
    // the output and would block for good.
    close(output[1]);
    ASSERT_EQ(spawned, 0);
    char byte = 0;
    // A result of 0 means that all writing ends were closed without a byte written, which also
    // makes the read wait until the reader is done.
    EXPECT_EQ(read(output[0], &byte, 1), 0);  // nothing on its output
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kReaderExitUsage);
}

// The temporary folder is empty, so the program is surely absent. The workbook does exist, which
// leaves the reader's path as the only thing to complain about.
TEST(IsolatedWorkbookSourceTest, MissingReaderProgramIsNamedInTheFailure) {
    TemporaryFolder folder;
    const auto reader = folder.Path() / "routefinder-reader";
    const std::string failure =
        FailureOf([&] { IsolatedWorkbookSource(reader).Read(FixturesFolder() / "route4.xlsx"); });
    EXPECT_NE(failure.find("не найдена программа чтения книг «" + reader.string() + "»"),
              std::string::npos)
        << failure;
}

// The program looks for the reader where the build tree (and an installation) puts it.
TEST(IsolatedWorkbookSourceTest, ReaderIsFoundBesideTheProgram) {
    const auto expected = std::filesystem::path(ROUTEFINDER_READER);
    ASSERT_TRUE(std::filesystem::is_regular_file(expected));
    // The files are compared, not the spelling of the paths, so a link or a ".." on the way does
    // not matter.
    EXPECT_TRUE(std::filesystem::equivalent(ReaderBeside(ROUTEFINDER_PROGRAM), expected));
}

// One row of the table below, filled by position: after the expected text come the processor
// seconds, the wall time and the need for a memory limit. A new field in the middle would shift
// the values of existing rows.
struct Misbehaviour {
    const char* name;
    const char* mode;  // what the stand-in reader does, see misbehaving_reader.cpp
    // Looked for anywhere in the message, so a row may give only the part that is certain, such as
    // "(SIG" where the signal depends on the build.
    std::string expected;
    int processorSeconds = 120;                 // generous: only "spin" is meant to meet it
    std::chrono::milliseconds wallTime = 120s;  // and only "sleep" this one
    bool needsAddressSpaceLimit = false;
    // 256 << 20 is 268,435,456 bytes, the 256 МБ that kOutOfMemory names. The two must change
    // together.
    std::uint64_t addressSpaceBytes = std::uint64_t{256} << 20;  // enough for the program itself
};

// GoogleTest finds this by argument-dependent lookup and shows the mode in its output instead of
// the raw bytes of the struct.
void PrintTo(const Misbehaviour& c, std::ostream* out) { *out << c.mode; }

class MisbehavingReaderTest : public testing::TestWithParam<Misbehaviour> {};

TEST_P(MisbehavingReaderTest, EndsInAClearFailure) {
    const Misbehaviour& c = GetParam();
    // Without an address-space limit, the modes that allocate without end would take the memory of
    // the whole machine, so they must not even start.
    if (c.needsAddressSpaceLimit && !IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "this build reads without an address-space limit";
    }
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    // Read passes on nothing but a path, so the mode travels as the contents of the file.
    WriteBytes(file, c.mode);
    ReaderLimits limits;
    limits.addressSpaceBytes = c.addressSpaceBytes;
    limits.processorSeconds = c.processorSeconds;
    limits.wallTime = c.wallTime;
    const std::string failure =
        FailureOf([&] { IsolatedWorkbookSource(MISBEHAVING_READER, limits).Read(file); });
    EXPECT_EQ(failure.rfind("Не удалось открыть книгу «" + file.string() + "»: ", 0), 0U)
        << failure;
    EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
}

constexpr const char* kCrashed =
    "файл повреждён или слишком велик для чтения: программа чтения книг завершилась аварийно";
constexpr const char* kOutOfMemory =
    "файл повреждён или слишком велик для чтения: на чтение не хватило 256 МБ памяти";
constexpr const char* kBadData = "программа чтения книг прислала неверные данные";

// Each endless case tightens one limit and leaves the other at 120, so the message shows which
// limit ended it. "spin" gets 1 processor second and 120 s of wall time and must report "1 с";
// "sleep" gets 120 processor seconds and 500 ms and must report "0,5 с". The bad-data cases share
// one text, since the caller is told the same whichever way the message is broken.
INSTANTIATE_TEST_SUITE_P(
    Readers, MisbehavingReaderTest,
    testing::Values(
        // Named as it ended: a sanitizer build's reader turns its SIGSEGV into an abort.
        Misbehaviour{"Segfault", "segfault", kCrashed + std::string(" (SIG")},
        Misbehaviour{"Abort", "abort", kCrashed + std::string(" (SIGABRT)")},
        Misbehaviour{"EndlessWork", "spin",
                     "файл повреждён или слишком велик для чтения: чтение заняло больше 1 с "
                     "процессорного времени",
                     1},
        Misbehaviour{"EndlessWorkPastTheWarning", "spin-past-warning",
                     "файл повреждён или слишком велик для чтения: чтение заняло больше 1 с "
                     "процессорного времени",
                     1},
        Misbehaviour{"KilledFromOutside", "killed",
                     "чтение прервано: программу чтения книг остановил сигнал SIGKILL извне (его "
                     "посылает другая программа, или система закрывает так программу, когда ей "
                     "не хватает памяти)"},
        Misbehaviour{"TerminatedFromOutside", "terminated",
                     "чтение прервано: программу чтения книг остановил сигнал SIGTERM извне"},
        Misbehaviour{"EndlessWait", "sleep",
                     "файл не удалось прочесть за 0,5 с: он повреждён, слишком велик или это не "
                     "обычный файл",
                     120, 500ms},
        Misbehaviour{"EndlessMemory", "allocate", kOutOfMemory, 120, 120s, true},
        Misbehaviour{"EndlessMemoryInALibraryThread", "allocate-in-thread", kOutOfMemory, 120, 120s,
                     true},
        Misbehaviour{"LibraryException", "throw", "»: library failure"},
        Misbehaviour{"ExitWithoutMessage", "exit", "программа чтения книг завершилась с кодом 7"},
        Misbehaviour{"NoOutput", "silent", kBadData}, Misbehaviour{"Garbage", "garbage", kBadData},
        Misbehaviour{"TruncatedMessage", "truncated", kBadData},
        Misbehaviour{"TrailingByte", "trailing", kBadData},
        Misbehaviour{"EndlessOutput", "flood",
                     "программа чтения книг прислала больше данных, чем вмещает лист"}),
    [](const testing::TestParamInfo<Misbehaviour>& param) { return param.param.name; });

}  // namespace
}  // namespace spreadsheet
