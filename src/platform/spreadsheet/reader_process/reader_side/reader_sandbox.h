// The reader process's sandbox: once closed, a reader taken over by a crafted file can read its
// workbook, write its reply, use memory and end, and nothing else.
#pragma once

#include <string>

namespace spreadsheet {

// The descriptors the reader keeps.
struct ReaderSandboxDescriptors {
    int workbook = -1;  // read, pread and lseek only
    int reply = -1;     // write only
};

// Sets no-new-privileges, takes all file-system access away where the kernel has Landlock, and
// installs a seccomp filter on every thread that kills the process with SIGSYS on any system call
// but those reading needs. Irreversible. Empty when done; otherwise what could not be set, and
// the process must not read.
std::string CloseReaderSandbox(const ReaderSandboxDescriptors& kept);

// The Landlock part alone, no-new-privileges with it: no file-system access from here on where
// the kernel has Landlock, nothing where it has not. Empty when done; otherwise why not.
std::string DenyFileSystemWithLandlock();

// The Landlock ABI the kernel offers; 0 where it has none.
int LandlockAbi();

// Whether this build's filter lets through the calls AddressSanitizer's runtime makes (its
// reports to standard error, its leak check at exit); release and dev builds never do.
bool ReaderSandboxWidenedForSanitizer();

}  // namespace spreadsheet
