// Saving over a user's file keeps what the user had: permission bits, links, a read-only file,
// the old file on any failure, and no temporary files left by saves that died midway.
#include "platform/spreadsheet/formats/writer/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/sheet_checks.h"
#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using spreadsheet_test::FailureOf;
using testing_support::FileBytes;
using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

// Plain text, not a workbook. The tests compare these bytes after a failed save, and successful
// saves replace them without needing to understand them.
const std::string kEarlier = "the earlier workbook";

// Fills B1 with 42 and A2 with the text "05", which SavedCells gives back as "42|05".
Workbook SmallBook() {
    Workbook book("Книга1");
    Sheet& sheet = book.AddSheet("My Sheet Name");
    sheet.SetNumber(1, 2, 42);
    sheet.SetText(2, 1, "05");
    return book;
}

// The saved workbook, as our reader sees it: B1 and A2.
std::string SavedCells(const std::filesystem::path& file) {
    // Kept in a local variable because the sheet reference below points into the book and is used
    // until the result is built.
    const auto book = ReadWorkbookFile(file);
    const Sheet& sheet = *book->SheetAt(0);
    return std::to_string(static_cast<int>(sheet.Get(1, 2).number)) + "|" +
           std::string(sheet.Get(2, 1).text);
}

// The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
// 0640. A failed stat gives 0, which equals none of the modes expected here, so a missing file
// fails the comparison. Links are followed.
mode_t ModeOf(const std::filesystem::path& file) {
    struct stat info{};
    if (stat(file.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

class PermissionsTest : public testing::TestWithParam<mode_t> {};

TEST_P(PermissionsTest, TheNewFileKeepsTheOldFilesPermissionBits) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    WriteBytes(file, kEarlier);
    // chmod ignores the umask, so the old file has exactly the mode under test.
    ASSERT_EQ(chmod(file.c_str(), GetParam()), 0);

    WriteWorkbookFile(SmallBook(), file);

    // Checked before the chmod below, which may add the owner's read bit.
    EXPECT_EQ(ModeOf(file), GetParam());
    // A write-only file is read back only after its owner may read it again.
    ASSERT_EQ(chmod(file.c_str(), GetParam() | S_IRUSR), 0);
    EXPECT_EQ(SavedCells(file), "42|05");
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"book.xlsx"});
}

// All of these include the owner's write bit, as a file without it is refused in
// AReadOnlyFileIsNotReplaced. With the common umask 022 a newly created file could not get 0664,
// since 0664 without 022 is 0644, so that mode has to be set explicitly.
INSTANTIATE_TEST_SUITE_P(Modes, PermissionsTest, testing::Values(0600, 0640, 0604, 0664, 0200),
                         [](const auto& param) {
                             // "Mode0640" takes 8 characters and a terminator, so 16 bytes are
                             // enough.
                             char name[16];
                             std::snprintf(name, sizeof name, "Mode%04o", param.param);
                             return std::string(name);
                         });

TEST(ReplacingFileTest, ANewFileGetsTheUsualPermissions) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    // The umask belongs to the whole process, so it is put back straight after the save. The usual
    // 0666 for new files without 022 gives the 0644 expected below.
    const mode_t mask = umask(022);
    WriteWorkbookFile(SmallBook(), file);
    umask(mask);
    EXPECT_EQ(ModeOf(file), 0644U);
}

// Renaming over a file needs write permission on the folder, not on the file, so the file's own
// mode would not stop a replacement. The writer has to notice it and refuse.
TEST(ReplacingFileTest, AReadOnlyFileIsNotReplaced) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    WriteBytes(file, kEarlier);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);

    const std::string message = FailureOf([&] { WriteWorkbookFile(SmallBook(), file); });

    EXPECT_EQ(message, "Не удалось сохранить книгу «" + file.string() +
                           "»: файл доступен только для чтения");
    EXPECT_EQ(FileBytes(file), kEarlier);
    EXPECT_EQ(ModeOf(file), 0444U);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"book.xlsx"});
}

// Describes a link at book.xlsx and the file it finally leads to. The other links form a flat list
// of pairs, so its length must be even.
struct LinkCase {
    std::string name;
    std::string linkText;                 // what the link at book.xlsx says
    std::vector<std::string> otherLinks;  // more links in data/: name, then what it says
    std::string target;                   // the file reached, inside data/
    bool targetExists;
};

class SymbolicLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(SymbolicLinkTest, TheLinkStaysAndTheFileItLeadsToIsReplaced) {
    const LinkCase& c = GetParam();
    TemporaryFolder folder;
    const auto data = folder.Path() / "data";
    std::filesystem::create_directory(data);
    std::vector<std::string> expected{c.target};
    // Steps through the pairs. Writing the condition as i + 1 < size avoids subtracting from an
    // unsigned size, which would wrap round for the empty list.
    for (std::size_t i = 0; i + 1 < c.otherLinks.size(); i += 2) {
        // A relative link is resolved from the folder that holds it, so "real.xlsx" inside data/
        // means data/real.xlsx.
        std::filesystem::create_symlink(c.otherLinks[i + 1], data / c.otherLinks[i]);
        expected.push_back(c.otherLinks[i]);
    }
    // Directory iteration has no fixed order, so both lists of names are sorted before they are
    // compared.
    std::sort(expected.begin(), expected.end());
    const auto target = data / c.target;
    if (c.targetExists) {
        WriteBytes(target, kEarlier);
        // Differs from the 0644 a new file gets under umask 022, so losing the old mode would be
        // visible.
        ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    }
    const auto link = folder.Path() / "book.xlsx";
    std::filesystem::create_symlink(c.linkText, link);

    WriteWorkbookFile(SmallBook(), link);

    // Fatal, because read_symlink throws if the save has put a regular file in the link's place.
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), c.linkText);
    EXPECT_EQ(SavedCells(target), "42|05");
    // A target that did not exist has no old mode to keep; its permissions would depend on the
    // umask of the test run.
    if (c.targetExists) {
        EXPECT_EQ(ModeOf(target), 0600U);
    }
    // Nothing else in either folder: the temporary file went beside the target and is gone.
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"book.xlsx", "data"}));
    std::vector<std::string> inData;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        inData.push_back(entry.path().filename().string());
    }
    std::sort(inData.begin(), inData.end());
    EXPECT_EQ(inData, expected);
}

// ThroughAnotherLink goes from book.xlsx to data/hop.xlsx and on to data/real.xlsx. Both links
// must remain, and the workbook must land in the last file.
INSTANTIATE_TEST_SUITE_P(
    Links, SymbolicLinkTest,
    testing::Values(
        LinkCase{"Relative", "data/real.xlsx", {}, "real.xlsx", true},
        LinkCase{"ToAFileNotMadeYet", "data/new.xlsx", {}, "new.xlsx", false},
        LinkCase{
            "ThroughAnotherLink", "data/hop.xlsx", {"hop.xlsx", "real.xlsx"}, "real.xlsx", true}),
    [](const auto& param) { return param.param.name; });

// Following the links would not end, so the save must give up with a message and leave a.xlsx a
// link.
TEST(ReplacingFileTest, LinksGoingInACircleAreReported) {
    TemporaryFolder folder;
    std::filesystem::create_symlink("b.xlsx", folder.Path() / "a.xlsx");
    std::filesystem::create_symlink("a.xlsx", folder.Path() / "b.xlsx");
    const std::string message =
        FailureOf([&] { WriteWorkbookFile(SmallBook(), folder.Path() / "a.xlsx"); });
    EXPECT_NE(message.find("ссылки по этому пути ведут по кругу"), std::string::npos) << message;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "a.xlsx"));
}

// Stand-ins for the system calls: a disk that fills up after the first block, a flush that
// fails.
int failingError = 0;
// Has the signature of pwrite, which leaves no room for the wanted error, so that comes from
// failingError. The test must set it before saving.
ssize_t FailingWrite(int, const void*, std::size_t, off_t) {
    errno = failingError;
    return -1;
}
// Passes the first write on to pwrite and fails the following ones. The counter is static and
// outlives a save, so a write at offset 0 starts it again; otherwise the next case would fail on
// its first block.
ssize_t WriteThenFail(int fd, const void* data, std::size_t size, off_t offset) {
    static int calls = 0;
    if (offset == 0) calls = 0;
    if (++calls > 1) return FailingWrite(fd, data, size, offset);
    return pwrite(fd, data, size, offset);
}
int FailingFsync(int) {
    errno = failingError;
    return -1;
}

struct DiskFailureCase {
    std::string name;
    FileCalls calls;
    int error;
    std::string reason;
};

class DiskFailureTest : public testing::TestWithParam<DiskFailureCase> {};

TEST_P(DiskFailureTest, SaysWhyInRussianAndKeepsTheOldFile) {
    const DiskFailureCase& c = GetParam();
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    WriteBytes(file, kEarlier);
    failingError = c.error;
    // Enough cells that the file takes more than one block.
    Workbook book("Книга1");
    Sheet& sheet = book.AddSheet("Лист1");
    // Gives 500,000 numbers that differ between neighbours, 12645 at R1C1 and 17371 at R1C2, so
    // they compress less well than repeated values. If the file fitted one block, WriteThenFail
    // would not reach its failing call and the save would succeed.
    for (int r = 1; r <= 1000; ++r) {
        for (int col = 1; col <= 500; ++col)
            sheet.SetNumber(r, col, (r * 7919 + col * 104729) % 100003);
    }

    const std::string message = FailureOf([&] { WriteWorkbookFile(book, file, c.calls); });

    // Compared as a prefix, so the message may go on with further detail after the reason.
    const std::string expected = "Не удалось сохранить книгу «" + file.string() + "»: " + c.reason;
    EXPECT_EQ(message.substr(0, expected.size()), expected) << message;
    EXPECT_EQ(FileBytes(file), kEarlier);
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"book.xlsx"});
}

