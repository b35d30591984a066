/*
 * Finds the parts of a zip archive and gives out their bytes, inflated and checked. Both
 * constructors end in ReadDirectory, which locates the end record, loads the central directory and
 * builds an index sorted by name. Open looks a part up there, checks its local header and returns
 * a ZipEntryReader; ReadAll drains such a reader into a string. Archive data is fetched through
 * ZipArchive::ReadAt, which refuses ranges outside the file. A reader refers back to its archive,
 * so the archive must outlive it.
 */
#include "platform/spreadsheet/formats/container/zip_archive.h"

#include <fcntl.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/spreadsheet/formats/encoding/byte_order.h"
#include "platform/spreadsheet/formats/errors/read_error.h"

namespace spreadsheet {
namespace {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kDirectoryHeader = 0x02014b50;
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kZip64EndOfDirectory = 0x06064b50;
constexpr std::uint32_t kZip64Locator = 0x07064b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
// Serves both as the size of the compressed input buffer and as the step by which ReadAll grows
// its result.
constexpr std::size_t kChunk = 64 * 1024;
// The archive's compression methods.
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

using little_endian::U16;
using little_endian::U32;
using little_endian::U64;

[[noreturn]] void Damaged(const std::string& why) {
    throw WorkbookReadError("файл повреждён: " + why);
}

std::string PartName(std::string_view name) { return "«" + QuoteFileText(name) + "»"; }

}  // namespace

// One part's bytes as they come off the disk, inflated when the part is compressed.
class ZipEntryReader final : public ByteSource {
  public:
    ZipEntryReader(const ZipArchive& archive, const ZipArchive::Entry& entry, std::uint64_t start,
                   std::uint64_t limit)
        : archive_(archive),
          entry_(entry),
          name_(archive.NameOf(entry)),
          next_(start),
          remaining_(entry.compressedSize),
          limit_(limit) {
        if (entry.method == kDeflated) {
            // ISA-L's inflate, several times faster than zlib's; it keeps the checksum of what
            // it gives out as it goes.
            stream_ = std::make_unique<inflate_state>();
            isal_inflate_init(stream_.get());
            // A zip part is bare deflate data without a gzip header or trailer, yet its checksum
            // is the gzip CRC-32; this mode computes one without expecting the other.
            stream_->crc_flag = ISAL_GZIP_NO_HDR;
        }
    }
    ~ZipEntryReader() override = default;
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Gives out bytes before the part as a whole is verified: size and checksum are compared only
    // when a call with room for data yields nothing. A caller that stops earlier has unchecked
    // bytes. A zero capacity returns 0 without ending the part.
    std::size_t Read(char* into, std::size_t capacity) override {
        if (finished_ || capacity == 0) return 0;
        std::size_t got = stream_ ? Inflate(into, capacity) : Copy(into, capacity);
        produced_ += got;
        // Measured on what really came out, not on the size the directory declares, so a small
        // part that inflates enormously is stopped on the call that crosses the limit.
        if (produced_ > limit_) {
            throw WorkbookReadError("файл слишком велик для чтения: часть " + PartName(name_) +
                                    " больше допустимых " + std::to_string(limit_ >> 20) + " МиБ");
        }
        // The inflater's value already covers the part so far; for a stored part the new bytes are
        // added to the running checksum here.
        crc_ = stream_ ? stream_->crc
                       : crc32_gzip_refl(crc_, reinterpret_cast<const unsigned char*>(into), got);
        if (got == 0) Finish();
        return got;
    }

