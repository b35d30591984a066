// A zip archive with uncompressed entries, built in memory: the fuzzed part of a workbook goes
// into an otherwise valid package, so that the part's parser sees the bytes rather than the
// archive reader rejecting them first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fuzz {

// Builds a zip archive in one growing string. Each Add appends a local header, the name and the
// content, and keeps a record of them; Finish replays the records as the central directory, then
// adds the end record. Every Add therefore comes before the single Finish, which moves the bytes
// out of the object.
class StoredZip {
  public:
    void Add(std::string_view name, std::string_view content) {
        // The offset is taken before anything is appended, so it points at this entry's own
        // header. After a first entry "a" holding "xyz", the second starts at 30 + 1 + 3 = 34.
        Entry entry{std::string(name), Crc32(content), Size(content.size()), Size(bytes_.size())};
        Put32(0x04034b50);
        Put16(20);    // version needed
        Put16(0);     // flags
        Put16(0);     // stored
        Put16(0);     // time
        Put16(0x21);  // date: 1980-01-01
        Put32(entry.crc);
        // Written twice, as compressed and as full size: stored content has the same length for
        // both.
        Put32(entry.size);
        Put32(entry.size);
        Put16(static_cast<std::uint16_t>(name.size()));
        Put16(0);
        bytes_.append(name);
        bytes_.append(content);
        entries_.push_back(std::move(entry));
    }

    // The archive with its central directory.
    [[nodiscard]] std::string Finish() {
        // Must be read before the loop, which appends to the same string.
        const auto directoryOffset = Size(bytes_.size());
        for (const Entry& entry : entries_) {
            Put32(0x02014b50);
            Put16(20);  // made by
            Put16(20);  // needed
            Put16(0);
            Put16(0);
            Put16(0);
            Put16(0x21);
            Put32(entry.crc);
            Put32(entry.size);
            Put32(entry.size);
            Put16(static_cast<std::uint16_t>(entry.name.size()));
            Put16(0);  // extra
            Put16(0);  // comment
            Put16(0);  // disk
            Put16(0);  // internal attributes
            Put32(0);  // external attributes
            Put32(entry.offset);
            bytes_.append(entry.name);
        }
        // Covers the directory headers alone, 46 bytes plus the name for each entry; the end
        // record is not counted.
        const auto directorySize = Size(bytes_.size()) - directoryOffset;
        Put32(0x06054b50);
        Put16(0);
        Put16(0);
        Put16(static_cast<std::uint16_t>(entries_.size()));
        Put16(static_cast<std::uint16_t>(entries_.size()));
        Put32(directorySize);
        Put32(directoryOffset);
        Put16(0);
        return std::move(bytes_);
    }

  private:
    struct Entry {
        std::string name;
        std::uint32_t crc;
        std::uint32_t size;
        std::uint32_t offset;
    };

    // Keeps the low 32 bits, so the archive has to stay under 4 GiB for its offsets to hold.
    static std::uint32_t Size(std::size_t size) { return static_cast<std::uint32_t>(size); }

    static std::uint32_t Crc32(std::string_view data) {
        static const std::array<std::uint32_t, 256> table = [] {
            std::array<std::uint32_t, 256> t{};
            for (std::uint32_t i = 0; i < 256; ++i) {
                std::uint32_t c = i;
                // Eight steps, lowest bit first. For i = 128 seven shifts bring c to 1, and the
                // eighth gives 0xEDB88320.
                for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
                t[i] = c;
            }
            return t;
        }();
        std::uint32_t crc = 0xFFFFFFFFU;
        for (const char ch : data) {
            crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFFU] ^ (crc >> 8);
        }
        // Undoes the starting inversion, so empty content gives 0.
        return crc ^ 0xFFFFFFFFU;
    }

    void Put16(std::uint16_t value) {
        bytes_.push_back(static_cast<char>(value & 0xFFU));
        bytes_.push_back(static_cast<char>(value >> 8));
    }
    void Put32(std::uint32_t value) {
        // Low half first: 0x04034b50 goes out as 50 4b 03 04.
        Put16(static_cast<std::uint16_t>(value & 0xFFFFU));
        Put16(static_cast<std::uint16_t>(value >> 16));
    }

    std::string bytes_;
    std::vector<Entry> entries_;
};

}  // namespace fuzz
