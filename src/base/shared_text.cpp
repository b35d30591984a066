/*
 * Creates, shares and frees the one heap block behind a text. Each copy adds a holder, and the
 * holder that lets go last frees the block. A process-wide counter gains a block's footprint when
 * it is made and loses the same amount when it is freed.
 */
#include "base/shared_text.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace base {
namespace {

std::atomic<std::size_t> bytesInUse{0};

}  // namespace

SharedText::SharedText(std::string_view text) {
    if (text.empty()) return;
    void* memory = ::operator new(sizeof(Block) + text.size());
    block_ = new (memory) Block{{1}, text.size()};
    std::memcpy(static_cast<char*>(memory) + sizeof(Block), text.data(), text.size());
    bytesInUse.fetch_add(Footprint(text.size()), std::memory_order_relaxed);
}

std::size_t SharedText::Footprint(std::size_t bytes) {
    // The heap hands out 16-byte steps with a word of its own in front, 32 bytes at least.
    constexpr std::size_t kStep = 16;
    // With 8-byte words the header is 16 bytes: a 20-byte text asks for 44 and counts as 48.
    const std::size_t asked = sizeof(Block) + bytes + sizeof(std::size_t);
    return std::max<std::size_t>(32, (asked + kStep - 1) / kStep * kStep);
}

std::size_t SharedText::BytesInUse() { return bytesInUse.load(std::memory_order_relaxed); }

SharedText& SharedText::operator=(const SharedText& other) noexcept {
    // Retaining first keeps the block alive when a sole holder is assigned to itself.
    other.Retain();
    Release();
    block_ = other.block_;
    return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
    if (this != &other) {
        Release();
        block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
}

std::size_t SharedText::HeldBytes() const {
    return block_ == nullptr ? 0 : sizeof(Block) + block_->size;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text) { return out << text.View(); }

void SharedText::Release() noexcept {
    if (block_ == nullptr) return;
    // Acquire-release ordering makes the other holders' use of the block finish before the last
    // one deletes it.
    if (block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        bytesInUse.fetch_sub(Footprint(block_->size), std::memory_order_relaxed);
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

}  // namespace base