  private:
    // Returns 0 once remaining_ is used up, which Read takes as the end. ReadAt either fills the
    // whole range or throws, so take is exact.
    std::size_t Copy(char* into, std::size_t capacity) {
        const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, remaining_));
        archive_.ReadAt(next_, into, take);
        next_ += take;
        remaining_ -= take;
        return take;
    }

    // Runs until at least one byte comes out or the deflate stream ends. It must not return 0 in
    // between, because Read would take that for the end and call Finish too early.
    std::size_t Inflate(char* into, std::size_t capacity) {
        inflate_state& stream = *stream_;
        stream.next_out = reinterpret_cast<unsigned char*>(into);
        // The library counts room in 32 bits, so one call fills at most 1 GiB of a larger buffer.
        stream.avail_out = static_cast<std::uint32_t>(std::min<std::size_t>(capacity, 1u << 30));
        const std::uint32_t room = stream.avail_out;
        while (stream.avail_out == room && !ended_) {
            // Refilled only when the last chunk is used up; unread input stays in input_ between
            // calls, with next_in pointing into it.
            if (stream.avail_in == 0 && remaining_ > 0) {
                const auto take =
                    static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), remaining_));
                archive_.ReadAt(next_, input_.data(), take);
                next_ += take;
                remaining_ -= take;
                stream.next_in = input_.data();
                stream.avail_in = static_cast<std::uint32_t>(take);
            }
            const std::uint32_t roomBefore = stream.avail_out;
            const int status = isal_inflate(&stream);
            // Running out of input or of output room is an ordinary pause; other statuses mean the
            // data cannot be decoded.
            if (status != ISAL_DECOMP_OK && status != ISAL_END_INPUT &&
                status != ISAL_OUT_OVERFLOW) {
                Damaged("часть " + PartName(name_) + " не распаковывается");
            }
            // Once this is set, the next call skips the loop and returns 0, which leads Read to
            // Finish.
            ended_ = stream.block_state == ISAL_BLOCK_FINISH;
            // The inflater keeps some bytes it has decoded until there is room for them: only a
            // call that has all the input, gives nothing and does not end shows the part cut.
            if (!ended_ && stream.avail_in == 0 && remaining_ == 0 &&
                stream.avail_out == roomBefore) {
                Damaged("часть " + PartName(name_) + " обрывается");
            }
        }
        return room - stream.avail_out;
    }

    // Compares with the central directory's size and checksum, the same entry that supplied the
    // compressed length. Both must agree, so a part that ends early is caught even when it decoded
    // without an error.
    void Finish() {
        finished_ = true;
        if (produced_ != entry_.size || crc_ != entry_.crc) {
            Damaged("часть " + PartName(name_) + " не совпадает со своей контрольной суммой");
        }
    }

    // These are references and a view into the archive, not copies: the reader is valid only while
    // the archive lives and its entries stay in place.
    const ZipArchive& archive_;
    const ZipArchive::Entry& entry_;
    std::string_view name_;
    std::uint64_t next_;
    std::uint64_t remaining_;
    std::uint64_t limit_;
    std::uint64_t produced_ = 0;
    std::uint32_t crc_ = 0;
    std::unique_ptr<inflate_state> stream_;  // only for a deflated part
    std::array<unsigned char, kChunk> input_{};
    // Set when the inflater has passed the last block; finished_ comes later, when the totals are
    // compared.
    bool ended_ = false;
    bool finished_ = false;
};

ZipArchive::ZipArchive(const std::filesystem::path& file) {
    // Not blocking: a FIFO or a device at the path must not hang the open.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw WorkbookReadError("файл не удалось открыть для чтения");
    // The ReadOnlyFile takes over the descriptor and rejects anything but a regular file, so no
    // close is needed here.
    file_ = std::make_shared<const ReadOnlyFile>(fd);
    fileSize_ = file_->Size();
    ReadDirectory();
}

// The size is taken from file_, because the parameter has already been moved from. Descriptor and
// size are shared with other users of the same file.
ZipArchive::ZipArchive(std::shared_ptr<const ReadOnlyFile> file)
    : file_(std::move(file)), fileSize_(file_->Size()) {
    ReadDirectory();
}

ZipArchive::~ZipArchive() = default;

// Fills the whole range or throws. The comparison subtracts instead of adding, so offsets taken
// from the archive cannot overflow it: in a 1000-byte file, 20 bytes at 990 fail because 20 > 10.
// The second test catches a file that has shrunk since it was opened.
void ZipArchive::ReadAt(std::uint64_t offset, void* into, std::size_t size) const {
    if (offset > fileSize_ || size > fileSize_ - offset) Damaged("данные за концом файла");
    if (file_->ReadAt(offset, into, size) != size) Damaged("файл короче, чем был");
}

