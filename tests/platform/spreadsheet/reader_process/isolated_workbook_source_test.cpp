// Workbooks read in a reader process: real files come back as they read in process, and every
// way a reader can fail (crash, endless work, memory without end, bad output) ends within its
// limits in a clear message.
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/spreadsheet/formats/ods/ods_package.h"
#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"
#include "platform/spreadsheet/formats/xls/binary_workbook_builder.h"
#include "platform/spreadsheet/reader_process/reader_side/in_process_workbook_source.h"
#include "platform/spreadsheet/reader_process/reader_side/reader_sandbox.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_reader_main.h"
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
    ASSERT_GE(inProcess->SheetCount(), 1);
    ASSERT_EQ(isolated->SheetCount(), 1);
    EXPECT_EQ(isolated->Name(), GetParam());
    EXPECT_EQ(isolated->Path(), file);
    ExpectSameCells(*inProcess->SheetAt(0), *isolated->SheetAt(0));
    EXPECT_GT(isolated->SheetAt(0)->LastCell().row * isolated->SheetAt(0)->LastCell().column, 0);
}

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
        ASSERT_FALSE(inProcess.empty()) << file;
        EXPECT_EQ(FailureOf([&] { IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file); }),
                  inProcess);
    }
}

// Cells bring all sorts of texts; a name the shell would take apart reaches the reader whole.
TEST(IsolatedWorkbookSourceTest, TextsAndAnAwkwardFileNameComeThrough) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "-n $(touch x); 'книга' \"1\".xlsx";
    Workbook book("b");
    Sheet& sheet = book.AddSheet("Лист «1»");
    sheet.SetText(1, 1, "Маршрут");
    sheet.SetText(1, 3, "Маршрут");  // the same text twice
    sheet.SetText(2, 2, "05");
    sheet.SetText(3, 1, "𝄞 and emoji 🚚");
    sheet.SetNumber(3, 3, -0.125);
    sheet.SetBoolean(4, 4, true);
    sheet.SetBoolean(4, 1, false);
    WriteWorkbookFile(book, file);

    const auto isolated = IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file);
    ExpectSameCells(*InProcessWorkbookSource().Read(file)->SheetAt(0), *isolated->SheetAt(0));
    EXPECT_EQ(isolated->SheetAt(0)->Get(3, 1).text, "𝄞 and emoji 🚚");
    EXPECT_EQ(folder.Files().size(), 1U);
}

TEST(IsolatedWorkbookSourceTest, SheetBeyondTheLargestTableIsRefusedWithItsSize) {
    TemporaryFolder folder;
    const struct {
        int row;
        int column;
        const char* size;
    } cases[] = {{2002, 3, "в строке 2002, столбце 3"}, {2, 2002, "в строке 2, столбце 2002"}};
    for (const auto& c : cases) {
        const auto file = folder.Path() / "large.xlsx";
        Workbook book("b");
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
    EXPECT_EQ(read->SheetAt(0)->LastCell(), (CellAddress{2001, 2001}));
    EXPECT_EQ(read->SheetAt(0)->Get(2001, 2001).number, 7);
}

// A code page's converter is loaded before the sandbox closes: reading may open no file then.
TEST(IsolatedWorkbookSourceTest, OlderVersionTextsInACodePageComeThroughTheSandbox) {
    using namespace spreadsheet_test;
    BinaryBook book;
    book.version = kBiff5;
    book.sheetNames = {"List"};
    book.globals = Record(kCodePageRecord, U16(1251));
    // "Путь" in Windows-1251
    book.sheets[0] = Record(kLabelRecord, Cell(0, 0) + U16(4) + std::string("\xCF\xF3\xF2\xFC"));
    TemporaryFolder folder;
    const auto file = folder.Path() / "old.xls";
    WriteBytes(file, XlsBytes(book));
    std::shared_ptr<Workbook> read;
    const std::string failure =
        FailureOf([&] { read = IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file); });
    ASSERT_TRUE(read) << failure;
    EXPECT_EQ(read->SheetAt(0)->Get(1, 1).text, "Путь");
}

// A long text that every cell of the largest table shows costs its length once, not once per
// cell: within the reader's limits the whole sheet comes back, the text held once.
TEST(IsolatedWorkbookSourceTest, LongTextSharedByEveryCellOfTheLargestTableComesThrough) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "shared.ods";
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
    for (const auto& [row, column] :
         {std::pair{1, 2001}, std::pair{2001, 1}, std::pair{1000, 999}, std::pair{2001, 2001}}) {
        EXPECT_TRUE(sheet.Get(row, column).text.SharesWith(first.text)) << row << ", " << column;
    }
}

