// A new version of a user's file, written beside it and put in its place in one step: the file
// under the name is always either the old one or the whole new one.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/spreadsheet/formats/container/zip_writer.h"

namespace spreadsheet {

// The system calls a save makes that a test may need to fail (a full disk, a failing flush), and
// whether to use an unnamed temporary file where the file system has them.
struct FileCalls {
    FileOutput::WriteCall write = ::pwrite;
    int (*fsync)(int fd) = ::fsync;
    bool unnamedTemporary = true;
};

// A refusal that is no system call's failure; the message is for the user.
class ReplaceRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Failures throw std::system_error with the errno of the call, or ReplaceRefused.
class ReplacingFile {
  public:
    // A symbolic link at target stays: the file it leads to is the one replaced. A file without
    // any write permission is not replaced. Temporary files that saves killed midway left in the
    // folder are removed.
    ReplacingFile(const std::filesystem::path& target, const FileCalls& calls);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Where the new content goes.
    [[nodiscard]] int Descriptor() const { return fd_; }
    // Flushes the new content to the disk and puts it in place of the old file, with the old
    // file's permission bits and owner.
    void Commit();

    // How the name of a save's temporary file for target begins, while the file has a name.
    static std::string TemporaryPrefix(const std::filesystem::path& target);

  private:
    void OpenTemporary(mode_t mode);
    std::string NewTemporaryName() const;

    const FileCalls& calls_;
    std::filesystem::path file_;    // the file to replace, links followed
    std::filesystem::path folder_;  // where it is
    int fd_ = -1;
    std::string named_;  // the temporary's path while it has a name
};

}  // namespace spreadsheet
