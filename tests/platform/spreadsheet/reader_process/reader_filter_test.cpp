// The reader's seccomp filter as the kernel would run it, for x86-64 and for arm64, through a
// small BPF interpreter of the test's own: every call number from 0 to 599, x32's numbers and
// another architecture's calls. Only the calls this file lists, which docs/security.md lists too,
// may ever be allowed, and their conditions hold as documented.
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/spreadsheet/reader_process/reader_side/reader_sandbox.h"

namespace spreadsheet {
namespace {

// Checks a generated seccomp program without installing it. FilterFor builds the program for one
// architecture, Interpreter walks it over a made-up seccomp_data, and each test compares the set
// of actions reached with the set it expects. Two tests leave the arguments open and sweep call
// numbers, to show what can be allowed at all; the third feeds the concrete arguments of Cases, to
// show where a condition draws its line. Numbers turns call names into numbers for the
// architecture under test, so the same lists serve both. The process id built into the filter must
// be the one Cases uses, so both take it from getpid() in the test process.
constexpr std::uint32_t kX32Bit = 0x40000000;
// The descriptors the filter is built around. Cases tries 2 and 4 as descriptors that are neither,
// so changing these values means checking those cases too.
constexpr int kWorkbook = 3;
constexpr int kReply = 1;

// A call's number on x86-64 and on arm64 (the kernel's tables: arch/x86/entry/syscalls and
// include/uapi/asm-generic/unistd.h); none where the architecture lacks it.
struct CallNumbers {
    std::optional<std::uint32_t> x86_64;
    std::optional<std::uint32_t> arm64;
};

// Callers look names up with at(), so a call listed in DocumentedCalls or Cases but absent here
// throws and fails the test instead of being passed over.
const std::map<std::string, CallNumbers>& Numbers() {
    static const std::map<std::string, CallNumbers> numbers = {
        {"read", {0, 63}},
        {"write", {1, 64}},
        {"close", {3, 57}},
        {"lseek", {8, 62}},
        {"mmap", {9, 222}},
        {"mprotect", {10, 226}},
        {"munmap", {11, 215}},
        {"brk", {12, 214}},
        {"rt_sigprocmask", {14, 135}},
        {"pread64", {17, 67}},
        {"mremap", {25, 216}},
        {"madvise", {28, 233}},
        {"getpid", {39, 172}},
        {"exit", {60, 93}},
        {"gettimeofday", {96, 169}},
        {"gettid", {186, 178}},
        {"time", {201, std::nullopt}},
        {"futex", {202, 98}},
        {"clock_gettime", {228, 113}},
        {"exit_group", {231, 94}},
        {"tgkill", {234, 131}},
        // The sanitizer build's.
        {"pipe", {22, std::nullopt}},
        {"pipe2", {293, 59}},
        {"sigaltstack", {131, 132}},
    };
    return numbers;
}

// The calls the reader may make: the table of reader_sandbox.cpp and docs/security.md.
std::vector<std::string> DocumentedCalls() {
    std::vector<std::string> calls = {
        "pread64",       "read",         "lseek",     "write",          "close",   "brk",
        "mmap",          "mprotect",     "munmap",    "mremap",         "madvise", "futex",
        "clock_gettime", "gettimeofday", "time",      "rt_sigprocmask", "getpid",  "gettid",
        "tgkill",        "exit",         "exit_group"};
    // In a build that is not widened these names stay out of the list, so their numbers, such as
    // 293 for pipe2 on x86-64, must then be killed like any other undocumented call.
    if (ReaderSandboxWidenedForSanitizer()) {
        calls.insert(calls.end(), {"pipe", "pipe2", "sigaltstack"});
    }
    return calls;
}

struct Architecture {
    const char* name;
    SandboxArchitecture architecture;
    std::uint32_t audit;  // how the kernel names it in seccomp_data
    // Picks the column of CallNumbers to read: Numbers().at("read").*numbers gives 0 through the
    // x86-64 entry and 63 through the arm64 one.
    std::optional<std::uint32_t> CallNumbers::* numbers;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the bytes of the struct.
void PrintTo(const Architecture& architecture, std::ostream* out) { *out << architecture.name; }

const Architecture kArchitectures[] = {
    {"X86_64", SandboxArchitecture::X86_64, AUDIT_ARCH_X86_64, &CallNumbers::x86_64},
    {"Arm64", SandboxArchitecture::Arm64, AUDIT_ARCH_AARCH64, &CallNumbers::arm64},
};

// Runs a classic BPF program over one call as the kernel's seccomp does, and collects the actions
// it ends in. With `anyArguments`, the arguments and the instruction pointer are unknown: a jump
// that depends on them is followed both ways, so the actions are every one some arguments reach.
class Interpreter {
  public:
    // The program is kept by reference, so it must outlive the interpreter; the tests hold it in a
    // local variable declared before it.
    Interpreter(const std::vector<sock_filter>& program, bool anyArguments)
        : program_(program), anyArguments_(anyArguments) {}