FileCalls Calls(FileOutput::WriteCall write, int (*fsync)(int), bool unnamed) {
    FileCalls calls;
    calls.write = write;
    calls.fsync = fsync;
    calls.unnamedTemporary = unnamed;
    return calls;
}

// A full disk is tried with both kinds of temporary file. ENOSPC and EDQUOT must give the same
// text, and EOWNERDEAD stands for errors with no wording of their own.
INSTANTIATE_TEST_SUITE_P(
    Failures, DiskFailureTest,
    testing::Values(DiskFailureCase{"DiskFull", Calls(WriteThenFail, ::fsync, true), ENOSPC,
                                    "на диске нет места"},
                    DiskFailureCase{"DiskFullNamedTemporary", Calls(WriteThenFail, ::fsync, false),
                                    ENOSPC, "на диске нет места"},
                    DiskFailureCase{"QuotaExceeded", Calls(FailingWrite, ::fsync, true), EDQUOT,
                                    "на диске нет места"},
                    DiskFailureCase{"WriteError", Calls(WriteThenFail, ::fsync, false), EIO,
                                    "ошибка ввода-вывода на диске"},
                    DiskFailureCase{"FlushError", Calls(::pwrite, FailingFsync, true), EIO,
                                    "ошибка ввода-вывода на диске"},
                    DiskFailureCase{"UncommonError", Calls(FailingWrite, ::fsync, true), EOWNERDEAD,
                                    "системная ошибка"}),
    [](const auto& param) { return param.param.name; });

// The device that is always full, for the reporting path without any stand-in.
TEST(ReplacingFileTest, TheAlwaysFullDeviceReportsAFullDisk) {
    const int fd = open("/dev/full", O_WRONLY);
    if (fd < 0) GTEST_SKIP() << "no /dev/full here";
    FileOutput out(fd, ::pwrite);
    const std::string block(300 * 1024, 'x');
    int error = 0;
    // The error may surface in either call, depending on how much the output holds back, so both
    // are inside. If neither throws, error stays 0 and the last check fails.
    try {
        out.Write(block.data(), block.size());
        out.Flush();
    } catch (const std::system_error& failure) {
        error = failure.code().value();
    }
    close(fd);
    EXPECT_EQ(error, ENOSPC);
}

// A save killed in the middle of writing: the unnamed temporary vanishes with the process; a
// named one stays until the next save of the same file removes it. A temporary of a save that
// is still running stays.
class KilledSaveTest : public testing::TestWithParam<bool> {};

ssize_t DieWhileWriting(int, const void*, std::size_t, off_t) {
    // SIGKILL cannot be caught, so no destructor or cleanup code runs, as in a real kill. The
    // return only satisfies the signature.
    raise(SIGKILL);
    return -1;
}

TEST_P(KilledSaveTest, LeavesNoTemporaryFilesBehindForLong) {
    const bool unnamed = GetParam();
    TemporaryFolder folder;
    const auto file = folder.Path() / "book.xlsx";
    WriteBytes(file, kEarlier);
    // Carries the id of the test process itself, which is alive throughout, so later saves must
    // take it for a save in progress.
    const std::string running =
        ReplacingFile::TemporaryPrefix(file) + std::to_string(getpid()) + "-running";
    WriteBytes(folder.Path() / running, "another save, still going");

    // The save has to die in a child process, or the signal would end the test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WriteWorkbookFile(SmallBook(), file, Calls(DieWhileWriting, ::fsync, unnamed));
        // Reached only if the save returns without dying. It stops the child from running on as a
        // second copy of the tests, and the parent then fails at WIFSIGNALED.
        _exit(0);
    }
    int status = 0;
    // A killed process keeps its id until it is waited for, so this comes before the next save,
    // which has to find the owner gone.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(FileBytes(file), kEarlier);
    const auto afterKill = folder.Files();
    // Two files are book.xlsx and the running save's temporary; the third is the named temporary
    // of the killed child.
    EXPECT_EQ(afterKill.size(), unnamed ? 2U : 3U);

    WriteWorkbookFile(SmallBook(), file);
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{running, "book.xlsx"}));
    EXPECT_EQ(SavedCells(file), "42|05");
}

INSTANTIATE_TEST_SUITE_P(Temporaries, KilledSaveTest, testing::Values(true, false),
                         [](const auto& param) { return param.param ? "Unnamed" : "Named"; });

}  // namespace
}  // namespace spreadsheet
