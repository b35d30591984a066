// The reader's reply as it arrives, in memory of its own: it grows without its bytes being copied,
// as a vector's would be with the old and the new buffer held at once, and the pages that
// decoding is done with go back to the system while the sheet made from them grows.
#pragma once

#include <cstddef>
#include <span>

namespace spreadsheet {

class ReplyBuffer {
  public:
    // The most it grows to: room beyond, never asked for, stays unmapped.
    explicit ReplyBuffer(std::size_t most);
    ~ReplyBuffer();
    ReplyBuffer(const ReplyBuffer&) = delete;
    ReplyBuffer& operator=(const ReplyBuffer&) = delete;

    // Room for `count` more bytes after those held; std::bad_alloc when there is none.
    std::byte* Room(std::size_t count);
    // The `count` bytes after those held are written.
    void Grew(std::size_t count) { size_ += count; }

    [[nodiscard]] std::size_t Size() const { return size_; }
    [[nodiscard]] std::span<const std::byte> Bytes() const { return {base_, size_}; }

    // The bytes before `upTo` will not be read again: their whole pages go back to the system,
    // a megabyte or more at a time. After the first release the buffer grows no more.
    void Release(std::size_t upTo);
    // The bytes from the first on whose pages are still held.
    [[nodiscard]] std::size_t Released() const { return released_; }

  private:
    std::size_t most_;
    std::byte* base_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t populated_ = 0;  // the pages before are made
    std::size_t released_ = 0;   // the pages before are given back
};

}  // namespace spreadsheet
