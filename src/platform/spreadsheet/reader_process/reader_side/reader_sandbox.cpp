#include "platform/spreadsheet/reader_process/reader_side/reader_sandbox.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/spreadsheet/formats/address_sanitizer.h"
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace spreadsheet {
namespace {

std::string SystemError(const char* what) {
    return std::string(what) + " (ошибка " + std::to_string(errno) + ")";
}

#if defined(__x86_64__)

// A condition on one argument of a call; a call whose arguments fail one is killed.
struct Argument {
    enum class Test { OneOf, NoBitsOf };
    int index = 0;
    Test test = Test::OneOf;
    // OneOf compares the low 32 bits, which is all the kernel reads of an int argument.
    std::initializer_list<std::uint32_t> values;
    std::uint64_t mask = 0;
};

Argument OneOf(int index, std::initializer_list<std::uint32_t> values) {
    return {index, Argument::Test::OneOf, values, 0};
}
Argument NoBitsOf(int index, std::uint64_t mask) {
    return {index, Argument::Test::NoBitsOf, {}, mask};
}

constexpr std::uint32_t ArgumentLow(int index) {
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) +
                                      8 * static_cast<std::size_t>(index));
}
constexpr std::uint32_t ArgumentHigh(int index) { return ArgumentLow(index) + 4; }

// A filter written as a list of allowed calls, each rule a block that either returns or falls
// through to the next; a call no rule allows is killed at the end.
class Filter {
  public:
    explicit Filter(std::uint32_t kill) : kill_(kill) {
        // Another architecture's numbers would mean other calls: only x86-64's, without x32's.
        Load(offsetof(seccomp_data, arch));
        Jump(BPF_JEQ, AUDIT_ARCH_X86_64, 1, 0);
        Return(kill_);
        Load(offsetof(seccomp_data, nr));
        Jump(BPF_JGE, __X32_SYSCALL_BIT, 0, 1);
        Return(kill_);
    }

    void Allow(int call, std::initializer_list<Argument> arguments = {}) {
        Load(offsetof(seccomp_data, nr));
        const std::size_t check = code_.size();
        Jump(BPF_JEQ, static_cast<std::uint32_t>(call), 0, 0);
        std::vector<std::size_t> toKill;
        for (const Argument& argument : arguments) {
            if (argument.test == Argument::Test::OneOf) {
                Load(ArgumentLow(argument.index));
                std::vector<std::size_t> toNext;
                for (const std::uint32_t value : argument.values) {
                    toNext.push_back(code_.size());
                    Jump(BPF_JEQ, value, 0, 0);
                }
                toKill.push_back(code_.size());
                Jump(BPF_JA, 0, 0, 0);
                for (const std::size_t at : toNext) code_[at].jt = Distance(at, code_.size());
            } else {
                for (const auto& [offset, bits] :
                     {std::pair{ArgumentHigh(argument.index),
                                static_cast<std::uint32_t>(argument.mask >> 32)},
                      std::pair{ArgumentLow(argument.index),
                                static_cast<std::uint32_t>(argument.mask)}}) {
                    if (bits == 0) continue;
                    Load(offset);
                    toKill.push_back(code_.size());
                    Jump(BPF_JSET, bits, 0, 0);
                }
            }
        }
        Return(SECCOMP_RET_ALLOW);
        if (!toKill.empty()) {
            for (const std::size_t at : toKill) {
                if (BPF_OP(code_[at].code) == BPF_JA) {
                    code_[at].k = Distance(at, code_.size());
                } else {
                    code_[at].jt = Distance(at, code_.size());
                }
            }
            Return(kill_);
        }
        code_[check].jf = Distance(check, code_.size());
    }

    // Ends the list.
    std::vector<sock_filter> Finish() {
        Return(kill_);
        return code_;
    }

  private:
    void Load(std::size_t offset) {
        code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset)));
    }
    void Jump(std::uint16_t test, std::uint32_t value, std::uint8_t ifTrue, std::uint8_t ifFalse) {
        code_.push_back(BPF_JUMP(BPF_JMP | test | BPF_K, value, ifTrue, ifFalse));
    }
    void Return(std::uint32_t action) { code_.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }
    // Jumps are relative to the next instruction; a rule is far shorter than 256 of them.
    static std::uint8_t Distance(std::size_t from, std::size_t to) {
        return static_cast<std::uint8_t>(to - from - 1);
    }

    std::uint32_t kill_;
    std::vector<sock_filter> code_;
};

