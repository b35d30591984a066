// Deflate, inflate and the archive checksum on the worksheet of the full table as the program
// saves it, by zlib, libdeflate and ISA-L, so that the writer and the reader use what wins here.
// Compare CPU times and the compressed sizes in one run, alternated:
//   deflate_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "full_table.h"
#include "platform/spreadsheet/formats/container/zip_archive.h"
#include "workbook/save_grid_to_workbook.h"
#include "workbook_bench_main.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The worksheet part of the full table, as the program writes it.
const std::string& SheetXml() {
    // Built on the first call and kept for the life of the process, so the table is saved and read
    // back once and each later call returns the same string.
    static const std::string xml = [] {
        bench::StartApplication();
        const std::string path = (bench::BenchFolder() / "table.xlsx").string();
        // The cast is legal because FullTable refers into a static map of non-const stores; only
        // the returned reference is const.
        if (!SaveGridToWorkbook(const_cast<vcl::StringGridStore&>(bench::FullTable()), path)) {
            std::abort();
        }
        const spreadsheet::ZipArchive archive{std::filesystem::path(path)};
        auto part = archive.ReadAll("xl/worksheets/sheet1.xml", std::uint64_t{1} << 30);
        if (!part) std::abort();
        // The move takes the text out of the optional, which saves copying the whole worksheet.
        return std::move(*part);
    }();
    return xml;
}

// The pointer stays valid until the process ends, since the string behind it is static and is not
// changed after it is built.
const unsigned char* In() { return reinterpret_cast<const unsigned char*>(SheetXml().data()); }

// Streamed as the writer streams: 128 KiB of input at a time into a 256 KiB output buffer.
constexpr std::size_t kInStep = 128 * 1024;
// The inflate benchmark below uses the same size for its output pieces.
constexpr std::size_t kOutStep = 256 * 1024;

Bytes DeflateZlib(int level) {
    Bytes out;
    z_stream stream{};
    // Negative window bits select raw deflate, with no zlib header or trailer, which is the form a
    // zip entry holds. The inflate side has to pass the same negative value.
    deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> buffer(kOutStep);
    const std::string& xml = SheetXml();
    for (std::size_t at = 0;;) {
        // The last step is whatever remains: 300 KiB of XML goes in as 128, 128 and 44 KiB. An
        // empty text gives one step of 0 bytes that still finishes the stream.
        const std::size_t step = std::min(kInStep, xml.size() - at);
        stream.next_in = const_cast<unsigned char*>(In() + at);
        stream.avail_in = static_cast<uInt>(step);
        at += step;
        // The finish flag goes with the last piece of input itself, so a text that is an exact
        // multiple of the step needs no extra empty round.
        const int flush = at == xml.size() ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // A full output buffer means more may be pending, so deflate is called again. Room left
        // over means the piece has been consumed, and only then may next_in move on. If the buffer
        // was filled exactly, the extra call may return Z_BUF_ERROR, which is harmless because
        // only Z_STREAM_END is tested.
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&stream, flush);
            // deflate advances next_out, so the range from the buffer's start to it is exactly
            // what this call produced.
            out.insert(out.end(), buffer.data(), stream.next_out);
        } while (stream.avail_out == 0);
        if (status == Z_STREAM_END) break;
    }
    deflateEnd(&stream);
    return out;
}

Bytes DeflateIsal(int level) {
    Bytes out;
    // On the heap because the structure carries its history buffer and tables inside it, which is
    // a lot for a stack frame.
    auto stream = std::make_unique<isal_zstream>();
    // Has to come before the level fields are set, because it resets them. It also leaves the
    // format at raw deflate, matching the zlib stream above.
    isal_deflate_init(stream.get());
    // Sized for level 3, the most demanding one used here, so the same buffer also serves levels 1
    // and 2. The stream only borrows it, so it must outlive the last isal_deflate call.
    std::vector<unsigned char> levelBuffer(ISAL_DEF_LVL3_DEFAULT);
    stream->level = static_cast<std::uint32_t>(level);
    stream->level_buf = levelBuffer.data();
    stream->level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
    std::vector<unsigned char> buffer(kOutStep);
    const std::string& xml = SheetXml();
    for (std::size_t at = 0;;) {
        const std::size_t step = std::min(kInStep, xml.size() - at);
        stream->next_in = const_cast<unsigned char*>(In() + at);
        stream->avail_in = static_cast<std::uint32_t>(step);
        at += step;
        stream->end_of_stream = at == xml.size() ? 1 : 0;
        do {
            stream->next_out = buffer.data();
            stream->avail_out = static_cast<std::uint32_t>(buffer.size());
            if (isal_deflate(stream.get()) != COMP_OK) std::abort();
            out.insert(out.end(), buffer.data(), stream->next_out);
        } while (stream->avail_out == 0);
        // Setting end_of_stream only announces the last input; the stream is complete once the
        // internal state reaches ZSTATE_END.
        if (stream->end_of_stream && stream->internal_state.state == ZSTATE_END) break;
    }
    return out;
}

// libdeflate has no stream: the whole part at once.
Bytes DeflateLibdeflate(int level) {
    const std::string& xml = SheetXml();
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    // The bound is the worst-case size for this input, so compression cannot run out of room.
    Bytes out(libdeflate_deflate_compress_bound(compressor, xml.size()));
    // The arguments are evaluated before resize runs, so the compressor sees the full bound, and
    // the vector then shrinks to the bytes written.
    out.resize(
        libdeflate_deflate_compress(compressor, xml.data(), xml.size(), out.data(), out.size()));
    libdeflate_free_compressor(compressor);
    return out;
}

