// The reader's sandbox, closed in a child process of the test: every call outside what reading
// needs ends the child with SIGSYS, and what reading needs still works.
#include "platform/spreadsheet/reader_process/reader_side/reader_sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/spreadsheet/reader_process/reader_side/workbook_reader_main.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using testing_support::FileBytes;
using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

constexpr std::string_view kWorkbookBytes = "PK\x03\x04 the workbook's bytes";

// What a child in the sandbox holds, and the paths it must not reach.
struct Held {
    int workbook = -1;
    int reply = -1;
    int other = -1;  // a descriptor open before the sandbox closed that is neither
    std::string someFile;
    std::string program;
};

enum class Ending { Works, KilledBySandbox, Aborts };

struct Call {
    const char* name;
    Ending ending;
    // The call; for Works, 0 when it did what it should.
    int (*make)(const Held&);
    bool strictBuildsOnly = false;  // lets through what the sanitizer build widens
    // Standard error is the other file, open for reading and writing, as `2<>log` leaves it.
    bool standardErrorIsAFile = false;
};

void PrintTo(const Call& call, std::ostream* out) { *out << call.name; }

int Returned(long result) { return result >= 0 ? 0 : 1; }

// i386's getpid through the 32-bit entry: the filter reads other numbers there.
long GetPidThrough32BitEntry() {
    long result = 20;
    asm volatile("int $0x80" : "+a"(result) : : "memory");
    return result;
}

