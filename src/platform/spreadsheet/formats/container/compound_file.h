// The container of the older binary office files: a little file system of sectors inside one
// file. Everything in it is checked before use: chains that loop or leave the file, sizes that
// the sectors do not back, and directories that point nowhere are damage, not crashes.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet {

class CompoundFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class CompoundFile {
  public:
    // Takes the whole file's bytes. Throws CompoundFileError when the header or the sector
    // tables are damaged.
    explicit CompoundFile(std::vector<unsigned char> bytes);

    // Whether the top-level storage holds a stream of this name (compared without case).
    [[nodiscard]] bool HasStream(std::string_view name) const;
    // The bytes of a top-level stream, or nothing when there is none of that name. Throws
    // CompoundFileError when its sectors are damaged.
    [[nodiscard]] std::optional<std::vector<unsigned char>> ReadStream(std::string_view name) const;

  private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        std::uint32_t child = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    [[nodiscard]] std::vector<unsigned char> Chain(std::uint32_t start, std::uint64_t size) const;
    [[nodiscard]] std::vector<unsigned char> MiniChain(std::uint32_t start,
                                                       std::uint64_t size) const;
    [[nodiscard]] const Entry* FindTopLevel(std::string_view name) const;

    std::vector<unsigned char> bytes_;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t sectorCount_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    std::vector<unsigned char> miniStream_;
};

}  // namespace spreadsheet