// Opening a named pipe blocks until someone writes to it: the reader may wait, the program not.
TEST(IsolatedWorkbookSourceTest, PipeAtThePathEndsInAFailureWithinTheWallTime) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    ReaderLimits limits;
    limits.wallTime = 500ms;
    const std::string failure =
        FailureOf([&] { IsolatedWorkbookSource(ROUTEFINDER_READER, limits).Read(file); });
    EXPECT_EQ(failure.rfind("Не удалось открыть книгу «" + file.string() + "»: ", 0), 0U)
        << failure;
}

// The pids of this process's children that run the program at `program`.
std::vector<pid_t> ChildrenRunning(const std::filesystem::path& program) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold anything, so from its last ')'.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent != getpid()) continue;
        std::error_code ignored;
        if (std::filesystem::equivalent(
                std::filesystem::read_symlink(entry.path() / "exe", ignored), program, ignored)) {
            found.push_back(static_cast<pid_t>(std::stoi(name)));
        }
    }
    return found;
}

// A line of /proc/<pid>/status, such as "Seccomp", without its name; empty once it has ended.
std::string StatusLine(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            const std::size_t value = line.find_first_not_of(" \t", field.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return {};
}

// The descriptors a process holds, each with how it may use it ("1w 3r"), in order.
std::string Descriptors(pid_t pid) {
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    std::map<int, char> held;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(process / "fd", error)) {
        const std::string fd = entry.path().filename().string();
        std::ifstream info(process / "fdinfo" / fd);
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("flags:", 0) == 0) {
                const int access = std::stoi(line.substr(6), nullptr, 8) & O_ACCMODE;
                held[std::stoi(fd)] = access == O_RDONLY ? 'r' : access == O_WRONLY ? 'w' : 'b';
            }
        }
    }
    std::string text;
    for (const auto& [fd, access] : held) {
        text += (text.empty() ? "" : " ") + std::to_string(fd) + access;
    }
    return text;
}

// Seen from outside while it reads a large sheet, the reader runs with its filter on and no way
// to new privileges, and holds nothing it could write but its reply.
TEST(IsolatedWorkbookSourceTest, ReaderIsSeenInItsSandboxDuringALoad) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "large.xlsx";
    {
        Workbook book("b");
        Sheet& sheet = book.AddSheet("Лист1");
        for (int row = 1; row <= 2001; ++row) {
            for (int column = 1; column <= 200; ++column) {
                sheet.SetNumber(row, column, row * 1000.0 + column + 0.5);
            }
        }
        WriteWorkbookFile(book, file);
    }
    std::atomic<bool> done{false};
    std::shared_ptr<Workbook> read;
    std::string failure;
    std::thread load([&] {
        ReaderLimits limits;  // a sanitizer build reads many times slower
        limits.processorSeconds = 120;
        limits.wallTime = 120s;
        failure = FailureOf(
            [&] { read = IsolatedWorkbookSource(ROUTEFINDER_READER, limits).Read(file); });
        done = true;
    });
    int looks = 0;
    int sandboxed = 0;
    int onlyReplyAndWorkbook = 0;
    std::vector<std::string> seen;
    while (!done) {
        for (const pid_t reader : ChildrenRunning(ROUTEFINDER_READER)) {
            const std::string seccomp = StatusLine(reader, "Seccomp");
            const std::string noNewPrivileges = StatusLine(reader, "NoNewPrivs");
            if (seccomp.empty()) continue;  // ended meanwhile
            ++looks;
            // Before the sandbox closes it is still waiting for its limits and reads nothing.
            if (seccomp == "2" && noNewPrivileges == "1") {
                ++sandboxed;
                // Standard error is closed just after the filter is on. The sanitizer build
                // keeps it for its reports, and its runtime keeps the memory map open.
                const std::string held = Descriptors(reader);
                if (held == "1w 3r") ++onlyReplyAndWorkbook;
                if (!ReaderSandboxWidenedForSanitizer() && held != "1w 3r" && held != "1w 2w 3r") {
                    seen.push_back("descriptors " + held);
                }
            }
            if (seccomp != "0" && seccomp != "2") seen.push_back(seccomp + "/" + noNewPrivileges);
        }
        std::this_thread::sleep_for(1ms);
    }
    load.join();
    ASSERT_TRUE(read) << failure;
    EXPECT_EQ(read->SheetAt(0)->LastCell(), (CellAddress{2001, 200}));
    EXPECT_GT(looks, 0) << "the reader was never seen";
    EXPECT_GT(sandboxed, 0) << "the reader was seen " << looks << " times, never in its sandbox";
    if (!ReaderSandboxWidenedForSanitizer()) {
        EXPECT_GT(onlyReplyAndWorkbook, 0) << "standard error was never seen closed";
    }
    EXPECT_TRUE(seen.empty()) << seen.front();
}