void ZipArchive::ReadDirectory() {
    if (fileSize_ < kEndRecordSize) Damaged("это не zip-архив");
    // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
    const auto tailSize = static_cast<std::size_t>(
        std::min<std::uint64_t>(fileSize_, kEndRecordSize + kMaxCommentSize));
    std::vector<unsigned char> tail(tailSize);
    const std::uint64_t tailStart = fileSize_ - tailSize;
    ReadAt(tailStart, tail.data(), tailSize);
    // One past the last place where a whole record fits, as the loop decrements before use: with a
    // 100-byte tail it starts at 79 and looks at 78 first.
    std::size_t end = tailSize - kEndRecordSize + 1;
    const unsigned char* record = nullptr;
    // Searched from the back, so the match nearest the end of the file wins.
    while (end-- > 0) {
        // The signature alone could occur by chance in other bytes, so the comment length it
        // announces must also fit in what is left of the file.
        if (U32(&tail[end]) == kEndOfDirectory &&
            end + kEndRecordSize + U16(&tail[end + 20]) <= tailSize) {
            record = &tail[end];
            break;
        }
    }
    if (record == nullptr) Damaged("не найден каталог zip-архива");
    // Turns the position in the tail into one in the file, needed to find the locator in front of
    // the record.
    const std::uint64_t recordAt = tailStart + end;
    std::uint64_t count = U16(record + 10);
    std::uint64_t directorySize = U32(record + 12);
    std::uint64_t directoryAt = U32(record + 16);
    // One saturated field is enough to switch; the values are then all taken from the larger
    // record.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF) {
        // Zip64: a locator right before the end record points to the larger record.
        if (recordAt < 20) Damaged("не найден каталог zip-архива");
        std::array<unsigned char, 20> locator{};
        ReadAt(recordAt - 20, locator.data(), locator.size());
        if (U32(locator.data()) != kZip64Locator) Damaged("не найден каталог zip-архива");
        std::array<unsigned char, 56> big{};
        // The offset comes straight from the file; ReadAt rejects it if the 56 bytes do not lie
        // inside.
        ReadAt(U64(locator.data() + 8), big.data(), big.size());
        if (U32(big.data()) != kZip64EndOfDirectory) Damaged("не найден каталог zip-архива");
        count = U64(big.data() + 32);
        directorySize = U64(big.data() + 40);
        directoryAt = U64(big.data() + 48);
    }
    // Checked before the directory buffer and the entry list are allocated from these numbers.
    if (directorySize > kMaxDirectoryBytes || count > kMaxEntries) {
        throw WorkbookReadError("в архиве слишком много частей");
    }
    if (directoryAt > fileSize_ || directorySize > fileSize_ - directoryAt) {
        Damaged("каталог zip-архива за концом файла");
    }
    std::vector<unsigned char> directory(static_cast<std::size_t>(directorySize));
    ReadAt(directoryAt, directory.data(), directory.size());

    entries_.reserve(static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // at never passes the directory's end, since the length check below covers each step
        // forward, so the subtraction cannot wrap. The fixed part of a header is 46 bytes.
        if (directory.size() - at < 46 || U32(&directory[at]) != kDirectoryHeader) {
            Damaged("каталог zip-архива испорчен");
        }
        const unsigned char* header = &directory[at];
        const std::size_t nameLength = U16(header + 28);
        const std::size_t extraLength = U16(header + 30);
        const std::size_t commentLength = U16(header + 32);
        // The name, extra field and comment follow the fixed part; their sum is checked before any
        // of them is read.
        if (directory.size() - at - 46 < nameLength + extraLength + commentLength) {
            Damaged("каталог zip-архива испорчен");
        }
        Entry entry;
        entry.flags = U16(header + 8);
        entry.method = U16(header + 10);
        entry.crc = U32(header + 16);
        entry.compressedSize = U32(header + 20);
        entry.size = U32(header + 24);
        entry.localHeader = U32(header + 42);
        // Zip64 sizes and offset, each present only where the short field is saturated.
        const unsigned char* extra = header + 46 + nameLength;
        // The extra field is a run of records, each with a two-byte id, a two-byte length and its
        // data. A record longer than the rest ends the walk without an error.
        for (std::size_t e = 0; e + 4 <= extraLength;) {
            const std::uint16_t id = U16(extra + e);
            const std::size_t length = U16(extra + e + 2);
            if (e + 4 + length > extraLength) break;
            if (id == 0x0001) {
                const unsigned char* field = extra + e + 4;
                std::size_t left = length;
                // The order is fixed and absent values leave no gap. If only size and localHeader
                // are saturated, the first eight bytes are the size and the next eight the offset.
                for (std::uint64_t* value :
                     {&entry.size, &entry.compressedSize, &entry.localHeader}) {
                    if (*value != 0xFFFFFFFF) continue;
                    if (left < 8) Damaged("каталог zip-архива испорчен");
                    *value = U64(field);
                    field += 8;
                    left -= 8;
                }
            }
            e += 4 + length;
        }
        // Names are packed into one string and kept as offsets, because appending may move the
        // string and would leave views dangling.
        entry.nameOffset = static_cast<std::uint32_t>(names_.size());
        entry.nameLength = static_cast<std::uint16_t>(nameLength);
        names_.append(reinterpret_cast<const char*>(header + 46), nameLength);
        entries_.push_back(entry);
        at += 46 + nameLength + extraLength + commentLength;
    }

    // Sorts positions rather than entries, so entries_ keeps the directory's order, on which the
    // choice between equal names depends. names_ must be complete by now, as the comparison reads
    // it.
    byName_.resize(entries_.size());
    for (std::size_t i = 0; i < byName_.size(); ++i) byName_[i] = static_cast<std::uint32_t>(i);
    // Stable: of two entries with one name the last in the directory is the one read, as other
    // readers take it.
    std::stable_sort(byName_.begin(), byName_.end(), [this](std::uint32_t a, std::uint32_t b) {
        return NameOf(entries_[a]) < NameOf(entries_[b]);
    });
}

