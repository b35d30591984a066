// A zip archive (the container of .xlsx and .ods workbooks) read from a file whose every byte is
// distrusted: the directory is read with caps, a part is inflated as it is consumed and stops at
// a limit of the caller's, whatever sizes the file declares.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/formats/container/byte_source.h"
#include "platform/spreadsheet/formats/container/read_only_file.h"

namespace spreadsheet {

class ZipArchive {
  public:
    // Opens the file and reads its central directory. Throws WorkbookReadError when the file is
    // not a regular file, cannot be read, or is no zip archive within the caps.
    explicit ZipArchive(const std::filesystem::path& file);
    // The same for a file already open, which the archive keeps open as long as it lives.
    explicit ZipArchive(std::shared_ptr<const ReadOnlyFile> file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    [[nodiscard]] bool Contains(std::string_view name) const;
    [[nodiscard]] std::size_t EntryCount() const { return entries_.size(); }

    // The part's bytes as they inflate; nullptr when the archive has no such part. Reading more
    // than `limit` bytes, a damaged or encrypted part, or bytes that do not match the part's
    // checksum throw WorkbookReadError. The archive must outlive the reader.
    [[nodiscard]] std::unique_ptr<ByteSource> Open(std::string_view name,
                                                   std::uint64_t limit) const;
    // A small part whole; nullopt when there is none.
    [[nodiscard]] std::optional<std::string> ReadAll(std::string_view name,
                                                     std::uint64_t limit) const;

    // Caps on what the directory may claim.
    static constexpr std::uint64_t kMaxDirectoryBytes = 32u << 20;
    static constexpr std::size_t kMaxEntries = 300000;

  private:
    struct Entry {
        std::uint32_t nameOffset = 0;  // into names_
        std::uint16_t nameLength = 0;
        std::uint16_t method = 0;
        std::uint16_t flags = 0;
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t localHeader = 0;
    };

    [[nodiscard]] std::string_view NameOf(const Entry& entry) const {
        return std::string_view(names_).substr(entry.nameOffset, entry.nameLength);
    }
    [[nodiscard]] const Entry* Find(std::string_view name) const;
    void ReadAt(std::uint64_t offset, void* into, std::size_t size) const;
    void ReadDirectory();

    std::shared_ptr<const ReadOnlyFile> file_;
    std::uint64_t fileSize_ = 0;
    std::string names_;
    std::vector<Entry> entries_;
    std::vector<std::uint32_t> byName_;  // entry indices sorted by name

    friend class ZipEntryReader;
};

// Sets up what inflating a part sets up on its first use, for a process that will load nothing
// later.
void PrepareInflating();

}  // namespace spreadsheet
