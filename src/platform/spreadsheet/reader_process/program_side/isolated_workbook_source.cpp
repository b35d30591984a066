#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/spreadsheet/formats/address_sanitizer.h"
#include "platform/spreadsheet/formats/container/read_only_file.h"
#include "platform/spreadsheet/formats/encoding/utf8.h"
#include "platform/spreadsheet/formats/errors/read_error.h"
#include "platform/spreadsheet/formats/errors/workbook_file_error.h"
#include "platform/spreadsheet/reader_process/program_side/reply_buffer.h"
#include "platform/spreadsheet/reader_process/reply/reader_protocol.h"
#include "platform/spreadsheet/reader_process/reply/sheet_message.h"

namespace spreadsheet {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kDamagedOrTooLarge = "файл повреждён или слишком велик для чтения";

// A sanitizer build's reader writes its reports to the program's standard error; any other gets
// a pipe of its own.
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
constexpr bool kReaderHasOwnStandardError = false;
#else
constexpr bool kReaderHasOwnStandardError = true;
#endif

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& reason) {
    throw WorkbookFileError(WorkbookFileError::Step::Open, file, reason);
}

class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int Get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

struct Pipe {
    FileDescriptor read;
    FileDescriptor write;
};

Pipe MakePipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// The reader needs nothing from the environment. It is told to take its heap in huge pages
// where the system allows: a fresh process touches every page of a large sheet once, and with
// 4 KiB pages those first touches cost about as much processor time as the parsing. A sanitizer
// build's settings, when the tests give some, go along so that the reader reports as the rest.
std::vector<std::string> ReaderEnvironment() {
    std::vector<std::string> environment{"GLIBC_TUNABLES=glibc.malloc.hugetlb=1"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    return environment;
}

// The reader's standard input, output and error, the workbook at its place, its signals as a
// new program's, and none of the program's other open files. Without `errors` it keeps the
// program's standard error. posix_spawn, not fork: a fork would copy the program's page tables
// and make its every later write to memory fault once, which on a large table costs as much as
// the reading.
class SpawnSettings {
  public:
    SpawnSettings(int input, int output, int errors, int workbook) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        ok_ =
            posix_spawn_file_actions_adddup2(&actions_, input, STDIN_FILENO) == 0 &&
            posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO) == 0 &&
            (errors < 0 ||
             posix_spawn_file_actions_adddup2(&actions_, errors, STDERR_FILENO) == 0) &&
            posix_spawn_file_actions_adddup2(&actions_, workbook, kReaderWorkbookDescriptor) == 0 &&
            posix_spawn_file_actions_addclosefrom_np(&actions_, kReaderWorkbookDescriptor + 1) == 0;
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ok_ = ok_ && posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
              posix_spawnattr_setsigdefault(&attributes_, &all) == 0 &&
              posix_spawnattr_setflags(&attributes_,
                                       POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnSettings() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    [[nodiscard]] bool Ok() const { return ok_; }
    [[nodiscard]] const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    [[nodiscard]] const posix_spawnattr_t* Attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attributes_{};
    bool ok_ = false;
};

// How a child ended: its wait status and the processor time it used.
struct ChildEnd {
    int status = 0;
    std::chrono::milliseconds processorTime{0};
};

// How taking in the reply ended: the reader closed it, sent more than any sheet, or was given up
// on while it still ran.
enum class Ending { Complete, Oversized, Stalled, StillReading };

// Whether a running reader is still worth waiting for. Its processor time, from the kernel's
// clock for the process, must advance (or its reply grow) within the stall time: a reader that
// waits on nothing, or was stopped, uses none. A reader working slowly on a busy machine is
// waited for up to the ceiling; its processor-time limit bounds the work itself.
class ReaderWatch {
  public:
    ReaderWatch(pid_t pid, std::chrono::milliseconds stall, std::chrono::milliseconds ceiling)
        : stall_(stall), ceiling_(Clock::now() + ceiling), progress_(Clock::now()) {
        // The child is not reaped while it is watched, so the pid and its clock stay its own.
        // Without the clock only the ceiling holds.
        hasClock_ = clock_getcpuclockid(pid, &clock_) == 0;
        used_ = Used();
    }

    // The reply grew.
    void Progressed() { progress_ = Clock::now(); }

    // Why to give the reader up now, if it should be.
    std::optional<Ending> Verdict() {
        const Clock::time_point now = Clock::now();
        if (const std::int64_t used = Used(); used != used_) {
            used_ = used;
            progress_ = now;
        }
        if (now >= ceiling_) return Ending::StillReading;
        if (hasClock_ && now - progress_ >= stall_) return Ending::Stalled;
        return std::nullopt;
    }

    // How long a wait may last before the verdict can change.
    [[nodiscard]] int WaitMilliseconds() const {
        Clock::time_point next = ceiling_;
        if (hasClock_) next = std::min(next, progress_ + stall_);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        return static_cast<int>(std::clamp<std::int64_t>(left + 1, 1, INT_MAX));
    }

  private:
    // The process's processor time in nanoseconds, all its threads together.
    [[nodiscard]] std::int64_t Used() const {
        timespec time{};
        if (!hasClock_ || clock_gettime(clock_, &time) != 0) return used_;
        return std::int64_t{time.tv_sec} * 1000000000 + time.tv_nsec;
    }

    std::chrono::milliseconds stall_;
    Clock::time_point ceiling_;
    Clock::time_point progress_;
    clockid_t clock_{};
    bool hasClock_ = false;
    std::int64_t used_ = 0;
};

std::chrono::milliseconds ProcessorTime(const rusage& usage) {
    const auto ms = [](const timeval& time) {
        return std::chrono::milliseconds(std::int64_t{time.tv_sec} * 1000 + time.tv_usec / 1000);
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Kills and reaps the child on every path out, unless it was reaped already.
class Child {
  public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void Kill() { kill(pid_, SIGKILL); }
    // Blocks until the child ends; its wait status.
    int Wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }
    // How the child ended once it has; nothing, with `givenUp` saying why, when the watch gives
    // it up first.
    std::optional<ChildEnd> WaitWhileWorking(ReaderWatch& watch, Ending& givenUp) {
        const FileDescriptor exited(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
        for (auto pause = std::chrono::milliseconds(1);; pause = std::min(pause * 2, kMaxPause)) {
            ChildEnd end;
            rusage usage{};
            const pid_t done = wait4(pid_, &end.status, WNOHANG, &usage);
            if (done == pid_) {
                pid_ = -1;
                end.processorTime = ProcessorTime(usage);
                return end;
            }
            if (done < 0 && errno != EINTR) {
                // Reaped elsewhere (SIGCHLD ignored): its reply alone tells how it went.
                pid_ = -1;
                return ChildEnd{};
            }
            if (const std::optional<Ending> verdict = watch.Verdict()) {
                givenUp = *verdict;
                return std::nullopt;
            }
            if (exited.Get() >= 0) {
                pollfd ended{exited.Get(), POLLIN, 0};
                poll(&ended, 1, watch.WaitMilliseconds());
            } else {
                // No process descriptors on this system: look again a little later.
                const auto wait = std::min<std::int64_t>(pause.count(), watch.WaitMilliseconds());
                usleep(static_cast<useconds_t>(wait * 1000));
            }
        }
    }

  private:
    static constexpr std::chrono::milliseconds kMaxPause{20};
    pid_t pid_;
};

// The most one read takes from the reader's output.
constexpr std::size_t kReplyChunk = std::size_t{1} << 20;

// Reads the child's output until it closes it, exceeds any message or the watch gives it up.
Ending ReadReply(int fd, ReaderWatch& watch, ReplyBuffer& reply) {
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, watch.WaitMilliseconds()) > 0) {
            const ssize_t got = read(fd, reply.Room(kReplyChunk), kReplyChunk);
            if (got == 0 || (got < 0 && errno != EINTR)) return Ending::Complete;
            if (got > 0) {
                reply.Grew(static_cast<std::size_t>(got));
                watch.Progressed();
            }
            if (reply.Size() > kMaxSheetMessageBytes) return Ending::Oversized;
        }
        if (const std::optional<Ending> verdict = watch.Verdict()) return *verdict;
    }
}