// Unscoped so that the values convert to the integer arguments of the benchmarks, which cast them
// back.
enum Library { kZlib, kLibdeflate, kIsal };

Bytes Deflate(Library library, int level) {
    switch (library) {
        case kZlib:
            return DeflateZlib(level);
        case kLibdeflate:
            return DeflateLibdeflate(level);
        case kIsal:
            return DeflateIsal(level);
    }
    // Reached only by a value outside the enumeration.
    std::abort();
}

// One zlib level 1 stream feeds all three inflaters, so they are compared on identical input.
const Bytes& Compressed() {
    static const Bytes bytes = DeflateZlib(1);
    return bytes;
}

void BM_Deflate(benchmark::State& state) {
    const auto library = static_cast<Library>(state.range(0));
    const auto level = static_cast<int>(state.range(1));
    std::size_t size = 0;
    for (auto _ : state) size = Deflate(library, level).size();
    state.counters["MiB"] = static_cast<double>(size) / 1048576.0;
    state.counters["of_xml_MiB"] = static_cast<double>(SheetXml().size()) / 1048576.0;
}
// zlib at 1 (the writer today) and 6 (its default), libdeflate at 1 and 6, ISA-L at 1 to 3.
BENCHMARK(BM_Deflate)
    ->Args({kZlib, 1})
    ->Args({kZlib, 6})
    ->Args({kLibdeflate, 1})
    ->Args({kLibdeflate, 6})
    ->Args({kIsal, 1})
    ->Args({kIsal, 2})
    ->Args({kIsal, 3})
    ->Unit(benchmark::kMillisecond);

// Inflated 256 KiB at a time, as the reader consumes a part, with the checksum of what comes out.
void BM_InflateWithChecksum(benchmark::State& state) {
    const auto library = static_cast<Library>(state.range(0));
    // Fetched before the timed loop, so that saving the table and compressing it are not counted.
    const Bytes& in = Compressed();
    std::vector<unsigned char> out(kOutStep);
    std::uint32_t crc = 0;
    for (auto _ : state) {
        if (library == kZlib) {
            z_stream stream{};
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = const_cast<unsigned char*>(in.data());
            stream.avail_in = static_cast<uInt>(in.size());
            uLong sum = crc32_z(0, nullptr, 0);
            int status = Z_OK;
            // Stops at the end of the stream or on an error. An error leaves the checksum short of
            // the full text, and the comparison after the loop is there to catch that.
            while (status == Z_OK) {
                stream.next_out = out.data();
                stream.avail_out = static_cast<uInt>(out.size());
                status = inflate(&stream, Z_NO_FLUSH);
                sum = crc32_z(sum, out.data(),
                              static_cast<std::size_t>(stream.next_out - out.data()));
            }
            inflateEnd(&stream);
            crc = static_cast<std::uint32_t>(sum);
        } else if (library == kIsal) {
            auto stream = std::make_unique<inflate_state>();
            isal_inflate_init(stream.get());
            // Tells ISA-L that the input has no gzip header but that the gzip CRC-32 is wanted, so
            // the checksum is computed during inflation and read from the state afterwards. It
            // must follow the init call, which clears the flag.
            stream->crc_flag = ISAL_GZIP_NO_HDR;
            stream->next_in = const_cast<unsigned char*>(in.data());
            stream->avail_in = static_cast<std::uint32_t>(in.size());
            while (stream->block_state != ISAL_BLOCK_FINISH) {
                stream->next_out = out.data();
                stream->avail_out = static_cast<std::uint32_t>(out.size());
                if (isal_inflate(stream.get()) != ISAL_DECOMP_OK) std::abort();
            }
            crc = stream->crc;
        } else {
            // libdeflate inflates whole buffers only: into one of the part's full size.
            std::vector<unsigned char> whole(SheetXml().size());
            libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
            std::size_t size = 0;
            libdeflate_deflate_decompress(decompressor, in.data(), in.size(), whole.data(),
                                          whole.size(), &size);
            libdeflate_free_decompressor(decompressor);
            // Covers only the bytes reported as written. Allocating and zero-filling the full-size
            // buffer is part of this library's measured time.
            crc = libdeflate_crc32(0, whole.data(), size);
        }
        benchmark::DoNotOptimize(crc);
    }
    // Outside the timing, the last iteration's checksum is compared with one taken directly over
    // the original XML. The libraries compute the same CRC-32, so one reference serves all three.
    if (crc != crc32_gzip_refl(0, In(), SheetXml().size())) state.SkipWithError("checksum differs");
}
BENCHMARK(BM_InflateWithChecksum)
    ->Arg(kZlib)
    ->Arg(kLibdeflate)
    ->Arg(kIsal)
    ->Unit(benchmark::kMillisecond);

void BM_Checksum(benchmark::State& state) {
    const auto library = static_cast<Library>(state.range(0));
    // Asking for the size here also builds the XML before timing starts.
    const std::size_t size = SheetXml().size();
    std::uint32_t crc = 0;
    for (auto _ : state) {
        switch (library) {
            case kZlib:
                // crc32_z takes a size_t length, so the whole text goes in one call. It returns
                // uLong, which can be 64 bits wide, hence the cast.
                crc = static_cast<std::uint32_t>(crc32_z(0, In(), size));
                break;
            case kLibdeflate:
                crc = libdeflate_crc32(0, In(), size);
                break;
            case kIsal:
                crc = crc32_gzip_refl(0, In(), size);
                break;
        }
        benchmark::DoNotOptimize(crc);
    }
}
BENCHMARK(BM_Checksum)->Arg(kZlib)->Arg(kLibdeflate)->Arg(kIsal)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv); }