const Call kCalls[] = {
    // What reading needs.
    {"PreadTheWorkbook", Ending::Works,
     [](const Held& held) {
         char bytes[4] = {};
         return pread(held.workbook, bytes, 4, 0) == 4 && std::memcmp(bytes, "PK\x03\x04", 4) == 0
                    ? 0
                    : 1;
     }},
    {"ReadAndSeekTheWorkbook", Ending::Works,
     [](const Held& held) {
         char byte = 0;
         return lseek(held.workbook, 1, SEEK_SET) == 1 && read(held.workbook, &byte, 1) == 1 &&
                        byte == 'K'
                    ? 0
                    : 1;
     }},
    // The kernel reads only the low half of an int argument, and so does the filter.
    {"ReadTheWorkbookWithHighBitsSet", Ending::Works,
     [](const Held& held) {
         char byte = 0;
         const long fd = (1L << 32) | held.workbook;
         return syscall(SYS_pread64, fd, &byte, 1, 0) == 1 && byte == 'P' ? 0 : 1;
     }},
    {"WriteTheReply", Ending::Works,
     [](const Held& held) { return write(held.reply, "reply", 5) == 5 ? 0 : 1; }},
    // The calls themselves, as where the system has no fast path for the clock.
    {"ReadTheClockWithoutItsFastPath", Ending::Works,
     [](const Held&) {
         timespec now{};
         timeval day{};
         return syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now) == 0 &&
                        syscall(SYS_gettimeofday, &day, nullptr) == 0 &&
                        syscall(SYS_time, nullptr) > 0
                    ? 0
                    : 1;
     }},
    {"SmallAndLargeMemory", Ending::Works,
     [](const Held&) {
         std::vector<std::unique_ptr<char[]>> blocks;
         for (const std::size_t size :
              {std::size_t{16}, std::size_t{4096}, std::size_t{1} << 20, std::size_t{256} << 20}) {
             blocks.push_back(std::make_unique<char[]>(size));
             std::memset(blocks.back().get(), 1, size);
         }
         // A large block grown in place.
         void* grown = std::malloc(std::size_t{64} << 20);
         grown = grown != nullptr ? std::realloc(grown, std::size_t{128} << 20) : nullptr;
         std::free(grown);
         return grown != nullptr ? 0 : 1;
     }},
    {"MemoryOfItsOwn", Ending::Works,
     [](const Held&) {
         const std::size_t size = std::size_t{8} << 20;
         void* pages =
             mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         if (pages == MAP_FAILED) return 1;
         std::memset(pages, 1, size);
         const bool ok = madvise(pages, size, MADV_DONTNEED) == 0 &&
                         mprotect(pages, size, PROT_READ) == 0 && munmap(pages, size) == 0;
         return ok ? 0 : 1;
     }},
    {"ThrowAndCatch", Ending::Works,
     [](const Held&) {
         try {
             throw std::runtime_error("damaged");
         } catch (const std::exception& failure) {
             return std::string(failure.what()) == "damaged" ? 0 : 1;
         }
     }},
    {"CloseTheWorkbook", Ending::Works,
     [](const Held& held) { return Returned(close(held.workbook)); }},
    {"Abort", Ending::Aborts,
     [](const Held&) {
         std::abort();
         return 1;
     }},

    // What a reader taken over by a file would try.
    {"OpenAFile", Ending::KilledBySandbox,
     [](const Held& held) { return Returned(open(held.someFile.c_str(), O_RDONLY)); }},
    {"OpenAtAFile", Ending::KilledBySandbox,
     [](const Held& held) {
         return Returned(static_cast<int>(
             syscall(SYS_openat, AT_FDCWD, held.someFile.c_str(), O_RDONLY | O_CLOEXEC)));
     }},
    {"CreateAFile", Ending::KilledBySandbox,
     [](const Held& held) { return Returned(creat((held.someFile + ".new").c_str(), 0600)); }},
    {"RemoveAFile", Ending::KilledBySandbox,
     [](const Held& held) { return Returned(unlink(held.someFile.c_str())); }},
    {"RenameAFile", Ending::KilledBySandbox,
     [](const Held& held) {
         return Returned(rename(held.someFile.c_str(), (held.someFile + ".moved").c_str()));
     }},
    {"LookAtAFile", Ending::KilledBySandbox,
     [](const Held& held) {
         struct stat status{};
         return Returned(stat(held.someFile.c_str(), &status));
     }},
    {"NetworkSocket", Ending::KilledBySandbox,
     [](const Held&) { return Returned(socket(AF_INET, SOCK_STREAM, 0)); }},
    {"LocalSocket", Ending::KilledBySandbox,
     [](const Held&) { return Returned(socket(AF_UNIX, SOCK_STREAM, 0)); }},
    {"StartAProgram", Ending::KilledBySandbox,
     [](const Held& held) {
         char* const argv[] = {const_cast<char*>(held.program.c_str()), nullptr};
         return Returned(execve(held.program.c_str(), argv, environ));
     }},
    {"Fork", Ending::KilledBySandbox,
     [](const Held&) {
         const pid_t pid = fork();
         if (pid == 0) _exit(0);
         return Returned(pid);
     }},
    {"StartAThread", Ending::KilledBySandbox,
     [](const Held&) {
         std::thread([] {}).join();
         return 0;
     }},
    {"SignalAnotherProcess", Ending::KilledBySandbox,
     [](const Held&) { return Returned(kill(getppid(), 0)); }},
    {"SignalAnotherProcessAsAbortDoes", Ending::KilledBySandbox,
     [](const Held&) {
         return Returned(syscall(SYS_tgkill, getppid(), getppid(), SIGABRT) == 0 ? 0 : -1);
     }},
    {"SignalItselfOtherwise", Ending::KilledBySandbox,
     [](const Held&) {
         return Returned(syscall(SYS_tgkill, getpid(), gettid(), SIGUSR1) == 0 ? 0 : -1);
     }},
    {"TraceItself", Ending::KilledBySandbox,
     [](const Held&) { return Returned(ptrace(PTRACE_TRACEME, 0, nullptr, nullptr)); }},
    {"WriteAnotherDescriptor", Ending::KilledBySandbox,
     [](const Held& held) { return Returned(write(held.other, "x", 1)); }, true},
    {"WriteTheWorkbook", Ending::KilledBySandbox,
     [](const Held& held) { return Returned(write(held.workbook, "x", 1)); }, true},
    {"WriteStandardError", Ending::KilledBySandbox,
     [](const Held&) { return Returned(write(STDERR_FILENO, "x", 1)); }, true},
    {"ReadAnotherDescriptor", Ending::KilledBySandbox,
     [](const Held& held) {
         char byte = 0;
         return Returned(pread(held.other, &byte, 1, 0));
     }},
    {"ExecutableMemory", Ending::KilledBySandbox,
     [](const Held&) {
         void* pages =
             mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         return pages == MAP_FAILED ? 1 : 0;
     }},
    // Through a shared writable mapping, a descriptor open for reading and writing could be
    // written without write().
    {"MapStandardErrorSharedAndWritable", Ending::KilledBySandbox,
     [](const Held&) {
         void* pages = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, STDERR_FILENO, 0);
         if (pages == MAP_FAILED) return 1;
         std::memcpy(pages, "OWNED", 5);
         return 0;
     },
     false, true},
    {"MapTheWorkbook", Ending::KilledBySandbox,
     [](const Held& held) {
         void* pages = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, held.workbook, 0);
         return pages == MAP_FAILED ? 1 : 0;
     }},
    {"MakeMemoryExecutable", Ending::KilledBySandbox,
     [](const Held&) {
         void* pages =
             mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
         if (pages == MAP_FAILED) return 1;
         return Returned(mprotect(pages, 4096, PROT_READ | PROT_EXEC));
     }},
    {"ChangeItsOwnRights", Ending::KilledBySandbox,
     [](const Held&) { return Returned(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0)); }},
    {"X32Call", Ending::KilledBySandbox,
     [](const Held&) { return Returned(syscall(__X32_SYSCALL_BIT + SYS_getpid)); }},
    {"CallThrough32BitEntry", Ending::KilledBySandbox,
     [](const Held&) { return Returned(GetPidThrough32BitEntry()); }},
};

