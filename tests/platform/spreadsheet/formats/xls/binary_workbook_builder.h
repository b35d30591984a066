// Small workbooks of the older binary format, built record by record, in their container.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet_test {

inline std::string U16(std::uint16_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

inline std::string U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value & 0xFFFF)) +
           U16(static_cast<std::uint16_t>(value >> 16));
}

inline std::string F64(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return U32(static_cast<std::uint32_t>(bits)) + U32(static_cast<std::uint32_t>(bits >> 32));
}

inline void PutU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    bytes.replace(at, 4, U32(value));
}

inline std::string Record(std::uint16_t type, const std::string& data) {
    return U16(type) + U16(static_cast<std::uint16_t>(data.size())) + data;
}

// Record types.
constexpr std::uint16_t kFormulaRecord = 0x0006;
constexpr std::uint16_t kEofRecord = 0x000A;
constexpr std::uint16_t kDateModeRecord = 0x0022;
constexpr std::uint16_t kFilePassRecord = 0x002F;
constexpr std::uint16_t kContinueRecord = 0x003C;
constexpr std::uint16_t kCodePageRecord = 0x0042;
constexpr std::uint16_t kBoundSheetRecord = 0x0085;
constexpr std::uint16_t kMulRkRecord = 0x00BD;
constexpr std::uint16_t kXfRecord = 0x00E0;
constexpr std::uint16_t kSstRecord = 0x00FC;
constexpr std::uint16_t kLabelSstRecord = 0x00FD;
constexpr std::uint16_t kNumberRecord = 0x0203;
constexpr std::uint16_t kLabelRecord = 0x0204;
constexpr std::uint16_t kBoolErrRecord = 0x0205;
constexpr std::uint16_t kStringRecord = 0x0207;
constexpr std::uint16_t kRkRecord = 0x027E;
constexpr std::uint16_t kFormatRecord = 0x041E;
constexpr std::uint16_t kBofRecord = 0x0809;
constexpr std::uint16_t kSharedFormulaRecord = 0x04BC;

constexpr std::uint16_t kBiff8 = 0x0600;
constexpr std::uint16_t kBiff5 = 0x0500;

// A text as the newer version stores it: length, flags, then single bytes when every character
// fits one, two bytes each otherwise.
inline std::string UnicodeText(std::u16string_view text, bool shortLength = false) {
    bool wide = false;
    for (const char16_t c : text) wide = wide || c > 0xFF;
    std::string out = shortLength ? std::string(1, static_cast<char>(text.size()))
                                  : U16(static_cast<std::uint16_t>(text.size()));
    out.push_back(wide ? 1 : 0);
    for (const char16_t c : text) out += wide ? U16(c) : std::string(1, static_cast<char>(c));
    return out;
}

inline std::string Cell(std::uint16_t row, std::uint16_t column, std::uint16_t xf = 0) {
    return U16(row) + U16(column) + U16(xf);
}

inline std::string NumberCell(std::uint16_t row, std::uint16_t column, double value,
                              std::uint16_t xf = 0) {
    return Record(kNumberRecord, Cell(row, column, xf) + F64(value));
}

inline std::string BoolErrCell(std::uint16_t row, std::uint16_t column, std::uint8_t value,
                               bool isError) {
    return Record(kBoolErrRecord, Cell(row, column) + std::string{static_cast<char>(value),
                                                                  static_cast<char>(isError)});
}

// A formula whose kept result is the 8 bytes given; the formula itself is "=1" here.
inline std::string FormulaCell(std::uint16_t row, std::uint16_t column, const std::string& result,
                               std::uint16_t xf = 0) {
    const std::string tokens = std::string{0x1E, 0x01, 0x00};  // the integer 1
    return Record(kFormulaRecord, Cell(row, column, xf) + result + U16(0) + U32(0) +
                                      U16(static_cast<std::uint16_t>(tokens.size())) + tokens);
}

// The 8 result bytes of a formula for a text, boolean, error or empty text.
inline std::string SpecialResult(std::uint8_t kind, std::uint8_t value = 0) {
    return std::string{static_cast<char>(kind), 0, static_cast<char>(value), 0, 0, 0} + U16(0xFFFF);
}

struct BinaryBook {
    std::uint16_t version = kBiff8;
    std::string globals;  // records after the opening record of the book
    std::vector<std::string> sheetNames{"Лист1"};
    std::vector<std::string> sheets{""};  // the cell records of each sheet
    std::uint8_t firstSheetType = 0;      // 2 for a chart sheet
};

// The workbook stream: the book's records with a sheet entry each, then every sheet.
inline std::string WorkbookStream(const BinaryBook& book) {
    auto bof = [&](std::uint16_t kind) {
        return Record(kBofRecord, U16(book.version) + U16(kind) + std::string(12, '\0'));
    };
    auto sheetName = [&](const std::string& utf8) {
        if (book.version == kBiff5) {
            return std::string(1, static_cast<char>(utf8.size())) + utf8;
        }
        std::u16string units;
        for (std::size_t i = 0; i < utf8.size();) {  // two-byte UTF-8 is enough for the names here
            const auto lead = static_cast<unsigned char>(utf8[i]);
            if (lead < 0x80) {
                units.push_back(lead);
                ++i;
            } else {
                units.push_back(static_cast<char16_t>(
                    ((lead & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F)));
                i += 2;
            }
        }
        return UnicodeText(units, true);
    };
    std::string entries;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const char type = static_cast<char>(i == 0 ? book.firstSheetType : 0);
        entries += Record(kBoundSheetRecord,
                          U32(0) + std::string{0, type} + sheetName(book.sheetNames[i]));
    }
    std::string stream = bof(0x0005) + book.globals + entries + Record(kEofRecord, "");
    std::size_t entryAt = bof(0x0005).size() + book.globals.size();
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        PutU32(stream, entryAt + 4, static_cast<std::uint32_t>(stream.size()));
        entryAt += 4 + 6 + sheetName(book.sheetNames[i]).size();
        stream += bof(0x0010) + book.sheets[i] + Record(kEofRecord, "");
    }
    return stream;
}

