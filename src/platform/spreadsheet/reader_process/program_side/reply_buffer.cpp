#include "platform/spreadsheet/reader_process/program_side/reply_buffer.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "base/page_memory.h"

namespace spreadsheet {
namespace {

namespace pages = base::page_memory;

constexpr std::size_t kReleaseStep = std::size_t{1} << 20;
constexpr std::size_t kPopulateStep = std::size_t{1} << 20;

}  // namespace

ReplyBuffer::ReplyBuffer(std::size_t most) : most_(most) {}

ReplyBuffer::~ReplyBuffer() {
    if (base_ != nullptr) pages::Unmap(base_ + released_, capacity_ - released_);
}

std::byte* ReplyBuffer::Room(std::size_t count) {
    if (released_ > 0) throw std::logic_error("ответ уже читается");
    const std::size_t needed = size_ + count;
    if (needed > capacity_) {
        // Twice as much each time, but never far past the most it may hold.
        const std::size_t capacity =
            pages::PageCeil(std::min(std::max(needed, capacity_ * 2), std::max(needed, most_)));
        void* grown =
            base_ == nullptr ? pages::Map(capacity) : pages::Remap(base_, capacity_, capacity);
        if (grown == nullptr) throw std::bad_alloc();
        base_ = static_cast<std::byte*>(grown);
        capacity_ = capacity;
        pages::AskHugePages(base_, capacity_);
    }
    if (needed > populated_) {
        // The pages a megabyte ahead made at once: one call costs less than a fault a page.
        const std::size_t from = std::max(populated_, pages::PageFloor(size_));
        populated_ = std::min(capacity_, pages::PageCeil(needed) + kPopulateStep);
        pages::Populate(base_ + from, populated_ - from);
    }
    return base_ + size_;
}

void ReplyBuffer::Release(std::size_t upTo) {
    const std::size_t end = pages::PageFloor(std::min(upTo, size_));
    if (end < released_ + kReleaseStep) return;
    pages::Unmap(base_ + released_, end - released_);
    released_ = end;
}

}  // namespace spreadsheet