// Whether the kernel takes 32-bit calls at all: where it does not, the attempt is a fault.
bool Has32BitEntry() {
    const pid_t child = fork();
    if (child == 0) _exit(GetPidThrough32BitEntry() > 0 ? 0 : 1);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

class ReaderSandboxTest : public testing::TestWithParam<Call> {};

TEST_P(ReaderSandboxTest, EndsAsTheFilterSays) {
    const Call& call = GetParam();
    if (call.strictBuildsOnly && ReaderSandboxWidenedForSanitizer()) {
        GTEST_SKIP() << "the sanitizer build's filter lets this through for its reports";
    }
    if (std::string_view(call.name) == "CallThrough32BitEntry" && !Has32BitEntry()) {
        GTEST_SKIP() << "this kernel has no 32-bit entry";
    }
    TemporaryFolder folder;
    const auto workbookPath = folder.Path() / "book.xlsx";
    const auto someFile = folder.Path() / "keys.txt";
    WriteBytes(workbookPath, std::string(kWorkbookBytes));
    WriteBytes(someFile, "secret");
    int reply[2];
    ASSERT_EQ(pipe(reply), 0);
    Held held;
    held.workbook = open(workbookPath.c_str(), O_RDONLY | O_CLOEXEC);
    held.other = open(someFile.c_str(), O_RDWR | O_CLOEXEC);
    held.reply = reply[1];
    held.someFile = someFile.string();
    held.program = ROUTEFINDER_READER;  // would only say how it is used
    ASSERT_GE(held.workbook, 0);
    ASSERT_GE(held.other, 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(reply[0]);
        if (call.standardErrorIsAFile) dup2(held.other, STDERR_FILENO);
        PrepareReaderForSandbox();
        if (!CloseReaderSandbox({held.workbook, held.reply}).empty()) _exit(90);
        _exit(call.make(held) == 0 ? 0 : 91);
    }
    close(reply[1]);
    std::string replied;
    char bytes[64];
    for (ssize_t got; (got = read(reply[0], bytes, sizeof bytes)) > 0;) {
        replied.append(bytes, static_cast<std::size_t>(got));
    }
    close(reply[0]);
    close(held.workbook);
    close(held.other);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    switch (call.ending) {
        case Ending::Works:
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << "status " << status << " (90: no sandbox, 91: the call failed)";
            break;
        case Ending::KilledBySandbox:
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "status " << status;
            break;
        case Ending::Aborts:
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "status " << status;
            break;
    }
    // Nothing the killed calls aimed at happened.
    EXPECT_EQ(FileBytes(someFile), "secret");
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"book.xlsx", "keys.txt"}));
    EXPECT_EQ(replied, std::string_view(call.name) == "WriteTheReply" ? "reply" : "");
}

