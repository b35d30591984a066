/*
 * Streams ZIP entries into a file through one fixed buffer, keeping a list of entries for the
 * directory at the end. Each entry begins with a header whose checksum and sizes are zero; data is
 * then checksummed and deflated block by block, and the real values are patched in when the entry
 * ends. Offsets come from the output's running position, so nothing else may write through the
 * same FileOutput between entries. Finish has to come last, since it turns the collected list into
 * the directory and flushes the buffer.
 */
#include "platform/spreadsheet/formats/container/zip_writer.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

namespace spreadsheet {
namespace {

constexpr std::size_t kBufferSize = 256 * 1024;
// The plain format's fields are 32 and 16 bits wide.
constexpr std::uint64_t kMaxField32 = 0xFFFFFFFFu;
// The directory's count field has 16 bits, so 65535 entries fit and BeginEntry refuses the next
// one.
constexpr std::size_t kMaxEntries = 0xFFFF;

// Collects one header or directory in memory, low byte first, so that it reaches the output in a
// single Write.
class Bytes {
  public:
    void U16(unsigned value) {
        bytes_.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes_.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
    }
    // Keeps the low 32 bits and drops the rest, so 64-bit sizes and offsets must pass CheckField
    // first. 0x04034b50 comes out as the bytes 50 4B 03 04.
    void U32(std::uint64_t value) {
        U16(static_cast<unsigned>(value & 0xFFFF));
        U16(static_cast<unsigned>((value >> 16) & 0xFFFF));
    }
    void Text(std::string_view text) {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (text.empty()) return;
        // Copied by hand: GCC's overflow check misreads a vector's range insert at -O3.
        const std::size_t at = bytes_.size();
        bytes_.resize(at + text.size());
        std::memcpy(bytes_.data() + at, text.data(), text.size());
    }
    [[nodiscard]] const unsigned char* Data() const { return bytes_.data(); }
    [[nodiscard]] std::size_t Size() const { return bytes_.size(); }

  private:
    std::vector<unsigned char> bytes_;
};

[[noreturn]] void ThrowErrno(int error) { throw std::system_error(error, std::generic_category()); }

// 4294967295 still passes; one more throws.
void CheckField(std::uint64_t value) {
    if (value > kMaxField32) throw std::length_error("archive larger than 4 GiB");
}

}  // namespace

// Buffers left uninitialised: a small workbook touches only the start of them.
FileOutput::FileOutput(int fd, WriteCall write)
    : fd_(fd), write_(write), buffer_(new unsigned char[kBufferSize]) {}

void FileOutput::WriteOut(const void* data, std::size_t size, std::uint64_t offset) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t done = write_(fd_, bytes, size, static_cast<off_t>(offset));
        if (done < 0) {
            // An interrupted call wrote nothing, so the same range is tried again. A short write
            // instead advances pointer, size and offset together and goes on with the remainder.
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        // Zero bytes written without an error would repeat forever, so it is reported as an I/O
        // error.
        if (done == 0) ThrowErrno(EIO);
        bytes += done;
        size -= static_cast<std::size_t>(done);
        offset += static_cast<std::uint64_t>(done);
    }
}

void FileOutput::Flush() {
    if (used_ == 0) return;
    WriteOut(buffer_.get(), used_, flushed_);
    flushed_ += used_;
    used_ = 0;
}

void FileOutput::Write(const void* data, std::size_t size) {
    // With 200000 bytes held, another 100000 exceed the 262144 of the buffer: the old ones are
    // flushed and the new ones start an empty buffer. A block as large as the buffer or larger
    // then skips the copy and goes straight to the file.
    if (used_ + size > kBufferSize) {
        Flush();
        if (size >= kBufferSize) {
            WriteOut(data, size, flushed_);
            flushed_ += size;
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
}

void FileOutput::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    // The range must lie within bytes already written. At or past flushed_ it is still wholly in
    // the buffer and is changed there, without a system call.
    if (offset >= flushed_) {
        std::memcpy(buffer_.get() + (offset - flushed_), data, size);
        return;
    }
    // Part of the range may still be buffered. Flushing first puts the old bytes in the file
    // before the new ones; the other way round, a later flush would write the old bytes over the
    // patch.
    Flush();
    WriteOut(data, size, offset);
}

// ISA-L's deflate: several times faster than zlib's at its fastest level, and smaller.
struct ZipWriter::Deflater {
    isal_zstream stream{};
    // Sized for level 3, the largest need, so one allocation serves every level the constructor
    // accepts.
    std::unique_ptr<unsigned char[]> levelBuffer{new unsigned char[ISAL_DEF_LVL3_DEFAULT]};
    std::unique_ptr<unsigned char[]> out{new unsigned char[kBufferSize]};
};

ZipWriter::ZipWriter(FileOutput& out, int level)
    : out_(out), deflater_(std::make_unique<Deflater>()) {
    if (level < ISAL_DEF_MIN_LEVEL || level > ISAL_DEF_MAX_LEVEL) {
        throw std::invalid_argument("deflate level out of range");
    }
    // Raw deflate, as the archive wants it; the checksum is the archive's own.
    isal_zstream& stream = deflater_->stream;
    // Must come before the assignments below, because initialising puts the stream's settings back
    // to their defaults.
    isal_deflate_init(&stream);
    stream.level = static_cast<std::uint32_t>(level);
    stream.level_buf = deflater_->levelBuffer.get();
    stream.level_buf_size = ISAL_DEF_LVL3_DEFAULT;
    stream.gzip_flag = IGZIP_DEFLATE;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr && local.tm_year >= 80) {
        // Seconds are stored halved to fit five bits: 13:45:30 gives 26624 + 1440 + 15 = 28079.
        // Years count from 1980, so 5 March 2024 gives 22528 + 96 + 5 = 22629. Every entry of the
        // archive gets this one time.
        dosTime_ = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                              (local.tm_sec / 2));
        dosDate_ = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) |
                                              ((local.tm_mon + 1) << 5) | local.tm_mday);
    } else {
        dosDate_ = (1 << 5) | 1;  // 1 January 1980
    }
}