    // Starts from an empty set and a known zero accumulator, so one interpreter can serve
    // thousands of calls without results of one leaking into the next.
    std::set<std::uint32_t> Actions(const seccomp_data& call) {
        actions_.clear();
        Step(call, 0, Accumulator{});
        return actions_;
    }

  private:
    // Passed to Step by value, so each side of a split goes on with its own copy. Once known is
    // false, value must not decide a jump.
    struct Accumulator {
        std::uint32_t value = 0;
        bool known = true;
    };

    // Returns void because the ASSERT macros and FAIL need it. They leave only the current Step,
    // so after a failure in a split-off branch the outer one still runs its own side. The loop
    // comes to an end because offsets are unsigned and counted from the next instruction: every
    // jump goes forward.
    void Step(const seccomp_data& call, std::size_t at, Accumulator a) {
        for (;;) {
            // Needed even though jumpTo checks its target: EXPECT there only records the failure
            // and goes on, and this check stops the walk before program_ is read out of range.
            ASSERT_LT(at, program_.size()) << "ran off the end of the program";
            const sock_filter& op = program_[at];
            // Offsets count from the instruction after the jump: at 5, an offset of 2 leads to 8
            // and an offset of 0 to 6.
            const auto jumpTo = [&](std::size_t offset) {
                const std::size_t target = at + 1 + offset;
                EXPECT_LT(target, program_.size()) << "a jump out of the program at " << at;
                return target;
            };
            switch (op.code) {
                case BPF_LD | BPF_W | BPF_ABS: {
                    // A load takes one aligned 32-bit word, so a 64-bit argument is seen as two
                    // halves: args[0] lies at offset 16, with its low half there and its high half
                    // at 20 on these little-endian architectures.
                    ASSERT_TRUE(op.k % 4 == 0 && op.k + 4 <= sizeof(seccomp_data))
                        << "a load from " << op.k;
                    // The call number at offset 0 and the architecture at 4 come before the
                    // instruction pointer, so they stay known and jumps on them are still decided.
                    const bool free =
                        anyArguments_ && op.k >= offsetof(seccomp_data, instruction_pointer);
                    std::memcpy(&a.value, reinterpret_cast<const char*>(&call) + op.k, 4);
                    a.known = !free;
                    ++at;
                    break;
                }
                case BPF_ALU | BPF_AND | BPF_K:
                    // Leaves known as it was: a masked unknown word still counts as unknown,
                    // whatever the mask.
                    a.value &= op.k;
                    ++at;
                    break;
                case BPF_RET | BPF_K:
                    actions_.insert(op.k);
                    return;
                case BPF_JMP | BPF_JA:
                    // An unconditional jump takes its offset from the 32-bit k; the conditional
                    // ones below use the 8-bit jt and jf.
                    at = jumpTo(op.k);
                    break;
                case BPF_JMP | BPF_JEQ | BPF_K:
                case BPF_JMP | BPF_JGT | BPF_K:
                case BPF_JMP | BPF_JGE | BPF_K:
                case BPF_JMP | BPF_JSET | BPF_K: {
                    // Both targets are worked out before one is chosen, so a bad offset is
                    // reported even on the side this call does not take.
                    const std::size_t ifTrue = jumpTo(op.jt);
                    const std::size_t ifFalse = jumpTo(op.jf);
                    // The true side runs to its end in a recursive Step while this loop carries on
                    // with the false side. Earlier outcomes are not remembered, so two tests of
                    // the same word count as independent: "equals 1" and then "equals 2" may both
                    // be followed as true. The result can thus hold an action that no real
                    // argument reaches, but it leaves out none that one does, which is what a
                    // proof of "only killed" needs.
                    if (!a.known) {
                        Step(call, ifTrue, a);
                        at = ifFalse;
                        break;
                    }
                    bool holds = false;
                    switch (BPF_OP(op.code)) {
                        case BPF_JEQ:
                            holds = a.value == op.k;
                            break;
                        case BPF_JGT:
                            holds = a.value > op.k;
                            break;
                        case BPF_JGE:
                            holds = a.value >= op.k;
                            break;
                        // Of the four jumps that lead here only BPF_JSET is left: it holds when
                        // any bit of k is set in the value.
                        default:
                            holds = (a.value & op.k) != 0;
                            break;
                    }
                    at = holds ? ifTrue : ifFalse;
                    break;
                }
                default:
                    FAIL() << "an instruction this interpreter does not know: " << op.code;
            }
        }
    }