// Takes the entry just before the first greater name, which is the last of its equals. For the
// sorted names a, b, b, c and the key b, the search stops at c and the second b is returned.
const ZipArchive::Entry* ZipArchive::Find(std::string_view name) const {
    const auto after = std::upper_bound(byName_.begin(), byName_.end(), name,
                                        [this](std::string_view key, std::uint32_t index) {
                                            return key < NameOf(entries_[index]);
                                        });
    if (after == byName_.begin() || NameOf(entries_[*(after - 1)]) != name) return nullptr;
    return &entries_[*(after - 1)];
}

bool ZipArchive::Contains(std::string_view name) const { return Find(name) != nullptr; }

// Returns null only when there is no such part; a part that is there but cannot be read throws.
// The limit applies to the unpacked bytes and is enforced as they are read.
std::unique_ptr<ByteSource> ZipArchive::Open(std::string_view name, std::uint64_t limit) const {
    const Entry* entry = Find(name);
    if (entry == nullptr) return nullptr;
    // Bit 0 of the flags marks an encrypted part.
    if ((entry->flags & 1) != 0) throw WorkbookReadError("книга защищена паролем");
    if (entry->method != kStored && entry->method != kDeflated) {
        throw WorkbookReadError("часть " + PartName(name) + " сжата неизвестным способом");
    }
    // A stored part is copied as it is, so its two sizes have to be equal.
    if (entry->method == 0 && entry->compressedSize != entry->size) {
        Damaged("у части " + PartName(name) + " неверный размер");
    }
    // The local header has to be read as well: its name and extra field may differ in length from
    // those in the directory, and only its own lengths tell where the data begins.
    std::array<unsigned char, 30> local{};
    ReadAt(entry->localHeader, local.data(), local.size());
    if (U32(local.data()) != kLocalHeader) Damaged("часть " + PartName(name) + " не найдена");
    // A header at 1000 with a 19-byte name and no extra field puts the data at 1000 + 30 + 19 =
    // 1049. The sum cannot overflow, since ReadAt has just confirmed that the header lies inside
    // the file.
    const std::uint64_t start =
        entry->localHeader + 30 + U16(local.data() + 26) + U16(local.data() + 28);
    if (start > fileSize_ || entry->compressedSize > fileSize_ - start) {
        Damaged("часть " + PartName(name) + " за концом файла");
    }
    return std::make_unique<ZipEntryReader>(*this, *entry, start, limit);
}

// Grows with the bytes that arrive and does not reserve the declared size, which may be false.
std::optional<std::string> ZipArchive::ReadAll(std::string_view name, std::uint64_t limit) const {
    auto source = Open(name, limit);
    if (!source) return std::nullopt;
    std::string bytes;
    std::size_t size = 0;
    for (;;) {
        bytes.resize(size + kChunk);
        const std::size_t got = source->Read(bytes.data() + size, kChunk);
        // Reached only after the reader has compared size and checksum, so a returned string is a
        // complete part; a mismatch throws instead.
        if (got == 0) break;
        size += got;
    }
    bytes.resize(size);
    return bytes;
}

// Runs the inflater and the checksum once on a tiny input, so that this choice is made here and
// not during the first real part. Nothing is kept and the results are ignored.
void PrepareInflating() {
    // An empty last block with the fixed codes, and its checksum: the libraries pick the code for
    // this processor on their first call.
    std::array<unsigned char, 2> empty{0x03, 0x00};
    std::array<unsigned char, 1> out{};
    // On the heap, as in ZipEntryReader: the state carries its decoding tables and history buffer
    // and is large for a stack.
    auto stream = std::make_unique<inflate_state>();
    isal_inflate_init(stream.get());
    stream->crc_flag = ISAL_GZIP_NO_HDR;
    stream->next_in = empty.data();
    stream->avail_in = static_cast<std::uint32_t>(empty.size());
    stream->next_out = out.data();
    stream->avail_out = static_cast<std::uint32_t>(out.size());
    (void)isal_inflate(stream.get());
    (void)crc32_gzip_refl(0, empty.data(), empty.size());
}

}  // namespace spreadsheet