INSTANTIATE_TEST_SUITE_P(Calls, ReaderSandboxTest, testing::ValuesIn(kCalls),
                         [](const testing::TestParamInfo<Call>& param) {
                             return std::string(param.param.name);
                         });

// Where the kernel offers Landlock, it alone already keeps the reader off the file system.
TEST(ReaderSandboxTest, LandlockAloneDeniesTheFileSystem) {
    if (LandlockAbi() == 0) GTEST_SKIP() << "no Landlock here: the seccomp filter holds alone";
    TemporaryFolder folder;
    const auto someFile = folder.Path() / "keys.txt";
    WriteBytes(someFile, "secret");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!DenyFileSystemWithLandlock().empty()) _exit(90);
        const bool denied = open(someFile.c_str(), O_RDONLY) < 0 && errno == EACCES &&
                            mkdir((folder.Path() / "new").c_str(), 0700) < 0 && errno == EACCES;
        _exit(denied ? 0 : 91);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " (90: Landlock refused, 91: a file was reached)";
    EXPECT_EQ(folder.Files(), std::vector<std::string>{"keys.txt"});
}

// The first value of a line of /proc/<pid>/<file>, such as "CapEff" of status or "Max open
// files" (the soft limit) of limits; empty when there is none.
std::string ProcValue(pid_t pid, const char* file, const std::string& field) {
    std::ifstream lines("/proc/" + std::to_string(pid) + "/" + file);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(field, 0) == 0) {
            std::istringstream values(line.substr(field.size() + (line[field.size()] == ':')));
            std::string value;
            values >> value;
            return value;
        }
    }
    return {};
}

// Run as root the reader would hold every capability; in its sandbox it holds none, and it can
// open no descriptor, start no process and grow no file. Where the test does not run as root it
// takes every capability in a user namespace of its own.
TEST(ReaderSandboxTest, ClosedSandboxHoldsNoCapabilityAndNoRoomForNewResources) {
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(toParent[0]);
        close(toChild[1]);
        if (geteuid() != 0 && unshare(CLONE_NEWUSER) != 0) _exit(80);
        // What it holds before, for the parent to see that there was something to drop.
        const std::string held = ProcValue(getpid(), "status", "CapEff") + "\n";
        PrepareReaderForSandbox();
        // The child waits on its "workbook" until the parent has looked.
        if (!CloseReaderSandbox({toChild[0], toParent[1]}).empty()) _exit(90);
        char byte = 0;
        if (write(toParent[1], held.data(), held.size()) != static_cast<ssize_t>(held.size()) ||
            read(toChild[0], &byte, 1) < 0) {
            _exit(91);
        }
        _exit(0);
    }
    close(toParent[1]);
    close(toChild[0]);
    std::string heldBefore;
    for (char byte = 0; read(toParent[0], &byte, 1) == 1 && byte != '\n';) heldBefore += byte;
    std::vector<std::string> seen;
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"}) {
        seen.push_back(std::string(set) + " " + ProcValue(child, "status", set));
    }
    for (const char* limit : {"Max open files", "Max processes", "Max file size"}) {
        seen.push_back(std::string(limit) + " " + ProcValue(child, "limits", limit));
    }
    close(toChild[1]);
    close(toParent[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 80) {
        GTEST_SKIP() << "neither root nor a user namespace here";
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << " (90: no sandbox, 91: the reply or the workbook failed)";
    const std::string none = "0000000000000000";
    ASSERT_EQ(heldBefore.size(), none.size());
    EXPECT_NE(heldBefore, none) << "the child held no capability to drop";
    std::vector<std::string> expected = {"CapInh " + none, "CapPrm " + none, "CapEff " + none,
                                         "CapAmb " + none, "Max processes 0"};
    // The sanitizer build keeps its pipes and its reports to a file.
    if (!ReaderSandboxWidenedForSanitizer()) {
        expected.insert(expected.begin() + 4, "Max open files 0");
        expected.push_back("Max file size 0");
    } else {
        seen.erase(seen.begin() + 4);
        seen.pop_back();
    }
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace spreadsheet