// Where the reader cannot close its sandbox it reads nothing, and the program says why in the
// reader's words when they are a line of text. A sanitizer build's reader writes them to the
// program's standard error instead.
TEST(IsolatedWorkbookSourceTest, ReaderThatCannotCloseItsSandboxSaysWhy) {
    if (ReaderSandboxWidenedForSanitizer()) {
        GTEST_SKIP() << "this build's reader reports to the program's standard error";
    }
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    const std::string refused =
        "программа чтения книг не смогла закрыть себя в песочнице и не стала читать файл";
    for (const auto& [mode, expected] :
         {std::pair{"no-sandbox", refused + " (Landlock: ограничение не принято (ошибка 1))"},
          std::pair{"no-sandbox-unreadable", refused}}) {
        WriteBytes(file, mode);
        const std::string failure =
            FailureOf([&] { IsolatedWorkbookSource(MISBEHAVING_READER).Read(file); });
        EXPECT_EQ(failure, "Не удалось открыть книгу «" + file.string() + "»: " + expected);
    }
}

// Threads that keep the processor busy until they are ended.
class BusyLoops {
  public:
    explicit BusyLoops(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            loops_.emplace_back([this] {
                volatile unsigned long turns = 0;
                while (!stop_.load(std::memory_order_relaxed)) turns = turns + 1;
            });
        }
    }
    ~BusyLoops() {
        stop_ = true;
        for (std::thread& loop : loops_) loop.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> loops_;
};

// Processor time bounds the reader's work, not time on the clock: on a machine kept busy by four
// loops a core (eight on two cores), a large sheet with a third of its cells distinct texts
// still loads, with the program's own limits, however long the reader then takes on the clock.
TEST(IsolatedWorkbookSourceTest, LargeSheetLoadsBesideMoreBusyLoopsThanCores) {
    // A sanitizer build reads many times slower: a fifth of the sheet, and more processor time.
    const bool sanitized = ReaderSandboxWidenedForSanitizer();
    const int columns = sanitized ? 400 : 2001;
    TemporaryFolder folder;
    const auto file = folder.Path() / "large.xlsx";
    {
        Workbook book("b");
        Sheet& sheet = book.AddSheet("Лист1");
        for (int row = 1; row <= 2001; ++row) {
            for (int column = 1; column <= columns; ++column) {
                if (column % 3 == 0) {
                    sheet.SetText(row, column, "т" + std::to_string(row * 10000 + column));
                } else {
                    sheet.SetNumber(row, column, row + column / 8.0);
                }
            }
        }
        WriteWorkbookFile(book, file);
    }
    ReaderLimits limits;
    if (sanitized) limits.processorSeconds = 120;
    std::shared_ptr<Workbook> read;
    std::string failure;
    {
        const BusyLoops busy(std::max(8U, 4 * std::thread::hardware_concurrency()));
        failure = FailureOf(
            [&] { read = IsolatedWorkbookSource(ROUTEFINDER_READER, limits).Read(file); });
    }
    ASSERT_TRUE(read) << failure;
    const Sheet& sheet = *read->SheetAt(0);
    EXPECT_EQ(sheet.LastCell(), (CellAddress{2001, columns}));
    EXPECT_EQ(sheet.Get(2001, 3).text, "т20010003");
    EXPECT_EQ(sheet.Get(1000, 2).number, 1000.25);
}