// What the reader wrote to its standard error before its sandbox closed: its first line after
// the reader's name, when that is short, well-formed UTF-8; otherwise nothing. It never waits:
// the reader has ended.
std::string ReaderComplaint(int fd) {
    char bytes[512];
    const ssize_t got = fd >= 0 ? read(fd, bytes, sizeof bytes) : -1;
    if (got <= 0) return {};
    std::string_view line(bytes, static_cast<std::size_t>(got));
    line = line.substr(0, line.find('\n'));
    constexpr std::string_view kName = "routefinder-reader: ";
    if (line.starts_with(kName)) line.remove_prefix(kName.size());
    return IsUtf8(line) ? std::string(line) : std::string();
}

// The lower of `wanted` and the soft limit this process runs under.
rlim_t LowerLimit(rlim_t wanted, int resource) {
    rlimit own{};
    if (getrlimit(resource, &own) != 0 || own.rlim_cur == RLIM_INFINITY) return wanted;
    return std::min(wanted, own.rlim_cur);
}

ReaderLimits WithinOwnLimits(ReaderLimits limits) {
    limits.processorSeconds = static_cast<int>(std::max<rlim_t>(
        LowerLimit(static_cast<rlim_t>(std::max(limits.processorSeconds, 1)), RLIMIT_CPU), 1));
    limits.addressSpaceBytes = LowerLimit(limits.addressSpaceBytes, RLIMIT_AS);
    return limits;
}