// What ends the process: the whole process where the kernel can (4.14 and later), so that the
// program sees SIGSYS whatever thread made the call.
std::uint32_t KillAction() {
    std::uint32_t action = SECCOMP_RET_KILL_PROCESS;
    if (syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &action) == 0) return action;
    return SECCOMP_RET_KILL_THREAD;
}

// The calls the reader was seen making once the sandbox closes (strace -f over every test
// workbook and a large one, docs/security.md), and those of glibc's malloc and abort. No signal
// handler is installed, so no rt_sigreturn: no frame forged on the stack can be returned to.
std::vector<sock_filter> ReaderFilter(const ReaderSandboxDescriptors& kept) {
    const auto workbook = static_cast<std::uint32_t>(kept.workbook);
    const auto reply = static_cast<std::uint32_t>(kept.reply);
    Filter filter(KillAction());
#ifdef ROUTEFINDER_ADDRESS_SANITIZER
    // The sanitizer build only. Its reports go to standard error, and UndefinedBehaviorSanitizer
    // tells readable memory from unreadable by writing it into a pipe of its own, a new pipe for
    // each type it checks. Its leak check at exit would need threads, ptrace and /proc, which
    // no filter worth the name allows: the reader skips it (RunWorkbookReader), and the tests
    // that read in process check the same reading code for leaks.
    // The first rule for a call decides: these come before the strict ones.
    filter.Allow(SYS_write);
    filter.Allow(SYS_pipe2);
    filter.Allow(SYS_pipe);
    // Its exit takes down the signal stack it set up, and its allocator gives other advice.
    filter.Allow(SYS_sigaltstack);
    filter.Allow(SYS_madvise);
#endif
    filter.Allow(SYS_pread64, {OneOf(0, {workbook})});
    filter.Allow(SYS_read, {OneOf(0, {workbook})});
    filter.Allow(SYS_lseek, {OneOf(0, {workbook})});
    filter.Allow(SYS_write, {OneOf(0, {reply})});
    // Closing can only take away.
    filter.Allow(SYS_close);
    // The allocator's memory, never executable: no code can be brought in. glibc's malloc
    // grows a heap with mprotect and a large block with mremap.
    filter.Allow(SYS_brk);
    filter.Allow(SYS_mmap, {NoBitsOf(2, PROT_EXEC)});
    filter.Allow(SYS_mprotect, {NoBitsOf(2, PROT_EXEC)});
    filter.Allow(SYS_munmap);
    filter.Allow(SYS_mremap);
    // The advice glibc's malloc gives: pages returned, and huge pages asked for.
    filter.Allow(SYS_madvise, {OneOf(2, {MADV_DONTNEED, MADV_HUGEPAGE})});
    // A once-only initialisation that completes wakes its waiters, even with none; only the
    // process-private operations.
    filter.Allow(SYS_futex,
                 {OneOf(1, {FUTEX_WAIT | FUTEX_PRIVATE_FLAG, FUTEX_WAKE | FUTEX_PRIVATE_FLAG})});
    // abort(): its signal to this very process and nothing else.
    filter.Allow(SYS_rt_sigprocmask);
    filter.Allow(SYS_getpid);
    filter.Allow(SYS_gettid);
    filter.Allow(SYS_tgkill, {OneOf(0, {static_cast<std::uint32_t>(getpid())}),
                              OneOf(2, {static_cast<std::uint32_t>(SIGABRT)})});
    filter.Allow(SYS_exit);
    filter.Allow(SYS_exit_group);
    return filter.Finish();
}

#endif  // __x86_64__

}  // namespace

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
#if defined(__x86_64__)
    // No-new-privileges first: nothing started from here could gain rights, and neither
    // Landlock nor the filter then needs a privilege.
    if (std::string failed = DenyFileSystemWithLandlock(); !failed.empty()) return failed;
    std::vector<sock_filter> code = ReaderFilter(kept);
    const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    if (syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &program) != 0) {
        return SystemError("не удалось установить фильтр системных вызовов");
    }
    return {};
#else
    // The filter is written for x86-64's calls; elsewhere the reader does not read unguarded.
    (void)kept;
    return "фильтр системных вызовов есть только для x86-64";
#endif
}

}  // namespace spreadsheet