ZipWriter::~ZipWriter() = default;

void ZipWriter::BeginEntry(std::string_view name) {
    if (inEntry_) EndEntry();
    if (entries_.size() >= kMaxEntries) throw std::length_error("too many archive entries");
    Entry entry;
    entry.name = std::string(name);
    entry.offset = out_.Position();
    CheckField(entry.offset);
    // Sizes and checksum are filled in by EndEntry.
    Bytes header;
    header.U32(0x04034b50);
    header.U16(20);  // version needed: deflate
    header.U16(0);   // flags
    header.U16(8);   // deflate
    header.U16(dosTime_);
    header.U16(dosDate_);
    header.U32(0);
    header.U32(0);
    header.U32(0);
    header.U16(static_cast<unsigned>(name.size()));
    header.U16(0);
    header.Text(name);
    out_.Write(header.Data(), header.Size());
    entries_.push_back(std::move(entry));
    isal_deflate_reset(&deflater_->stream);
    // The reset keeps the caller's settings, this flag among them, and the previous entry left it
    // at 1.
    deflater_->stream.end_of_stream = 0;
    inEntry_ = true;
}

// Runs the compressor until it leaves room in the output block, which shows that the pending input
// is used up. A full block means more may be waiting. For the last call, room is not enough: the
// loop goes on until the stream reports its end state, so that the closing bits are written too.
void ZipWriter::Deflate(bool last) {
    isal_zstream& stream = deflater_->stream;
    stream.end_of_stream = last ? 1 : 0;
    do {
        stream.next_out = deflater_->out.get();
        stream.avail_out = static_cast<std::uint32_t>(kBufferSize);
        if (isal_deflate(&stream) != COMP_OK) throw std::runtime_error("deflate failed");
        const std::size_t produced = kBufferSize - stream.avail_out;
        out_.Write(deflater_->out.get(), produced);
        entries_.back().compressed += produced;
    } while (stream.avail_out == 0 || (last && stream.internal_state.state != ZSTATE_END));
}

void ZipWriter::Write(std::string_view bytes) {
    // Needs an open entry, as the bytes are credited to the last one in the list. The checksum
    // continues from the stored value, so several calls give the same result as one call with all
    // the bytes.
    Entry& entry = entries_.back();
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    entry.crc = crc32_gzip_refl(entry.crc, data, bytes.size());
    entry.size += bytes.size();
    isal_zstream& stream = deflater_->stream;
    while (!bytes.empty()) {
        // The stream counts in 32 bits.
        const std::size_t part = std::min<std::size_t>(bytes.size(), 1U << 30);
        stream.next_in = const_cast<unsigned char*>(data);
        stream.avail_in = static_cast<std::uint32_t>(part);
        Deflate(false);
        data += part;
        bytes.remove_prefix(part);
    }
}

void ZipWriter::EndEntry() {
    // Write has already consumed its input; this last run only drains what the compressor holds
    // and closes the stream. An entry without any Write still gets a valid empty stream this way.
    deflater_->stream.avail_in = 0;
    Deflate(true);
    inEntry_ = false;
    const Entry& entry = entries_.back();
    CheckField(entry.size);
    CheckField(entry.compressed);
    Bytes sizes;
    sizes.U32(entry.crc);
    sizes.U32(entry.compressed);
    sizes.U32(entry.size);
    // The checksum follows the 4-byte signature and five 2-byte fields, 4 + 5 * 2 = 14 bytes into
    // the header; the compressed size precedes the plain one.
    out_.WriteAt(entry.offset + 14, sizes.Data(), sizes.Size());
}

void ZipWriter::Finish() {
    if (inEntry_) EndEntry();
    const std::uint64_t start = out_.Position();
    Bytes directory;
    for (const Entry& entry : entries_) {
        directory.U32(0x02014b50);
        directory.U16(20);  // made by
        directory.U16(20);  // needed
        directory.U16(0);
        directory.U16(8);
        directory.U16(dosTime_);
        directory.U16(dosDate_);
        directory.U32(entry.crc);
        directory.U32(entry.compressed);
        directory.U32(entry.size);
        directory.U16(static_cast<unsigned>(entry.name.size()));
        directory.U16(0);  // extra
        directory.U16(0);  // comment
        directory.U16(0);  // disk
        directory.U16(0);  // internal attributes
        directory.U32(0);  // external attributes
        directory.U32(entry.offset);
        directory.Text(entry.name);
    }
    // Taken before the end record is appended to the same buffer, since the record states the
    // directory's size without itself.
    const std::uint64_t directorySize = directory.Size();
    CheckField(start);
    CheckField(start + directorySize);
    directory.U32(0x06054b50);
    directory.U16(0);
    directory.U16(0);
    directory.U16(static_cast<unsigned>(entries_.size()));
    directory.U16(static_cast<unsigned>(entries_.size()));
    directory.U32(directorySize);
    directory.U32(start);
    directory.U16(0);
    out_.Write(directory.Data(), directory.Size());
    out_.Flush();
}

}  // namespace spreadsheet
