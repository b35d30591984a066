#include "platform/spreadsheet/reader_process/program_side/reply_buffer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace spreadsheet {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

std::byte Pattern(std::size_t at) {
    return std::byte(static_cast<std::uint8_t>(at * 7 + at / 4099));
}

// Fills the buffer as the reply arrives, in pieces of `piece` bytes, up to `total`.
void Fill(ReplyBuffer& reply, std::size_t total, std::size_t piece) {
    while (reply.Size() < total) {
        const std::size_t count = std::min(piece, total - reply.Size());
        std::byte* room = reply.Room(count);
        for (std::size_t i = 0; i < count; ++i) room[i] = Pattern(reply.Size() + i);
        reply.Grew(count);
    }
}

// Grown many times over, the buffer holds every byte where it was written.
TEST(ReplyBufferTest, KeepsEveryByteAsItGrows) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{4093}, kMiB}) {
        SCOPED_TRACE(piece);
        ReplyBuffer reply(64 * kMiB);
        const std::size_t total = piece == 1 ? 70000 : 9 * kMiB + 123;
        Fill(reply, total, piece);
        ASSERT_EQ(reply.Size(), total);
        const auto bytes = reply.Bytes();
        ASSERT_EQ(bytes.size(), total);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < total; ++i) wrong += bytes[i] != Pattern(i) ? 1U : 0U;
        EXPECT_EQ(wrong, 0U);
    }
}

// The bytes decoding is done with go back in whole pages, a megabyte or more at a time and never
// past what was read; the bytes after stay as written, and the buffer takes no more once read.
TEST(ReplyBufferTest, ReleasesOnlyWholePagesBeforeWhatIsStillToRead) {
    ReplyBuffer reply(64 * kMiB);
    Fill(reply, 8 * kMiB + 5, kMiB);
    reply.Release(kMiB / 2);
    EXPECT_EQ(reply.Released(), 0U) << "less than a megabyte is kept for the next call";
    reply.Release(3 * kMiB + 100);
    EXPECT_EQ(reply.Released(), 3 * kMiB);
    reply.Release(3 * kMiB + 200);
    EXPECT_EQ(reply.Released(), 3 * kMiB);
    reply.Release(100 * kMiB);  // past the end: only what the buffer holds
    EXPECT_LE(reply.Released(), 8 * kMiB);
    EXPECT_GT(reply.Released(), 7 * kMiB);
    const auto bytes = reply.Bytes();
    for (std::size_t i = reply.Released(); i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], Pattern(i)) << i;
    }
    EXPECT_THROW(reply.Room(1), std::logic_error);
}

}  // namespace
}  // namespace spreadsheet
