/*
 * Opens a regular file and reads it by offset, turning system errors into messages for the user.
 * OpenWorkbookFile checks the path before and after opening, then hands the descriptor to a
 * ReadOnlyFile, which checks it again because it can also be built from a bare descriptor. From
 * then on the object owns the descriptor and closes it once.
 */
#include "platform/spreadsheet/formats/container/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/spreadsheet/formats/errors/read_error.h"

namespace spreadsheet {
namespace {

// Directories get their own message, as the most understandable mistake; other kinds that are not
// regular files share one.
void CheckKind(const struct stat& status) {
    if (S_ISDIR(status.st_mode)) throw WorkbookReadError("это папка, а не файл");
    if (!S_ISREG(status.st_mode)) {
        throw WorkbookReadError("это не обычный файл, а канал, устройство или сокет");
    }
}

std::string OpenErrorText(int error) {
    switch (error) {
        case ENOENT:
            return "файл не найден";
        case ENOTDIR:
            return "файл не найден: часть пути не папка";
        case ELOOP:
            return "символические ссылки на пути к файлу замкнуты в кольцо";
        case EACCES:
        case EPERM:
            return "нет прав на чтение файла или на вход в его папку";
        case ENAMETOOLONG:
            return "слишком длинное имя файла";
        case EMFILE:
        case ENFILE:
        case ENOMEM:
            return "не хватает ресурсов системы, чтобы открыть файл";
        default:
            return "файл не удалось открыть (код ошибки системы " + std::to_string(error) + ")";
    }
}

}  // namespace

// The destructor does not run when a constructor throws, so the descriptor taken over has to be
// closed here before the error goes on.
ReadOnlyFile::ReadOnlyFile(int fd) : fd_(fd) {
    struct stat status{};
    try {
        if (::fstat(fd_, &status) != 0) throw WorkbookReadError("файл не удалось прочесть");
        if (!S_ISREG(status.st_mode)) throw WorkbookReadError("это не обычный файл");
    } catch (...) {
        ::close(fd_);
        throw;
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
}

ReadOnlyFile::~ReadOnlyFile() { ::close(fd_); }

// Repeats pread until the request is filled, since one call may return less. The offset is passed
// each time and the descriptor's shared position is neither used nor moved, so readers of one file
// do not disturb each other.
std::size_t ReadOnlyFile::ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
    auto* bytes = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd_, bytes + done, size - done, static_cast<off_t>(offset));
        // A signal interrupted the call before any data came; nothing has advanced, so the same
        // request is repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            throw WorkbookReadError("ошибка чтения файла: " + std::string(strerror(errno)));
        }
        // End of file: the caller learns of it from a count smaller than size.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return done;
}

std::shared_ptr<const ReadOnlyFile> OpenWorkbookFile(const std::filesystem::path& file) {
    // Looked at before it is opened: opening some devices does something by itself.
    struct stat status{};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(file.c_str(), &status) != 0) throw WorkbookReadError(OpenErrorText(errno));
    CheckKind(status);
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the file's place, O_NOCTTY keeps
    // a terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor from
    // passing through exec.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw WorkbookReadError(OpenErrorText(errno));
    // The path may have changed between the look and the open.
    const bool looked = ::fstat(fd, &status) == 0;
    if (!looked || !S_ISREG(status.st_mode)) {
        ::close(fd);
        if (!looked) throw WorkbookReadError("файл не удалось прочесть");
        // Throws the message that fits what was opened; status now describes the descriptor, not
        // the earlier look at the path.
        CheckKind(status);
    }
    return std::make_shared<const ReadOnlyFile>(fd);
}

}  // namespace spreadsheet
