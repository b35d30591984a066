// Little-endian numbers as the zip, compound-file and binary-workbook formats and the reader's
// message store them, read from bytes of any of the byte types.
#pragma once

#include <bit>
#include <cstdint>

namespace spreadsheet::little_endian {

template <class Byte>
constexpr std::uint64_t Load(const Byte* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
    return value;
}

template <class Byte>
constexpr std::uint16_t U16(const Byte* bytes) {
    return static_cast<std::uint16_t>(Load(bytes, 2));
}
template <class Byte>
constexpr std::uint32_t U32(const Byte* bytes) {
    return static_cast<std::uint32_t>(Load(bytes, 4));
}
template <class Byte>
constexpr std::uint64_t U64(const Byte* bytes) {
    return Load(bytes, 8);
}
template <class Byte>
constexpr double F64(const Byte* bytes) {
    return std::bit_cast<double>(Load(bytes, 8));
}

}  // namespace spreadsheet::little_endian
