// A ZIP archive written front to back into an open file, each entry deflated as it streams in.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet {

// Bytes into an open file, buffered, each block written with a positioned write so that a header
// written before its sizes were known can be filled in afterwards. Failures throw
// std::system_error with the errno of the call.
class FileOutput {
  public:
    using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size, off_t offset);
    explicit FileOutput(int fd, WriteCall write);
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    void Write(const void* data, std::size_t size);
    // Overwrites bytes written before (they may still sit in the buffer).
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    void Flush();
    // Bytes written so far, buffered ones included.
    [[nodiscard]] std::uint64_t Position() const { return flushed_ + used_; }

  private:
    void WriteOut(const void* data, std::size_t size, std::uint64_t offset);

    int fd_;
    WriteCall write_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
};

class ZipWriter {
  public:
    // level: the deflate level, 0 (fastest) to 3 (smallest).
    ZipWriter(FileOutput& out, int level);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void BeginEntry(std::string_view name);
    void Write(std::string_view bytes);
    void EndEntry();
    // The central directory; the archive is complete once this returns. Throws
    // std::length_error when the archive outgrows what the plain ZIP format can describe.
    void Finish();

    // A whole entry at once.
    void AddEntry(std::string_view name, std::string_view bytes) {
        BeginEntry(name);
        Write(bytes);
        EndEntry();
    }

  private:
    struct Entry {
        std::string name;
        std::uint64_t offset = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
    };
    struct Deflater;

    // Deflates what the stream holds; `last` ends the entry's stream.
    void Deflate(bool last);

    FileOutput& out_;
    std::unique_ptr<Deflater> deflater_;
    std::vector<Entry> entries_;
    bool inEntry_ = false;
    std::uint16_t dosTime_ = 0;
    std::uint16_t dosDate_ = 0;
};

}  // namespace spreadsheet
