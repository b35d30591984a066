/*
 * Reads named streams out of a sector-based container that is held whole in memory. The
 * constructor works in a fixed order: header, allocation table, directory, then the mini stream
 * and its table, each step relying on the one before. ReadStream finds an entry by walking the
 * directory tree and picks one of two sector spaces by the stream's size. Both spaces go through
 * FollowChain, which bounds the walk and leaves the copying of one sector to the caller's
 * function. After construction the lookup and reading methods change no state.
 */
#include "platform/spreadsheet/formats/container/compound_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace spreadsheet {
namespace {

// Marks the regular end of a chain; other numbers that are not real sectors are reported as damage
// when FollowChain meets them.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
// Stands for a size that is not declared anywhere. No buffer reaches this length, so the walk
// stops only at the end marker, and the trim to size is skipped.
constexpr std::uint64_t kToEndOfChain = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kEntrySize = 128;
constexpr std::uint32_t kMiniSectorSize = 64;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint8_t kRootEntry = 5;

std::uint16_t U16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before the shift: a byte of 0x80 or more shifted by 24 would not fit a
// signed int.
std::uint32_t U32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[noreturn]] void Damaged(const char* what) { throw CompoundFileError(what); }

// Folds only the Latin letters a to z; other characters have to match exactly.
char16_t Folded(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

// Each byte of the wanted name is compared with one UTF-16 unit, so a UTF-8 name with multi-byte
// letters would not match its UTF-16 form.
bool SameName(const std::u16string& name, std::string_view wanted) {
    if (name.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (Folded(name[i]) !=
            Folded(static_cast<char16_t>(static_cast<unsigned char>(wanted[i])))) {
            return false;
        }
    }
    return true;
}

// Follows a chain of sector numbers through a table, appending each sector's bytes, until the
// chain ends or size bytes are in. A sector met twice makes a loop; a number outside the table
// leaves the file.
template <class SectorBytes>
std::vector<unsigned char> FollowChain(const std::vector<std::uint32_t>& table,
                                       std::uint32_t sectorCount, std::uint32_t sectorSize,
                                       std::uint32_t start, std::uint64_t size,
                                       const SectorBytes& sectorBytes) {
    std::vector<unsigned char> out;
    if (size != kToEndOfChain) {
        // The reservation is capped by what the sectors could hold, so a huge declared size does
        // not turn into a huge allocation.
        out.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(size, std::uint64_t{sectorCount} * sectorSize)));
    }
    // One flag per sector limits the walk to sectorCount steps, even when the size is open-ended.
    std::vector<bool> seen(sectorCount, false);
    std::uint32_t sector = start;
    // Whole sectors are appended, so the last may overshoot: a size of 1000 with 512-byte sectors
    // takes two, 1024 bytes, and the resize below cuts it to 1000.
    while (sector != kEndOfChain && out.size() < size) {
        // Checked before sectorBytes runs, because the callers' functions compute offsets from the
        // number without testing it. The table may be shorter than the sector count, hence two
        // limits.
        if (sector >= sectorCount || sector >= table.size()) {
            Damaged("цепочка секторов уходит за конец файла");
        }
        if (seen[sector]) Damaged("цепочка секторов замкнута в кольцо");
        seen[sector] = true;
        sectorBytes(sector, out);
        sector = table[sector];
    }
    if (size != kToEndOfChain) {
        if (out.size() < size) Damaged("поток короче, чем объявлено");
        out.resize(static_cast<std::size_t>(size));
    }
    return out;
}

}  // namespace

