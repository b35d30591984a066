/*
 * Checks that an archive's parts come back byte for byte, and that damaged or misleading archives
 * end in a WorkbookReadError with a telling message. Sound and faulty archives are built in memory
 * by BuildZip, some are then patched at fixed offsets, written to a temporary folder and opened as
 * ZipArchive. The patching helpers depend on BuildZip's exact layout: the first local header at
 * offset 0 and a 22-byte end record closing the file.
 */
#include "platform/spreadsheet/formats/container/zip_archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/spreadsheet/formats/container/zip_builder.h"
#include "platform/spreadsheet/formats/errors/read_error.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

namespace spreadsheet {
namespace {

using spreadsheet_test::BuildZip;
using spreadsheet_test::ZipPart;
using testing_support::TemporaryFolder;
using testing_support::WriteBytes;

// Gives the message of a WorkbookReadError, or a marker text if nothing was thrown. Exceptions of
// other types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const WorkbookReadError& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(ZipArchiveTest, ReadsStoredAndDeflatedPartsAsTheyInflate) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "a.zip";
    std::string big;
    // About 1.5 MB of text, large enough not to inflate in one small buffer yet under the 10 MiB
    // limit given below.
    for (int i = 0; i < 100000; ++i) big += "<c r=\"A" + std::to_string(i) + "\"/>";
    WriteBytes(file,
               BuildZip({{"mimetype", "text/plain", false}, {"dir/big.xml", big}, {"empty", ""}}));
    const ZipArchive archive(file);
    EXPECT_EQ(archive.EntryCount(), 3u);
    EXPECT_TRUE(archive.Contains("dir/big.xml"));
    // Names match whole, not by prefix.
    EXPECT_FALSE(archive.Contains("dir/big"));
    EXPECT_EQ(archive.ReadAll("mimetype", 100), "text/plain");
    EXPECT_EQ(archive.ReadAll("dir/big.xml", 10u << 20), big);
    EXPECT_EQ(archive.ReadAll("empty", 10), "");
    // A part that is absent gives nullopt, unlike the empty part above, which gives an empty
    // string.
    EXPECT_EQ(archive.ReadAll("missing", 10), std::nullopt);
    EXPECT_EQ(archive.Open("missing", 10), nullptr);
}

struct HostileZip {
    const char* name;
    std::string bytes;
    std::string error;  // a part of the message
    // The largest inflated size ReadAll may return; the 1 MiB default is the figure the
    // InflatesPastTheLimit message quotes.
    std::uint64_t limit = 1u << 20;
};

std::string Cut(std::string bytes, std::size_t keep) { return bytes.substr(0, keep); }

std::string WithDirectoryClaim(std::string bytes, std::uint32_t directorySize) {
    // The end record is the last 22 bytes; its directory size sits at offset 12.
    const std::size_t at = bytes.size() - 22 + 12;
    // Little-endian, lowest byte first: 100000 is 0x000186A0 and goes in as A0 86 01 00.
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((directorySize >> (8 * i)) & 0xFF);
    return bytes;
}

std::string CorruptDeflate() {
    std::string bytes = BuildZip({{"part.xml", std::string(5000, 'a') + "<x/>"}});
    // 30 bytes of fixed header and the 8 of "part.xml" come before the stream. The low three bits
    // of 0xFF announce a last block of the reserved type 3, which inflate rejects.
    bytes[30 + 8] = static_cast<char>(0xFF);  // the first bytes of the compressed stream
    bytes[30 + 9] = static_cast<char>(0xFF);
    return bytes;
}

// The part's stream with its last bytes left out, local header and directory agreeing.
std::string StreamCutShort() {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "<c r=\"A" + std::to_string(i) + "\"/>";
    std::string bytes = BuildZip({{"part.xml", text}});
    // The cast to unsigned char keeps bytes of 0x80 and above from being sign-extended and
    // spilling ones into the higher bytes.
    const auto u32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]))
                     << (8 * i);
        return value;
    };
    const auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // Offset 16 of the end record holds where the directory starts.
    const std::size_t directory = u32(bytes.size() - 22 + 16);
    // The only part's local header is at offset 0, with its compressed size at 18. Halving the
    // claim cuts the stream without moving any byte.
    const std::uint32_t cut = u32(18) / 2;
    put32(18, cut);
    // The directory entry keeps the same size at offset 20. Both must change together, or the two
    // records would disagree.
    put32(directory + 20, cut);
    return bytes;
}

std::vector<HostileZip> HostileZips() {
    // CutShort keeps 40 bytes, the header, the name and 2 bytes of data, so no end record is left.
    // Both directory claims exceed the file, but the larger one, 0x7FFFFFF, has to be refused for
    // its size rather than for its end.
    return {
        {"SizeClaimedFar", BuildZip({{"part.xml", "<a/>", true, 0xFFFFFFF0u}}),
         "контрольной суммой"},
        {"WrongChecksum", BuildZip({{"part.xml", "<a/>", true, std::nullopt, 1234u}}),
         "контрольной суммой"},
        {"InflatesPastTheLimit", BuildZip({{"part.xml", std::string(20u << 20, ' ')}}),
         "больше допустимых 1 МиБ"},
        {"Encrypted", BuildZip({{"part.xml", "<a/>", true, std::nullopt, std::nullopt, 1}}),
         "защищена паролем"},
        {"CutShort", Cut(BuildZip({{"part.xml", "<a/>"}}), 40), "не найден каталог"},
        {"DirectoryTooLarge", WithDirectoryClaim(BuildZip({{"part.xml", "<a/>"}}), 0x7FFFFFF),
         "слишком много частей"},
        {"DirectoryBeyondTheFile", WithDirectoryClaim(BuildZip({{"part.xml", "<a/>"}}), 100000),
         "за концом файла"},
        {"DamagedStream", CorruptDeflate(), "часть «part.xml»"},
        {"StreamCutShort", StreamCutShort(), "часть «part.xml» обрывается"},
        {"NotAZip", "just some text, long enough to hold an end record", "не найден каталог"},
    };
}

class HostileZipTest : public testing::TestWithParam<HostileZip> {};

TEST_P(HostileZipTest, EndsInAClearError) {
    TemporaryFolder folder;
    const auto file = folder.Path() / "hostile.zip";
    WriteBytes(file, GetParam().bytes);
    // Opening and reading share one action, since some faults show when the directory is read and
    // others only when the part is inflated.
    const std::string message = ErrorOf([&] {
        const ZipArchive archive(file);
        (void)archive.ReadAll("part.xml", GetParam().limit);
    });
    EXPECT_NE(message.find(GetParam().error), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(Archives, HostileZipTest, testing::ValuesIn(HostileZips()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ZipArchiveTest, RefusesWhatIsNotARegularFile) {
    TemporaryFolder folder;
    const auto fifo = folder.Path() / "fifo.xlsx";
    // A plain blocking open of a FIFO for reading waits until a writer comes, and none does here,
    // so a reader that opened it that way would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& path : {fifo, folder.Path()}) {
        EXPECT_NE(ErrorOf([&] { ZipArchive archive(path); }).find("это не обычный файл"),
                  std::string::npos)
            << path;
    }
    EXPECT_NE(
        ErrorOf([&] { ZipArchive archive(folder.Path() / "none"); }).find("не удалось открыть"),
        std::string::npos);
}

}  // namespace
}  // namespace spreadsheet