std::string SecondsText(std::chrono::milliseconds time) {
    const auto ms = time.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " с";
    return std::to_string(ms / 1000) + "," + std::to_string(ms % 1000 / 100) + " с";
}

std::string MebiBytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " МБ"; }

// What a process gets for its own fault: a bad memory access, a bad instruction, an abort.
bool IsFaultSignal(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGABRT:
        case SIGSYS:
        case SIGTRAP:
            return true;
        default:
            return false;
    }
}

std::string SignalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : "номер " + std::to_string(signal);
}

}  // namespace

IsolatedWorkbookSource::IsolatedWorkbookSource(std::filesystem::path reader, ReaderLimits limits)
    : reader_(std::move(reader)), limits_(limits) {}

bool IsolatedWorkbookSource::LimitsAddressSpace() {
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

std::shared_ptr<Workbook> IsolatedWorkbookSource::Read(const std::filesystem::path& file) {
    // The program running out of memory while it takes in or decodes the reply goes on as
    // std::bad_alloc: it says nothing about the file, and the load reports it as such. More text
    // than a load may bring is the budget's refusal, SheetTextLimitError.
    return ReadInReader(file);
}

std::shared_ptr<Workbook> IsolatedWorkbookSource::ReadInReader(const std::filesystem::path& file) {
    const std::string reader = reader_.string();
    std::vector<std::string> environment = ReaderEnvironment();
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(reader.c_str()), nullptr};

    // The program opens the file, once: the reader gets the descriptor and never a path. The
    // file at the path may be a link; what it leads to must be a regular file.
    std::shared_ptr<const ReadOnlyFile> workbook;
    try {
        workbook = OpenWorkbookFile(file);
    } catch (const WorkbookReadError& failure) {
        Fail(file, failure.what());
    }
    // Below the reader's descriptor, its input or output would be laid over it.
    const bool low = workbook->Descriptor() <= kReaderWorkbookDescriptor;
    FileDescriptor raised(
        low ? fcntl(workbook->Descriptor(), F_DUPFD_CLOEXEC, kReaderWorkbookDescriptor + 1) : -1);
    if (low && raised.Get() < 0) {
        Fail(file, "не удалось запустить программу чтения книг: нет свободных дескрипторов");
    }
    const int workbookFd = low ? raised.Get() : workbook->Descriptor();

    // The reader waits for its input to close before it touches the file: by then its limits
    // are set.
    Pipe input = MakePipe();
    Pipe output = MakePipe();
    // Why the reader could not close its sandbox, a line at most: read once it has ended, never
    // waited for.
    Pipe errors = kReaderHasOwnStandardError ? MakePipe() : Pipe{};
    if (input.read.Get() < 0 || output.read.Get() < 0 ||
        (kReaderHasOwnStandardError && errors.read.Get() < 0) ||
        (errors.read.Get() >= 0 && fcntl(errors.read.Get(), F_SETFL, O_NONBLOCK) != 0)) {
        Fail(file, "не удалось запустить программу чтения книг: нет свободных дескрипторов");
    }
    // A larger pipe saves the reader and us some thousand turns on a large sheet.
    fcntl(output.read.Get(), F_SETPIPE_SZ, 1 << 20);

    pid_t pid = -1;
    int spawnError = EINVAL;
    {
        const SpawnSettings settings(input.read.Get(), output.write.Get(), errors.write.Get(),
                                     workbookFd);
        if (settings.Ok()) {
            spawnError = posix_spawn(&pid, reader.c_str(), settings.Actions(),
                                     settings.Attributes(), argv, envp.data());
        }
    }
    if (spawnError == ENOENT) Fail(file, "не найдена программа чтения книг «" + reader + "»");
    if (spawnError != 0) {
        Fail(file, "не удалось запустить программу чтения книг «" + reader + "» (ошибка " +
                       std::to_string(spawnError) + ")");
    }
    Child child(pid);
    input.read.Close();
    output.write.Close();
    errors.write.Close();
    raised.Close();
    workbook.reset();

    // The reader's limits are ours or lower: no process can raise its own hard limits, and a
    // user's ulimit on the program holds for what it starts.
    const ReaderLimits limits = WithinOwnLimits(limits_);
    const auto seconds = static_cast<rlim_t>(limits.processorSeconds);
    const rlimit noCore{0, 0};  // a crash on a damaged file leaves no core dump behind
    // SIGXCPU at the limit, SIGKILL a second later where the program's own limit allows.
    const rlimit processor{seconds, std::max(seconds, LowerLimit(seconds + 1, RLIMIT_CPU))};
    const rlimit addressSpace{limits.addressSpaceBytes, limits.addressSpaceBytes};
    if (prlimit(pid, RLIMIT_CORE, &noCore, nullptr) != 0 ||
        prlimit(pid, RLIMIT_CPU, &processor, nullptr) != 0 ||
        (LimitsAddressSpace() && prlimit(pid, RLIMIT_AS, &addressSpace, nullptr) != 0)) {
        Fail(file,
             "не удалось ограничить программу чтения книг (ошибка " + std::to_string(errno) + ")");
    }
    input.write.Close();

    ReaderWatch watch(pid, limits_.stallTime, limits_.wallTime);
    ReplyBuffer reply(kMaxSheetMessageBytes + kReplyChunk);
    Ending ending = ReadReply(output.read.Get(), watch, reply);
    output.read.Close();
    std::optional<ChildEnd> end;
    if (ending == Ending::Complete) end = child.WaitWhileWorking(watch, ending);
    if (!end) {
        child.Kill();
        child.Wait();
        switch (ending) {
            case Ending::Oversized:
                Fail(file, "программа чтения книг прислала больше данных, чем вмещает лист");
            case Ending::Stalled:
                Fail(file, "чтение прервано: программа чтения книг " +
                               SecondsText(limits_.stallTime) +
                               " не расходовала процессорного времени (она зависла или её "
                               "остановили)");
            case Ending::StillReading:
            case Ending::Complete:
                break;
        }
        Fail(file, "чтение прервано: программа чтения книг всё ещё читала файл через " +
                       SecondsText(limits_.wallTime));
    }

    const int status = end->status;
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // The processor-time limit sends SIGXCPU, and SIGKILL a second later to a reader that
        // would not stop; a SIGKILL before the limit came from elsewhere: we sent none.
        if (signal == SIGXCPU ||
            (signal == SIGKILL &&
             end->processorTime >= std::chrono::seconds(limits.processorSeconds))) {
            Fail(file, std::string(kDamagedOrTooLarge) + ": чтение заняло больше " +
                           std::to_string(limits.processorSeconds) + " с процессорного времени");
        }
        if (IsFaultSignal(signal)) {
            Fail(file, std::string(kDamagedOrTooLarge) +
                           ": программа чтения книг завершилась аварийно (" + SignalName(signal) +
                           ")");
        }
        Fail(file, "чтение прервано: программу чтения книг остановил сигнал " + SignalName(signal) +
                       " извне (его посылает другая программа, или система закрывает так "
                       "программу, когда ей не хватает памяти)");
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == kReaderExitNoSandbox) {
        const std::string why = ReaderComplaint(errors.read.Get());
        Fail(file,
             "программа чтения книг не смогла закрыть себя в песочнице и не стала читать файл" +
                 (why.empty() ? std::string() : " (" + why + ")"));
    }
    if (code == kReaderExitOutOfMemory) {
        Fail(file, std::string(kDamagedOrTooLarge) + ": на чтение не хватило " +
                       MebiBytes(limits.addressSpaceBytes) + " памяти");
    }
    if (code != 0) {
        Fail(file, std::string(kDamagedOrTooLarge) +
                       ": программа чтения книг завершилась с кодом " + std::to_string(code));
    }

    SheetMessage message;
    try {
        message =
            DecodeSheetMessage(reply.Bytes(), [&reply](std::size_t upTo) { reply.Release(upTo); });
    } catch (const SheetTextLimitError& error) {
        Fail(file, error.what());
    } catch (const SheetMessageError& error) {
        Fail(file,
             std::string("программа чтения книг прислала неверные данные (") + error.what() + ")");
    }
    switch (message.kind) {
        case SheetMessage::Kind::Failure:
            Fail(file, message.failure);
        case SheetMessage::Kind::Oversized:
            Fail(file, "первый лист слишком велик: " + std::to_string(message.lastCell.row) +
                           " строк × " + std::to_string(message.lastCell.column) +
                           " столбцов, а прочесть можно не более " + std::to_string(kMaxReadRows) +
                           " × " + std::to_string(kMaxReadColumns));
        case SheetMessage::Kind::Sheet:
            break;
    }
    message.book->SetFile(file);
    return message.book;
}

std::filesystem::path ReaderBeside(const std::filesystem::path& program) {
    // Never a path relative to the current folder, where anything could be waiting.
    if (!program.is_absolute()) return {};
    return (program.parent_path() / ROUTEFINDER_READER_FROM_PROGRAM).lexically_normal();
}

std::filesystem::path ReaderBesideProgram() {
    std::error_code error;  // no path on failure: reading then names the reader missing
    return ReaderBeside(std::filesystem::read_symlink("/proc/self/exe", error));
}

}  // namespace spreadsheet
