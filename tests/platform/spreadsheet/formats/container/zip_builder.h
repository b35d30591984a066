// Zip archives built byte by byte in the tests, sound or with the faults a hostile file has.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace spreadsheet_test {

// One entry for BuildZip. The constructor lets tests write brace lists and leave out trailing
// arguments, as in {"empty", ""}; a set override replaces the true value in both the local header
// and the directory.
struct ZipPart {
    ZipPart(std::string partName, std::string partData, bool deflated = true,
            std::optional<std::uint32_t> claimedSize = std::nullopt,
            std::optional<std::uint32_t> claimedCrc = std::nullopt, std::uint16_t flagBits = 0)
        : name(std::move(partName)),
          data(std::move(partData)),
          deflate(deflated),
          declaredSize(claimedSize),
          crc(claimedCrc),
          flags(flagBits) {}

    std::string name;
    std::string data;
    bool deflate = true;
    std::optional<std::uint32_t> declaredSize;  // what the directory claims instead of the truth
    std::optional<std::uint32_t> crc;
    // General purpose bits of the zip format; bit 0 marks the entry as encrypted, though the data
    // stays as it is.
    std::uint16_t flags = 0;
};

// Little-endian, as zip stores its numbers. Bits above the low 16 are dropped, so longer names or
// counts would wrap.
inline void PutU16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
inline void PutU32(std::string& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

inline std::string Deflate(const std::string& data) {
    // Negative window bits give a raw deflate stream without zlib's header and checksum, the form
    // zip entries hold.
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // With room for deflateBound bytes, a single call with Z_FINISH completes the stream, so no
    // loop is needed. The bound has to be asked after deflateInit2, as it depends on those
    // settings.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Drops the unused tail of the bound.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The archive's bytes: local headers with the data, the directory, the end record.
inline std::string BuildZip(const std::vector<ZipPart>& parts) {
    std::string out;
    std::string directory;
    for (const auto& part : parts) {
        const std::string stored = part.deflate ? Deflate(part.data) : part.data;
        // The checksum covers the data before compression, as a reader checks it after inflating.
        const auto crc = part.crc.value_or(
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(part.data.data()),
                                             static_cast<uInt>(part.data.size()))));
        const auto size = part.declaredSize.value_or(static_cast<std::uint32_t>(part.data.size()));
        // Taken before the header is appended, so the directory entry points at this part's own
        // local header.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const std::uint16_t method = part.deflate ? 8 : 0;
        PutU32(out, 0x04034b50);
        PutU16(out, 20);
        PutU16(out, part.flags);
        PutU16(out, method);
        // Modification time and date, two bytes each, written as one zero.
        PutU32(out, 0);
        PutU32(out, crc);
        PutU32(out, static_cast<std::uint32_t>(stored.size()));
        PutU32(out, size);
        PutU16(out, static_cast<std::uint32_t>(part.name.size()));
        PutU16(out, 0);
        out += part.name;
        out += stored;

        // The directory repeats the local fields and is gathered apart, because it has to follow
        // the last part's data. Parts of equal name each get their entry, in the given order.
        PutU32(directory, 0x02014b50);
        PutU16(directory, 20);
        PutU16(directory, 20);
        PutU16(directory, part.flags);
        PutU16(directory, method);
        PutU32(directory, 0);
        PutU32(directory, crc);
        PutU32(directory, static_cast<std::uint32_t>(stored.size()));
        PutU32(directory, size);
        PutU16(directory, static_cast<std::uint32_t>(part.name.size()));
        PutU16(directory, 0);
        PutU16(directory, 0);
        PutU16(directory, 0);
        PutU16(directory, 0);
        PutU32(directory, 0);
        PutU32(directory, offset);
        directory += part.name;
    }
    const auto directoryAt = static_cast<std::uint32_t>(out.size());
    out += directory;
    PutU32(out, 0x06054b50);
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, static_cast<std::uint32_t>(parts.size()));
    PutU16(out, static_cast<std::uint32_t>(parts.size()));
    PutU32(out, static_cast<std::uint32_t>(directory.size()));
    PutU32(out, directoryAt);
    // A comment length of zero keeps the end record at exactly 22 bytes, which tests count back
    // from the end of the archive.
    PutU16(out, 0);
    return out;
}

}  // namespace spreadsheet_test
