#include "platform/spreadsheet/reader_process/reader_side/reader_sandbox.h"

#include <linux/capability.h>
#include <linux/futex.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/spreadsheet/formats/address_sanitizer.h"
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace spreadsheet {
namespace {

std::string SystemError(const char* what) {
    return std::string(what) + " (ошибка " + std::to_string(errno) + ")";
}

// A condition on an int argument: (argument & mask) == value. The kernel reads only the low 32
// bits of an int, so only those are compared, whatever a caller leaves in the high ones.
struct Condition {
    unsigned index = 0;
    std::uint32_t mask = 0;
    std::uint32_t value = 0;

    bool operator==(const Condition&) const = default;
};

Condition Is(unsigned index, std::uint32_t value) { return {index, ~std::uint32_t{0}, value}; }
Condition HasBits(unsigned index, std::uint32_t bits) { return {index, bits, bits}; }
Condition LacksBits(unsigned index, std::uint32_t bits) { return {index, bits, 0}; }

// A call allowed when all of its conditions hold; a call with several entries is allowed when
// any one entry's do. A name the architecture lacks is left out there.
struct AllowedCall {
    std::string_view name;
    std::vector<Condition> conditions;

    bool operator==(const AllowedCall&) const = default;
};

// Every call the reader may make once the sandbox is closed; docs/security.md has the same table.
// They are the calls the reader was seen making (strace -f over every test workbook and a large
// one), those of glibc's malloc and abort, and the clock. No signal handler is installed, so no
// rt_sigreturn: no frame forged on the stack can be returned to.
std::vector<AllowedCall> ReaderAllowedCalls(const ReaderSandboxDescriptors& kept, pid_t process) {
    const auto workbook = static_cast<std::uint32_t>(kept.workbook);
    const auto reply = static_cast<std::uint32_t>(kept.reply);
    constexpr auto kNoDescriptor = static_cast<std::uint32_t>(-1);
    std::vector<AllowedCall> calls = {
        {"pread64", {Is(0, workbook)}},
        {"read", {Is(0, workbook)}},
        {"lseek", {Is(0, workbook)}},
        {"write", {Is(0, reply)}},
        // Closing can only take away.
        {"close", {}},
        // The allocator's memory: anonymous only, so that no file can be written through a
        // shared mapping of a descriptor, and never executable, so that no code can be brought
        // in. glibc's malloc grows a heap with mprotect and a large block with mremap, which
        // moves only mappings made here.
        {"brk", {}},
        {"mmap", {LacksBits(2, PROT_EXEC), HasBits(3, MAP_ANONYMOUS), Is(4, kNoDescriptor)}},
        {"mprotect", {LacksBits(2, PROT_EXEC)}},
        {"munmap", {}},
        {"mremap", {}},
        // The advice glibc's malloc gives: pages returned, and huge pages asked for.
        {"madvise", {Is(2, MADV_DONTNEED)}},
        {"madvise", {Is(2, MADV_HUGEPAGE)}},
        // A once-only initialisation that completes wakes its waiters, even with none; only the
        // process-private operations.
        {"futex", {Is(1, FUTEX_WAIT | FUTEX_PRIVATE_FLAG)}},
        {"futex", {Is(1, FUTEX_WAKE | FUTEX_PRIVATE_FLAG)}},
        // The clock, where the system's fast path (the vDSO) does not answer without a call.
        {"clock_gettime", {}},
        {"gettimeofday", {}},
        {"time", {}},
        // abort(): its signal to this very process and nothing else.
        {"rt_sigprocmask", {}},
        {"getpid", {}},
        {"gettid", {}},
        {"tgkill", {Is(0, static_cast<std::uint32_t>(process)), Is(2, SIGABRT)}},
        {"exit", {}},
        {"exit_group", {}},
    };
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
    // The sanitizer build only. Its reports go to standard error, and UndefinedBehaviorSanitizer
    // tells readable memory from unreadable by writing it into a pipe of its own, a new pipe for
    // each type it checks. Its exit takes down the signal stack it set up, and its allocator
    // gives other advice. Its leak check at exit would need threads, ptrace and /proc, which no
    // filter worth the name allows: the reader skips it (RunWorkbookReader), and the tests that
    // read in process check the same reading code for leaks.
    for (AllowedCall& call : calls) {
        if (call.name == "write" || call.name == "madvise") call.conditions.clear();
    }
    calls.erase(std::unique(calls.begin(), calls.end()), calls.end());
    calls.insert(calls.end(), {{"pipe", {}}, {"pipe2", {}}, {"sigaltstack", {}}});
#endif
    return calls;
}

std::uint32_t SeccompArchitecture(SandboxArchitecture architecture) {
    switch (architecture) {
        case SandboxArchitecture::X86_64:
            return SCMP_ARCH_X86_64;
        case SandboxArchitecture::Arm64:
            return SCMP_ARCH_AARCH64;
    }
    return SCMP_ARCH_NATIVE;
}

struct ReleaseFilter {
    void operator()(void* context) const { seccomp_release(context); }
};

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int Get() const { return fd_; }

  private:
    int fd_;
};

std::string SeccompError(const char* what, int result) {
    return std::string(what) + " (ошибка " + std::to_string(-result) + ")";
}

// Drops every capability the process holds (it holds some when run as root): what the sandbox
// denies must not be what a privilege allows. The bounding set goes first, while CAP_SETPCAP
// may still be held, then the ambient, effective, permitted and inheritable sets.
std::string DropCapabilities() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct held[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, held) != 0) return SystemError("не удалось узнать права");
    if (std::all_of(std::begin(held), std::end(held), [](const __user_cap_data_struct& set) {
            return set.effective == 0 && set.permitted == 0 && set.inheritable == 0;
        })) {
        return {};
    }
    for (int capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability) {
        prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);  // refused without CAP_SETPCAP: harmless
    }
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capset, &header, none) != 0) {
        return SystemError("не удалось отказаться от прав");
    }
    return {};
}