// A user's ulimit on the program holds for the reader too; the reader then gets the lower of its
// own limits and the program's, and reads within them.
TEST(IsolatedWorkbookSourceTest, ProgramUnderLowerLimitsStillReads) {
    if (!IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "this build reads without an address-space limit";
    }
    TemporaryFolder folder;
    const auto endless = folder.Path() / "endless.xls";
    WriteBytes(endless, "allocate");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As `ulimit -v 655360 -t 8` leaves a shell: soft and hard limits both.
        const rlimit addressSpace{std::uint64_t{640} << 20, std::uint64_t{640} << 20};
        const rlimit processor{8, 8};
        std::string failures;
        if (setrlimit(RLIMIT_AS, &addressSpace) != 0 || setrlimit(RLIMIT_CPU, &processor) != 0) {
            failures = "limits not set";
        }
        try {
            const auto file = FixturesFolder() / "route4.xlsx";
            const auto book = IsolatedWorkbookSource(ROUTEFINDER_READER).Read(file);
            const auto expected = InProcessWorkbookSource().Read(file);
            if (!(book->SheetAt(0)->LastCell() == expected->SheetAt(0)->LastCell())) {
                failures += "route4.xlsx misread; ";
            }
        } catch (const std::exception& failure) {
            failures += std::string(failure.what()) + "; ";
        }
        const std::string memory =
            FailureOf([&] { IsolatedWorkbookSource(MISBEHAVING_READER).Read(endless); });
        if (memory.find("на чтение не хватило 640 МБ памяти") == std::string::npos) {
            failures += memory;
        }
        (void)!write(report[1], failures.data(), failures.size());
        _exit(0);
    }
    close(report[1]);
    std::string failures;
    char bytes[256];
    for (ssize_t got; (got = read(report[0], bytes, sizeof bytes)) > 0;) {
        failures.append(bytes, static_cast<std::size_t>(got));
    }
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(failures, "");
}

// The address space this process has mapped.
std::uint64_t MappedBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) << 10;
    }
    return 0;
}

// How a read of the file goes in a child process that may map `room` bytes more than it has:
// the number of 1 MiB texts in the first row, "out of memory" for std::bad_alloc, or the failure.
std::string ReadWithRoom(const std::filesystem::path& file, std::uint64_t room) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(report[0]);
        std::string outcome;
        const std::uint64_t limit = MappedBytes() + room;
        const rlimit addressSpace{limit, limit};
        try {
            if (setrlimit(RLIMIT_AS, &addressSpace) != 0) throw std::runtime_error("no limit");
            const auto book = IsolatedWorkbookSource(MISBEHAVING_READER).Read(file);
            const Sheet& sheet = *book->SheetAt(0);
            int texts = 0;
            for (int column = 1; column <= sheet.LastCell().column; ++column) {
                texts += sheet.Get(1, column).text.size() == std::size_t{1} << 20 ? 1 : 0;
            }
            outcome = std::to_string(texts) + " texts";
        } catch (const std::bad_alloc&) {
            outcome = "out of memory";
        } catch (const std::exception& failure) {
            outcome = failure.what();
        }
        (void)!write(report[1], outcome.data(), outcome.size());
        _exit(0);
    }
    close(report[1]);
    std::string outcome;
    char bytes[256];
    for (ssize_t got; (got = read(report[0], bytes, sizeof bytes)) > 0;) {
        outcome.append(bytes, static_cast<std::size_t>(got));
    }
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return outcome;
}

// A valid reply of 120 MiB of texts, within what a load may bring. Where the program has no room
// for it, the program ran out of memory, and says so rather than blaming the file's texts; with
// room for the reply but not for the reply and its texts both, the texts take the place of the
// bytes they were decoded from.
TEST(IsolatedWorkbookSourceTest, ReplyTakesNoMoreThanItsOwnSizeOrEndsOutOfMemory) {
    if (!IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
    }
    TemporaryFolder folder;
    const auto file = folder.Path() / "long.xls";
    WriteBytes(file, "long-reply");
    EXPECT_EQ(ReadWithRoom(file, std::uint64_t{512} << 20), "120 texts");
    EXPECT_EQ(ReadWithRoom(file, std::uint64_t{176} << 20), "120 texts");
    EXPECT_EQ(ReadWithRoom(file, std::uint64_t{64} << 20), "out of memory");
}

// Started by anyone but the program (or after the program ended before it set the limits), the
// reader refuses to read at all.
TEST(IsolatedWorkbookSourceTest, ReaderStartedWithoutLimitsReadsNothing) {
    const std::string reader = ROUTEFINDER_READER;
    const std::string file = (FixturesFolder() / "route4.xlsx").string();
    char* const argv[] = {const_cast<char*>(reader.c_str()), nullptr};
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, kReaderWorkbookDescriptor, file.c_str(), O_RDONLY,
                                     0);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    rlimit mine{};
    ASSERT_EQ(getrlimit(RLIMIT_CPU, &mine), 0);
    const rlimit unlimited{RLIM_INFINITY, mine.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_CPU, &unlimited), 0);  // as an ordinary shell leaves it
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, reader.c_str(), &actions, nullptr, argv, environ);
    setrlimit(RLIMIT_CPU, &mine);
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    ASSERT_EQ(spawned, 0);
    char byte = 0;
    EXPECT_EQ(read(output[0], &byte, 1), 0);  // nothing on its output
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kReaderExitUsage);
}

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
    EXPECT_TRUE(std::filesystem::equivalent(ReaderBeside(ROUTEFINDER_PROGRAM), expected));
}