    const std::vector<sock_filter>& program_;
    bool anyArguments_;
    std::set<std::uint32_t> actions_;
};

// The architecture is a parameter, not the host's, so both filters are tested on either machine.
// EXPECT is used because a function returning a value cannot use ASSERT; callers therefore check
// for an empty program themselves before they run it.
std::vector<sock_filter> FilterFor(const Architecture& architecture) {
    const ReaderFilter filter =
        ReaderFilterProgram(architecture.architecture, {kWorkbook, kReply}, getpid());
    EXPECT_EQ(filter.failure, "");
    EXPECT_FALSE(filter.program.empty());
    return filter.program;
}

// Compared as a whole set: a single path ending in any other action, even another kind of refusal,
// makes the comparison fail.
const std::set<std::uint32_t> kKilled = {SECCOMP_RET_KILL_PROCESS};

class ReaderFilterTest : public testing::TestWithParam<Architecture> {};

TEST_P(ReaderFilterTest, OnlyTheDocumentedCallsAreEverAllowed) {
    const Architecture& architecture = GetParam();
    const std::vector<sock_filter> program = FilterFor(architecture);
    ASSERT_FALSE(program.empty());
    std::map<std::uint32_t, std::string> documented;
    for (const std::string& name : DocumentedCalls()) {
        // A call the architecture lacks adds nothing, so its number elsewhere gets no pass: 201 is
        // time on x86-64, but on arm64 it must be killed.
        if (const auto number = Numbers().at(name).*architecture.numbers)
            documented[*number] = name;
    }
    Interpreter interpreter(program, true);
    seccomp_data call{};
    call.arch = architecture.audit;
    // The sweep runs well past 293, the highest number in the table above.
    for (std::uint32_t number = 0; number < 600; ++number) {
        call.nr = static_cast<int>(number);
        std::set<std::uint32_t> actions = interpreter.Actions(call);
        const auto found = documented.find(number);
        if (found == documented.end()) {
            EXPECT_EQ(actions, kKilled) << "call " << number;
        } else {
            // Allowed for some arguments, killed (if at all) for the others.
            EXPECT_TRUE(actions.contains(SECCOMP_RET_ALLOW)) << found->second;
            // With the allowing path taken out, what remains must be nothing, for a call allowed
            // whatever its arguments, or the kill alone, for one with conditions.
            actions.erase(SECCOMP_RET_ALLOW);
            EXPECT_TRUE(actions.empty() || actions == kKilled) << found->second;
        }
        // x32's numbers are x86-64's with a bit set; on arm64 the same numbers are no call.
        call.nr = static_cast<int>(kX32Bit | number);
        EXPECT_EQ(interpreter.Actions(call), kKilled) << "x32 call " << number;
    }
}

TEST_P(ReaderFilterTest, AnotherArchitecturesCallsAreKilled) {
    const Architecture& architecture = GetParam();
    const std::vector<sock_filter> program = FilterFor(architecture);
    ASSERT_FALSE(program.empty());
    Interpreter interpreter(program, true);
    // The element type is spelled out because the audit constants do not all have the same integer
    // type. Both tested architectures are in the list, so each filter also meets the other's
    // calls; its own is skipped below.
    for (const std::uint32_t other : std::initializer_list<std::uint32_t>{
             AUDIT_ARCH_I386, AUDIT_ARCH_X86_64, AUDIT_ARCH_AARCH64, AUDIT_ARCH_ARM,
             AUDIT_ARCH_RISCV64, 0}) {
        if (other == architecture.audit) continue;
        seccomp_data call{};
        call.arch = other;
        for (std::uint32_t number = 0; number < 600; ++number) {
            call.nr = static_cast<int>(number);
            EXPECT_EQ(interpreter.Actions(call), kKilled)
                << std::hex << other << " call " << number;
        }
    }
}

// One call with its arguments, and whether the filter lets it through.
struct Case {
    const char* what;
    const char* call;
    // In the order of the call's parameters; those left out stay zero in seccomp_data.
    std::vector<std::uint64_t> arguments;
    bool allowed;
    bool strictBuildsOnly = false;  // the sanitizer build allows it for its reports
};

// The lowest bit of a register's upper half: kHigh | kWorkbook is 0x100000003, whose low word is
// still 3.
constexpr std::uint64_t kHigh = std::uint64_t{1} << 32;
// An int argument of -1 as a caller passes it: the whole register, or its low half only.
constexpr std::uint64_t kMinusOne = ~std::uint64_t{0};
constexpr std::uint64_t kMinusOneLow = 0xFFFFFFFFu;

std::vector<Case> Cases() {
    const auto process = static_cast<std::uint64_t>(getpid());
    constexpr std::uint64_t kReadWrite = PROT_READ | PROT_WRITE;
    constexpr std::uint64_t kPrivate = MAP_PRIVATE | MAP_ANONYMOUS;
    return {
        {"ReadTheWorkbook", "read", {kWorkbook}, true},
        // Only the low half of an int argument counts, as for the kernel.
        {"ReadTheWorkbookWithHighBitsSet", "read", {kHigh | kWorkbook}, true},
        {"ReadAnotherDescriptor", "read", {2}, false},
        {"PreadTheWorkbook", "pread64", {kWorkbook}, true},
        {"PreadTheReply", "pread64", {kReply}, false},
        {"SeekTheWorkbook", "lseek", {kWorkbook}, true},
        {"SeekAnother", "lseek", {4}, false},
        {"WriteTheReply", "write", {kReply}, true},
        {"WriteStandardError", "write", {2}, false, true},
        {"WriteTheWorkbook", "write", {kWorkbook}, false, true},
        {"AnonymousMemory", "mmap", {0, 4096, kReadWrite, kPrivate, kMinusOne, 0}, true},
        {"AnonymousMemoryLowMinusOne",
         "mmap",
         {0, 4096, kReadWrite, kPrivate, kMinusOneLow, 0},
         true},
        {"SharedWritableMappingOfStandardError",
         "mmap",
         {0, 4096, kReadWrite, MAP_SHARED, 2, 0},
         false},
        {"PrivateMappingOfTheWorkbook",
         "mmap",
         {0, 4096, PROT_READ, MAP_PRIVATE, kWorkbook, 0},
         false},
        {"AnonymousFlagWithADescriptor",
         "mmap",
         {0, 4096, kReadWrite, MAP_SHARED | MAP_ANONYMOUS, 2, 0},
         false},
        {"ExecutableMemory",
         "mmap",
         {0, 4096, PROT_READ | PROT_EXEC, kPrivate, kMinusOne, 0},
         false},
        {"ProtectReadWrite", "mprotect", {0, 4096, kReadWrite}, true},
        {"MakeExecutable", "mprotect", {0, 4096, PROT_READ | PROT_EXEC}, false},
        {"ReturnPages", "madvise", {0, 4096, MADV_DONTNEED}, true},
        {"AskForHugePages", "madvise", {0, 4096, MADV_HUGEPAGE}, true},
        {"RemovePages", "madvise", {0, 4096, MADV_REMOVE}, false, true},
        {"PrivateWait", "futex", {0, FUTEX_WAIT | FUTEX_PRIVATE_FLAG}, true},
        {"PrivateWake", "futex", {0, FUTEX_WAKE | FUTEX_PRIVATE_FLAG}, true},
        {"SharedWait", "futex", {0, FUTEX_WAIT}, false},
        {"Requeue", "futex", {0, FUTEX_CMP_REQUEUE | FUTEX_PRIVATE_FLAG}, false},
        {"AbortItself", "tgkill", {process, process, SIGABRT}, true},
        {"AbortAnother", "tgkill", {process + 1, process + 1, SIGABRT}, false},
        {"SignalItselfOtherwise", "tgkill", {process, process, SIGUSR1}, false},
        {"ReadTheClock", "clock_gettime", {CLOCK_MONOTONIC}, true},
        {"ReadTheTimeOfDay", "gettimeofday", {0, 0}, true},
        {"ReadTheTime", "time", {0}, true},
        {"End", "exit_group", {0}, true},
    };
}

TEST_P(ReaderFilterTest, ConditionsHoldAsDocumented) {
    const Architecture& architecture = GetParam();
    const std::vector<sock_filter> program = FilterFor(architecture);
    ASSERT_FALSE(program.empty());
    // With known arguments no jump splits, so each call ends in exactly one action and the
    // expected set has one element.
    Interpreter interpreter(program, false);
    int checked = 0;
    for (const Case& c : Cases()) {
        if (c.strictBuildsOnly && ReaderSandboxWidenedForSanitizer()) continue;
        const auto number = Numbers().at(c.call).*architecture.numbers;
        if (!number) continue;  // arm64 has no time(): its C library asks clock_gettime
        seccomp_data call{};
        call.arch = architecture.audit;
        call.nr = static_cast<int>(*number);
        for (std::size_t i = 0; i < c.arguments.size(); ++i) call.args[i] = c.arguments[i];
        const std::set<std::uint32_t> expected = {c.allowed ? SECCOMP_RET_ALLOW
                                                            : SECCOMP_RET_KILL_PROCESS};
        EXPECT_EQ(interpreter.Actions(call), expected) << c.what;
        ++checked;
    }
    // Guards against cases dropping out unnoticed. Of the 32 cases, a widened build skips 3 and
    // arm64 skips time, which leaves 28 at the least; adding or removing a case moves this number.
    EXPECT_GE(checked, 28);
}

INSTANTIATE_TEST_SUITE_P(Architectures, ReaderFilterTest, testing::ValuesIn(kArchitectures),
                         [](const testing::TestParamInfo<Architecture>& param) {
                             // The name becomes the last part of the test's name, so it must be
                             // unique and made of letters, digits or underscores.
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace spreadsheet