// No descriptor opened, no process started and no file grown from here on. The descriptors held
// stay usable; what is already open is all reading needs. The sanitizer build keeps its pipes
// and its reports to a standard error that may be a file.
std::string LimitNewResources() {
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return SystemError("не удалось запретить процессы");
    if (ReaderSandboxWidenedForSanitizer()) return {};
    if (setrlimit(RLIMIT_NOFILE, &none) != 0 || setrlimit(RLIMIT_FSIZE, &none) != 0) {
        return SystemError("не удалось запретить новые файлы");
    }
    return {};
}

}  // namespace

std::optional<SandboxArchitecture> NativeSandboxArchitecture() {
#if defined(__x86_64__) && !defined(__ILP32__)
    return SandboxArchitecture::X86_64;
#elif defined(__aarch64__) && !defined(__ILP32__)
    return SandboxArchitecture::Arm64;
#else
    return std::nullopt;
#endif
}

ReaderFilter ReaderFilterProgram(SandboxArchitecture architecture,
                                 const ReaderSandboxDescriptors& kept, pid_t process) {
    // The whole process where the kernel can (4.14 and later), so that the program sees SIGSYS
    // whatever thread made the call.
    const std::uint32_t kill = seccomp_api_get() >= 3 ? SCMP_ACT_KILL_PROCESS : SCMP_ACT_KILL;
    const std::unique_ptr<void, ReleaseFilter> context(seccomp_init(kill));
    if (!context) return {{}, "фильтр системных вызовов не создан"};
    const std::uint32_t target = SeccompArchitecture(architecture);
    // Only the target's calls: another architecture's numbers, and x32's, mean other calls.
    if (target != seccomp_arch_native()) {
        if (const int added = seccomp_arch_add(context.get(), target); added != 0) {
            return {{}, SeccompError("фильтр: архитектура не добавлена", added)};
        }
        if (const int removed = seccomp_arch_remove(context.get(), SCMP_ARCH_NATIVE);
            removed != 0) {
            return {{}, SeccompError("фильтр: архитектура не убрана", removed)};
        }
    }
    if (const int set = seccomp_attr_set(context.get(), SCMP_FLTATR_ACT_BADARCH, kill); set != 0) {
        return {{}, SeccompError("фильтр: действие для чужой архитектуры не задано", set)};
    }
    for (const AllowedCall& call : ReaderAllowedCalls(kept, process)) {
        const std::string name(call.name);
        if (seccomp_syscall_resolve_name_arch(target, name.c_str()) < 0) continue;
        // libseccomp takes the number this build knows the call by, and finds the target's.
        const int number = seccomp_syscall_resolve_name(name.c_str());
        std::vector<scmp_arg_cmp> compares;
        for (const Condition& condition : call.conditions) {
            compares.push_back(
                {condition.index, SCMP_CMP_MASKED_EQ, condition.mask, condition.value});
        }
        if (const int added =
                seccomp_rule_add_array(context.get(), SCMP_ACT_ALLOW, number,
                                       static_cast<unsigned>(compares.size()), compares.data());
            added != 0) {
            return {{},
                    SeccompError(("фильтр: правило для " + name + " не принято").c_str(), added)};
        }
    }
    // libseccomp writes the program to a descriptor: a file in memory, read back whole.
    const Descriptor written(memfd_create("reader-filter", MFD_CLOEXEC));
    if (written.Get() < 0) return {{}, SystemError("фильтр: нет файла в памяти")};
    if (const int exported = seccomp_export_bpf(context.get(), written.Get()); exported != 0) {
        return {{}, SeccompError("фильтр не записан", exported)};
    }
    const off_t size = lseek(written.Get(), 0, SEEK_END);
    constexpr off_t kMostBytes = BPF_MAXINSNS * off_t{sizeof(sock_filter)};
    if (size <= 0 || size > kMostBytes || size % off_t{sizeof(sock_filter)} != 0) {
        return {{}, "фильтр записан неверно"};
    }
    ReaderFilter filter;
    filter.program.resize(static_cast<std::size_t>(size) / sizeof(sock_filter));
    if (pread(written.Get(), filter.program.data(), static_cast<std::size_t>(size), 0) != size) {
        return {{}, SystemError("фильтр не прочитан")};
    }
    return filter;
}

