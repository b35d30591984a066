#include "platform/spreadsheet/formats/writer/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <random>
#include <system_error>

namespace spreadsheet {
namespace {

// As many links as the system itself follows.
constexpr int kMaxLinks = 40;
constexpr std::string_view kTemporaryMark = ".saving-";

[[noreturn]] void ThrowErrno(int error) { throw std::system_error(error, std::generic_category()); }

// The file a chain of symbolic links leads to; the path itself when it is no link or nothing
// is there yet.
std::filesystem::path FollowLinks(std::filesystem::path path, struct stat& info, bool& exists) {
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        if (lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) ThrowErrno(errno);
            exists = false;
            return path;
        }
        if (!S_ISLNK(info.st_mode)) {
            exists = true;
            return path;
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) ThrowErrno(error.value());
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    ThrowErrno(ELOOP);
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666) & ~mask;
}

// Temporary files of this target that saves which are no longer running left behind.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& prefix) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;  // the save itself will say what is wrong with the folder
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = name.substr(prefix.size());
        pid_t pid = 0;
        const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        if (parsed.ec != std::errc() || parsed.ptr == rest.data() || *parsed.ptr != '-') continue;
        if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;  // still saving
        struct stat info{};
        if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == geteuid()) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

}  // namespace

std::string ReplacingFile::TemporaryPrefix(const std::filesystem::path& target) {
    // Step by step: GCC 12 at -O3 takes "." + name + mark for an overlapping copy (-Wrestrict).
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += kTemporaryMark;
    return prefix;
}

ReplacingFile::ReplacingFile(const std::filesystem::path& target, const FileCalls& calls)
    : calls_(calls) {
    struct stat info{};
    bool exists = false;
    file_ = FollowLinks(target, info, exists);
    if (file_.filename().empty()) ThrowErrno(EISDIR);
    folder_ = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
    mode_t mode = NewFileMode();
    if (exists) {
        if (S_ISDIR(info.st_mode)) ThrowErrno(EISDIR);
        // The user's own "read-only", which even an administrator's save respects.
        const bool noWriteBit = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        if (noWriteBit || (access(file_.c_str(), W_OK) != 0 && errno == EACCES)) {
            throw ReplaceRefused("файл доступен только для чтения");
        }
        mode = info.st_mode & 07777;
    }
    RemoveStaleTemporaries(folder_, TemporaryPrefix(file_));
    OpenTemporary(mode);
    if (exists && (info.st_uid != geteuid() || info.st_gid != getegid())) {
        // Keeps the owner where the system lets us; the mode is set again after it, since a
        // change of owner clears the set-id bits.
        if (fchown(fd_, info.st_uid, info.st_gid) != 0 &&
            fchown(fd_, static_cast<uid_t>(-1), info.st_gid) != 0) {
            // Neither kept: the new file is ours, as any file we make is.
        }
    }
    if (fchmod(fd_, mode) != 0) ThrowErrno(errno);
}

std::string ReplacingFile::NewTemporaryName() const {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = TemporaryPrefix(file_) + std::to_string(getpid()) + "-";
    for (int i = 0; i < 8; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return (folder_ / name).string();
}

void ReplacingFile::OpenTemporary(mode_t mode) {
    // Unnamed until it is complete, so a save killed midway leaves nothing behind. The link
    // that names it goes through /proc.
    if (calls_.unnamedTemporary && access("/proc/self/fd", X_OK) == 0) {
        fd_ = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) return;
        // Other failures say what is wrong with the folder; these only that the file system
        // has no unnamed files.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowErrno(errno);
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
        const std::string name = NewTemporaryName();
        fd_ = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            named_ = name;
        } else if (errno != EEXIST || attempt > 100) {
            ThrowErrno(errno);
        }
    }
}

void ReplacingFile::Commit() {
    // On the disk before the rename, so that a crash cannot leave an empty file under the name.
    if (calls_.fsync(fd_) != 0) ThrowErrno(errno);
    if (named_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; named_.empty(); ++attempt) {
            const std::string name = NewTemporaryName();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named_ = name;
            } else if (errno != EEXIST || attempt > 100) {
                ThrowErrno(errno);
            }
        }
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) ThrowErrno(errno);
    if (rename(named_.c_str(), file_.c_str()) != 0) ThrowErrno(errno);
    named_.clear();
    // The new name itself on the disk too.
    const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        static_cast<void>(calls_.fsync(folder));
        close(folder);
    }
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) close(fd_);
    if (!named_.empty()) unlink(named_.c_str());
}

}  // namespace spreadsheet