CompoundFile::CompoundFile(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {
    // The header fields read below end at byte 512: the last of the 109 table slots starts at 0x4C
    // + 108 * 4 = 508.
    if (bytes_.size() < 512) Damaged("заголовок контейнера неполон");
    const unsigned char* header = bytes_.data();
    const std::uint16_t majorVersion = U16(header + 0x1A);
    const std::uint16_t sectorShift = U16(header + 0x1E);
    const std::uint16_t miniShift = U16(header + 0x20);
    // The mark 0xFFFE confirms the little-endian order that U16 and U32 assume. Shifts 9 and 12
    // give sectors of 512 and 4096 bytes, and 6 agrees with kMiniSectorSize.
    if (U16(header + 0x1C) != 0xFFFE || (sectorShift != 9 && sectorShift != 12) || miniShift != 6) {
        Damaged("заголовок контейнера повреждён");
    }
    sectorSize_ = 1u << sectorShift;
    miniCutoff_ = U32(header + 0x38);
    // The header takes the space of one whole sector, so sector data begins at sectorSize_, not at
    // 512.
    if (bytes_.size() <= sectorSize_) Damaged("в контейнере нет ни одного сектора");
    // A short last sector reads as if padded with zeros, as writers sometimes leave it.
    const std::uint64_t sectors = (bytes_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
    // Rounded up: 1300 bytes with 512-byte sectors give 1299 / 512 = 2 sectors, the second with
    // 276 real bytes. The limit keeps real sector numbers apart from the reserved markers.
    if (sectors >= kEndOfChain - 4) Damaged("контейнер слишком велик");
    sectorCount_ = static_cast<std::uint32_t>(sectors);
    const std::uint32_t perSector = sectorSize_ / 4;

    // Appends one sector as 32-bit words. Words that the file does not fully contain become
    // kFreeSector, which no chain can follow; a zero there would name sector 0 instead.
    auto sectorWords = [&](std::uint32_t sector, std::vector<std::uint32_t>& words) {
        const std::size_t from = (static_cast<std::size_t>(sector) + 1) * sectorSize_;
        for (std::uint32_t i = 0; i < perSector; ++i) {
            const std::size_t at = from + std::size_t{i} * 4;
            words.push_back(at + 4 <= bytes_.size() ? U32(bytes_.data() + at) : kFreeSector);
        }
    };

    // The sectors of the allocation table: the first 109 named in the header, the rest in a
    // chain of further index sectors.
    std::vector<std::uint32_t> fatSectors;
    for (std::size_t i = 0; i < kHeaderDifatEntries; ++i) {
        const std::uint32_t sector = U32(header + 0x4C + i * 4);
        if (sector != kFreeSector) fatSectors.push_back(sector);
    }
    std::uint32_t difat = U32(header + 0x44);
    std::uint32_t difatSteps = 0;
    while (difat != kEndOfChain && difat != kFreeSector) {
        if (difat >= sectorCount_) Damaged("таблица секторов уходит за конец файла");
        // Counting steps is enough to catch a loop here, since an honest chain cannot be longer
        // than the number of sectors.
        if (++difatSteps > sectorCount_) Damaged("таблица секторов замкнута в кольцо");
        std::vector<std::uint32_t> words;
        sectorWords(difat, words);
        // The last word of an index sector is the link to the next one, so a 512-byte sector names
        // 127 table sectors.
        for (std::uint32_t i = 0; i + 1 < perSector; ++i) {
            if (words[i] != kFreeSector) fatSectors.push_back(words[i]);
        }
        // Tested inside the loop as well, so the list stops growing as soon as it names more
        // sectors than exist.
        if (fatSectors.size() > sectorCount_) Damaged("таблица секторов повреждена");
        difat = words[perSector - 1];
    }
    if (fatSectors.empty() || fatSectors.size() > sectorCount_) {
        Damaged("таблица секторов повреждена");
    }
    fat_.reserve(fatSectors.size() * perSector);
    // The order must be kept, because the position in fat_ is the sector number. With 512-byte
    // sectors, the successor of sector 200 is word 72 of the second table sector.
    for (const std::uint32_t sector : fatSectors) {
        if (sector >= sectorCount_) Damaged("таблица секторов уходит за конец файла");
        sectorWords(sector, fat_);
    }

    // Chain can be used only from here on: it needs sectorSize_, sectorCount_ and the finished
    // fat_.
    const std::vector<unsigned char> directory = Chain(U32(header + 0x30), kToEndOfChain);
    // Unused entries are stored too, because left, right and child are positions in this list.
    for (std::size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        const unsigned char* raw = directory.data() + at;
        Entry entry;
        // The length counts bytes and includes the closing zero: 18 means eight characters. It is
        // capped at 64, the room the name has in the entry.
        const std::uint16_t nameBytes = std::min<std::uint16_t>(U16(raw + 0x40), 64);
        for (std::uint16_t i = 0; i + 1 < nameBytes; i += 2) {
            const auto c = static_cast<char16_t>(U16(raw + i));
            if (c == 0) break;
            entry.name.push_back(c);
        }
        entry.type = raw[0x42];
        entry.left = U32(raw + 0x44);
        entry.right = U32(raw + 0x48);
        entry.child = U32(raw + 0x4C);
        entry.start = U32(raw + 0x74);
        entry.size = U32(raw + 0x78);
        // Version 3 files leave the high half of the size undefined.
        if (majorVersion >= 4) entry.size |= std::uint64_t{U32(raw + 0x7C)} << 32;
        entries_.push_back(std::move(entry));
    }
    // FindTopLevel starts from entries_[0] without a test, so an empty list must not get past this
    // point.
    if (entries_.empty() || entries_[0].type != kRootEntry) Damaged("нет корневого каталога");

    if (entries_[0].size > 0 && entries_[0].start != kEndOfChain) {
        // The root entry's own chain holds the small streams packed together. The sectors always
        // hold fewer bytes than the file, so a size cut down by this cap still ends as damage in
        // Chain.
        miniStream_ =
            Chain(entries_[0].start, std::min<std::uint64_t>(entries_[0].size, bytes_.size()));
        const std::uint32_t miniFatStart = U32(header + 0x3C);
        // Without a table miniFat_ stays empty, and MiniChain then fails on the first sector it is
        // asked for.
        if (miniFatStart != kEndOfChain && miniFatStart != kFreeSector) {
            const std::vector<unsigned char> table = Chain(miniFatStart, kToEndOfChain);
            miniFat_.reserve(table.size() / 4);
            for (std::size_t i = 0; i + 4 <= table.size(); i += 4) {
                miniFat_.push_back(U32(table.data() + i));
            }
        }
    }
}

// Walks the siblings under the root through left and right, with a stack instead of recursion. It
// never follows the child of a visited entry, so streams in nested storages are not found. The
// order of names is not relied on. The result points into entries_.
const CompoundFile::Entry* CompoundFile::FindTopLevel(std::string_view name) const {
    std::vector<bool> seen(entries_.size(), false);
    std::vector<std::uint32_t> pending{entries_[0].child};
    while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        // Missing links, links outside the directory and entries already visited are passed over,
        // so a looped tree still ends the search.
        if (index == kNoEntry || index >= entries_.size() || seen[index]) continue;
        seen[index] = true;
        const Entry& entry = entries_[index];
        if (entry.type == kStreamEntry && SameName(entry.name, name)) return &entry;
        pending.push_back(entry.left);
        pending.push_back(entry.right);
    }
    return nullptr;
}

// Looks only at the directory; the stream's sectors may still turn out damaged in ReadStream.
bool CompoundFile::HasStream(std::string_view name) const { return FindTopLevel(name) != nullptr; }

std::vector<unsigned char> CompoundFile::Chain(std::uint32_t start, std::uint64_t size) const {
    return FollowChain(
        fat_, sectorCount_, sectorSize_, start, size,
        [&](std::uint32_t sector, std::vector<unsigned char>& out) {
            // The header fills the first slot, so sector 0 starts at sectorSize_.
            const std::size_t from = (static_cast<std::size_t>(sector) + 1) * sectorSize_;
            // The subtraction cannot wrap: FollowChain passes only numbers below sectorCount_, and
            // those sectors begin inside the file.
            const std::size_t available = std::min<std::size_t>(sectorSize_, bytes_.size() - from);
            out.insert(out.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(from),
                       bytes_.begin() + static_cast<std::ptrdiff_t>(from + available));
            out.resize(out.size() + (sectorSize_ - available), 0);
        });
}

// The same walk inside miniStream_, which has no header of its own: mini sector 3 starts at byte
// 192.
std::vector<unsigned char> CompoundFile::MiniChain(std::uint32_t start, std::uint64_t size) const {
    const auto miniSectors =
        static_cast<std::uint32_t>((miniStream_.size() + kMiniSectorSize - 1) / kMiniSectorSize);
    return FollowChain(miniFat_, miniSectors, kMiniSectorSize, start, size,
                       [&](std::uint32_t sector, std::vector<unsigned char>& out) {
                           const std::size_t from = std::size_t{sector} * kMiniSectorSize;
                           const std::size_t available =
                               std::min<std::size_t>(kMiniSectorSize, miniStream_.size() - from);
                           out.insert(
                               out.end(), miniStream_.begin() + static_cast<std::ptrdiff_t>(from),
                               miniStream_.begin() + static_cast<std::ptrdiff_t>(from + available));
                           out.resize(out.size() + (kMiniSectorSize - available), 0);
                       });
}

std::optional<std::vector<unsigned char>> CompoundFile::ReadStream(std::string_view name) const {
    const Entry* entry = FindTopLevel(name);
    if (entry == nullptr) return std::nullopt;
    // Refused before any sector is read, since no stream can be longer than the file that holds
    // it.
    if (entry->size > bytes_.size()) Damaged("поток длиннее самого файла");
    // An empty stream exists but may have no valid start, so its start sector is not looked at.
    if (entry->size == 0) return std::vector<unsigned char>{};
    // The cutoff itself belongs to the ordinary sectors: with 4096, a stream of 4095 bytes is read
    // from the mini stream and one of 4096 through fat_.
    return entry->size < miniCutoff_ ? MiniChain(entry->start, entry->size)
                                     : Chain(entry->start, entry->size);
}

}  // namespace spreadsheet