// Landlock: no file-system right at all, and (ABI 4 on) no TCP, (ABI 6 on) no signals or
// abstract sockets beyond the process. The numbers are the kernel's, spelled out for older
// headers.
std::string DenyFileSystemWithLandlock() {
    // Landlock takes no privilege either, only this.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return SystemError("не удалось запретить новые права");
    }
#if defined(SYS_landlock_create_ruleset) && defined(SYS_landlock_restrict_self)
    const int abi = LandlockAbi();
    if (abi <= 0) return {};  // the seccomp filter alone holds
    struct {
        std::uint64_t fileSystem = 0;
        std::uint64_t network = 0;
        std::uint64_t scoped = 0;
    } ruleset;
    std::size_t size = sizeof ruleset.fileSystem;
    ruleset.fileSystem = (std::uint64_t{1} << 13) - 1;           // ABI 1: execute to make_sym
    if (abi >= 2) ruleset.fileSystem |= std::uint64_t{1} << 13;  // refer
    if (abi >= 3) ruleset.fileSystem |= std::uint64_t{1} << 14;  // truncate
    if (abi >= 5) ruleset.fileSystem |= std::uint64_t{1} << 15;  // ioctl on devices
    if (abi >= 4) {
        ruleset.network = 0x3;  // bind and connect TCP
        size += sizeof ruleset.network;
    }
    if (abi >= 6) {
        ruleset.scoped = 0x3;  // abstract unix sockets and signals
        size += sizeof ruleset.scoped;
    }
    const long fd = syscall(SYS_landlock_create_ruleset, &ruleset, size, 0);
    if (fd < 0) return SystemError("Landlock: набор правил не создан");
    const long restricted = syscall(SYS_landlock_restrict_self, fd, 0);
    close(static_cast<int>(fd));
    if (restricted != 0) return SystemError("Landlock: ограничение не принято");
#endif
    return {};
}

int LandlockAbi() {
#if defined(SYS_landlock_create_ruleset)
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return abi < 0 ? 0 : static_cast<int>(abi);
#else
    return 0;
#endif
}

bool ReaderSandboxWidenedForSanitizer() {
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
    return true;
#else
    return false;
#endif
}

std::string CloseReaderSandbox(const ReaderSandboxDescriptors& kept) {
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
    // The sanitizer's own preparation: it keeps the memory map its reports need.
    __sanitizer_sandbox_arguments arguments{};
    __sanitizer_sandbox_on_notify(&arguments);
#endif
    const std::optional<SandboxArchitecture> architecture = NativeSandboxArchitecture();
    if (!architecture) return "фильтр системных вызовов есть только для x86-64 и arm64";
    // Written while a descriptor can still be made for it.
    const ReaderFilter filter = ReaderFilterProgram(*architecture, kept, getpid());
    if (!filter.failure.empty()) return filter.failure;
    // No-new-privileges first: nothing started from here could gain rights, and neither
    // Landlock nor the filter then needs a privilege. Landlock's rules come in a descriptor,
    // before descriptors are limited.
    for (std::string (*step)() :
         {&DenyFileSystemWithLandlock, &LimitNewResources, &DropCapabilities}) {
        if (std::string failed = step(); !failed.empty()) return failed;
    }
    const sock_fprog program{static_cast<unsigned short>(filter.program.size()),
                             const_cast<sock_filter*>(filter.program.data())};
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) != 0) {
        return SystemError("не удалось установить фильтр системных вызовов");
    }
    return {};
}

}  // namespace spreadsheet
