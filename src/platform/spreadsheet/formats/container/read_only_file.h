// A workbook file held open for reading at offsets, by every reader of the one file: the program
// opens it once, and the reader process gets nothing but the descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace spreadsheet {

class ReadOnlyFile {
  public:
    // Takes over an open descriptor. Throws WorkbookReadError, closing it, when it is not a
    // regular file: a pipe or a device could feed a reader without end.
    explicit ReadOnlyFile(int fd);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    [[nodiscard]] int Descriptor() const { return fd_; }
    // The size when it was opened; the file may be shorter by the time it is read.
    [[nodiscard]] std::uint64_t Size() const { return size_; }

    // Up to `size` bytes from `offset`; fewer only at the end of the file. Throws
    // WorkbookReadError when the system cannot read it.
    std::size_t ReadAt(std::uint64_t offset, void* into, std::size_t size) const;

  private:
    int fd_;
    std::uint64_t size_ = 0;
};

// The file at the path, opened for reading after making sure it is a regular file, without
// waiting on a pipe or a device. Throws WorkbookReadError saying, in Russian, why not.
std::shared_ptr<const ReadOnlyFile> OpenWorkbookFile(const std::filesystem::path& file);

}  // namespace spreadsheet