// Where the parts of a built container are, for tests that damage them.
struct ContainerLayout {
    std::size_t fatAt = 512;  // the first sector of the allocation table
    std::uint32_t directorySector = 0;
    std::uint32_t firstStreamSector = 0;
    std::size_t streamEntryAt = 0;  // the directory entry of the stream
    std::size_t miniFatAt = 0;      // the table of the small sectors, when there is one
};

// A container of 512-byte sectors holding one stream at its top level. A stream is padded to
// 4096 bytes, the size from which streams live in plain sectors, unless it is to go into the
// container's stream of 64-byte sectors for small streams.
inline std::string CompoundFileBytes(std::string stream, std::string_view streamName = "Workbook",
                                     ContainerLayout* layout = nullptr, bool small = false) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFE;
    constexpr std::uint32_t kFree = 0xFFFFFFFF;
    if (!small && stream.size() < 4096) stream.resize(4096, '\0');
    const auto declared = static_cast<std::uint32_t>(stream.size());
    std::vector<std::uint32_t> miniFat(128, kFree);
    if (small) {
        stream.resize((stream.size() + 63) / 64 * 64, '\0');
        const auto miniSectors = static_cast<std::uint32_t>(stream.size() / 64);
        for (std::uint32_t i = 0; i < miniSectors; ++i) {
            miniFat[i] = i + 1 < miniSectors ? i + 1 : kEnd;
        }
    }
    const auto dataSize = static_cast<std::uint32_t>(stream.size());
    stream.resize((stream.size() + 511) / 512 * 512, '\0');
    const auto streamSectors = static_cast<std::uint32_t>(stream.size() / 512);
    const std::uint32_t extra = small ? 2 : 1;  // the directory, and the small sectors' table
    std::uint32_t fatSectors = 1;
    while (fatSectors * 128 < fatSectors + extra + streamSectors) ++fatSectors;

    std::vector<std::uint32_t> fat(fatSectors * 128, kFree);
    for (std::uint32_t i = 0; i < fatSectors; ++i) fat[i] = 0xFFFFFFFD;
    const std::uint32_t directory = fatSectors;
    fat[directory] = kEnd;
    const std::uint32_t miniFatSector = small ? directory + 1 : kEnd;
    if (small) fat[miniFatSector] = kEnd;
    const std::uint32_t first = directory + extra;
    for (std::uint32_t i = 0; i < streamSectors; ++i) {
        fat[first + i] = i + 1 < streamSectors ? first + i + 1 : kEnd;
    }

    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header += std::string(16, '\0') + U16(0x3E) + U16(3) + U16(0xFFFE) + U16(9) + U16(6) +
              std::string(6, '\0') + U32(0) + U32(fatSectors) + U32(directory) + U32(0) +
              U32(4096) + U32(miniFatSector) + U32(small ? 1 : 0) + U32(kEnd) + U32(0);
    for (std::uint32_t i = 0; i < 109; ++i) header += U32(i < fatSectors ? i : kFree);

    auto entry = [](std::u16string_view name, std::uint8_t type, std::uint32_t child,
                    std::uint32_t start, std::uint32_t size) {
        std::string e;
        for (const char16_t c : name) e += U16(c);
        e.resize(64, '\0');
        e += U16(static_cast<std::uint16_t>(name.empty() ? 0 : (name.size() + 1) * 2));
        e += std::string{static_cast<char>(type), 1};
        e += U32(kFree) + U32(kFree) + U32(child) + std::string(16 + 4 + 16, '\0');
        e += U32(start) + U32(size) + U32(0);
        return e;
    };
    std::u16string name;
    for (const char c : streamName) name.push_back(static_cast<unsigned char>(c));
    std::string dir =
        small ? entry(u"Root Entry", 5, 1, first, dataSize) + entry(name, 2, kFree, 0, declared)
              : entry(u"Root Entry", 5, 1, kEnd, 0) + entry(name, 2, kFree, first, declared);
    while (dir.size() < 512) dir += entry(u"", 0, kFree, 0, 0);

    std::string fatBytes;
    for (const std::uint32_t value : fat) fatBytes += U32(value);
    std::string miniFatBytes;
    if (small) {
        for (const std::uint32_t value : miniFat) miniFatBytes += U32(value);
    }
    if (layout != nullptr) {
        layout->directorySector = directory;
        layout->firstStreamSector = first;
        layout->streamEntryAt = 512 + std::size_t{directory} * 512 + 128;
        layout->miniFatAt = small ? 512 + std::size_t{miniFatSector} * 512 : 0;
    }
    return header + fatBytes + dir + miniFatBytes + stream;
}

inline std::string XlsBytes(const BinaryBook& book, ContainerLayout* layout = nullptr) {
    return CompoundFileBytes(WorkbookStream(book), "Workbook", layout);
}

}  // namespace spreadsheet_test
