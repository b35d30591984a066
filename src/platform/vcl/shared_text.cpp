/*
 * Keeps a text in one heap block that several holders share: a Block header with the holder count
 * and the size, followed directly by the bytes. The holder that brings the count to zero destroys
 * and frees the block.
 */
#include "platform/vcl/shared_text.h"

#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace vcl {

SharedText::SharedText(std::string_view text) {
    // Empty text takes no block: block_ stays null, and HeldBytes then reports 0.
    if (text.empty()) return;
    void* memory = ::operator new(sizeof(Block) + text.size());
    block_ = new (memory) Block{{1}, text.size()};
    std::memcpy(static_cast<char*>(memory) + sizeof(Block), text.data(), text.size());
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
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
    // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
    if (block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

}  // namespace vcl
