// The reader process's sandbox: once closed, a reader taken over by a crafted file can read its
// workbook, write its reply, use memory, read the clock and end, and nothing else.
#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace spreadsheet {

// The descriptors the reader keeps.
struct ReaderSandboxDescriptors {
    int workbook = -1;  // read, pread and lseek only
    int reply = -1;     // write only
};

// Sets no-new-privileges, takes all file-system access away where the kernel has Landlock, lets
// the process open no descriptor, start no process and grow no file (resource limits of 0),
// drops every capability it holds (run as root), and installs ReaderFilterProgram on every
// thread. Irreversible. Empty when done; otherwise what could not be set, and the process must
// not read.
std::string CloseReaderSandbox(const ReaderSandboxDescriptors& kept);

// The Landlock part alone, no-new-privileges with it: no file-system access from here on where
// the kernel has Landlock, nothing where it has not. Empty when done; otherwise why not.
std::string DenyFileSystemWithLandlock();

// The Landlock ABI the kernel offers; 0 where it has none.
int LandlockAbi();

// The architectures whose system calls the filter is written and checked for.
enum class SandboxArchitecture { X86_64, Arm64 };

// The architecture this build runs on, when the filter is written for it; elsewhere the reader
// does not read.
std::optional<SandboxArchitecture> NativeSandboxArchitecture();

// The seccomp filter as the kernel runs it, for `architecture`'s system calls: it allows the calls
// of the table in reader_sandbox.cpp (docs/security.md lists them) with their conditions, and
// kills the process on every other call, on x32's calls and on another architecture's. `process`
// is the process abort() may signal. Empty with `failure` set when it could not be written.
struct ReaderFilter {
    std::vector<sock_filter> program;
    std::string failure;
};
ReaderFilter ReaderFilterProgram(SandboxArchitecture architecture,
                                 const ReaderSandboxDescriptors& kept, pid_t process);

// Whether this build's filter lets through the calls AddressSanitizer's runtime makes (its
// reports to standard error, its leak check at exit); release and dev builds never do.
bool ReaderSandboxWidenedForSanitizer();

}  // namespace spreadsheet