struct Misbehaviour {
    const char* name;
    const char* mode;  // what the stand-in reader does, see misbehaving_reader.cpp
    std::string expected;
    int processorSeconds = 120;                 // generous: only "spin" is meant to meet it
    std::chrono::milliseconds wallTime = 120s;  // and only a spin under a low ceiling this one
    bool needsAddressSpaceLimit = false;
    std::uint64_t addressSpaceBytes = std::uint64_t{256} << 20;  // enough for the program itself
    std::chrono::milliseconds stallTime = 60s;  // only readers that stand still meet it
};

void PrintTo(const Misbehaviour& c, std::ostream* out) { *out << c.mode; }

class MisbehavingReaderTest : public testing::TestWithParam<Misbehaviour> {};

TEST_P(MisbehavingReaderTest, EndsInAClearFailure) {
    const Misbehaviour& c = GetParam();
    if (c.needsAddressSpaceLimit && !IsolatedWorkbookSource::LimitsAddressSpace()) {
        GTEST_SKIP() << "this build reads without an address-space limit";
    }
    TemporaryFolder folder;
    const auto file = folder.Path() / "MyExcelFile.xls";
    WriteBytes(file, c.mode);
    ReaderLimits limits;
    limits.addressSpaceBytes = c.addressSpaceBytes;
    limits.processorSeconds = c.processorSeconds;
    limits.wallTime = c.wallTime;
    limits.stallTime = c.stallTime;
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
constexpr const char* kStalled =
    "чтение прервано: программа чтения книг 0,5 с не расходовала процессорного времени (она "
    "зависла или её остановили)";

INSTANTIATE_TEST_SUITE_P(
    Readers, MisbehavingReaderTest,
    testing::Values(
        // Named as it ended: a sanitizer build's reader turns its SIGSEGV into an abort.
        Misbehaviour{"Segfault", "segfault", kCrashed + std::string(" (SIG")},
        Misbehaviour{"Abort", "abort", kCrashed + std::string(" (SIGABRT)")},
        // A call outside what reading needs ends it in its sandbox.
        Misbehaviour{"ForbiddenCall", "open-a-file", kCrashed + std::string(" (SIGSYS)")},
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
        // Waiting on nothing, or stopped, a reader uses no processor time: it is given up on
        // once that stands still, and the message says so rather than blaming the file.
        Misbehaviour{"EndlessWait", "sleep", kStalled, 120, 120s, false, 256 << 20, 500ms},
        Misbehaviour{"Stopped", "stop", kStalled, 120, 120s, false, 256 << 20, 500ms},
        // Working all along, it is given up on at the ceiling; its processor time runs on.
        Misbehaviour{"StillReadingAtTheCeiling", "spin",
                     "чтение прервано: программа чтения книг всё ещё читала файл через 1 с", 120,
                     1s},
        Misbehaviour{"EndlessMemory", "allocate", kOutOfMemory, 120, 120s, true},
        Misbehaviour{"EndlessMemoryInALibraryThread", "allocate-in-thread", kOutOfMemory, 120, 120s,
                     true},
        Misbehaviour{"LibraryException", "throw", "»: library failure"},
        Misbehaviour{"ExitWithoutMessage", "exit", "программа чтения книг завершилась с кодом 7"},
        Misbehaviour{"NoSandbox", "no-sandbox",
                     "программа чтения книг не смогла закрыть себя в песочнице и не стала читать "
                     "файл"},
        Misbehaviour{"NoOutput", "silent", kBadData}, Misbehaviour{"Garbage", "garbage", kBadData},
        Misbehaviour{"TruncatedMessage", "truncated", kBadData},
        Misbehaviour{"TrailingByte", "trailing", kBadData},
        Misbehaviour{"EndlessOutput", "flood",
                     "программа чтения книг прислала больше данных, чем вмещает лист"}),
    [](const testing::TestParamInfo<Misbehaviour>& param) { return param.param.name; });

}  // namespace
}  // namespace spreadsheet
