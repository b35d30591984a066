// The platform's text: an immutable UTF-8 string whose copies share one buffer, as the
// platform's reference-counted strings do. A workbook's text that a thousand cells show is
// held once, however many cells, values and tables hand it on.
#pragma once

#include <atomic>
#include <cstddef>
#include <iosfwd>
#include <string_view>

namespace base {

class SharedText {
  public:
    SharedText() = default;
    // The one copy a text makes on its way in; the empty text takes no memory.
    explicit SharedText(std::string_view text);
    SharedText(const SharedText& other) noexcept : block_(other.block_) { Retain(); }
    SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    SharedText& operator=(const SharedText& other) noexcept;
    SharedText& operator=(SharedText&& other) noexcept;
    // The empty text, which most values hold, lets go of nothing: no call.
    ~SharedText() {
        if (block_ != nullptr) Release();
    }

    [[nodiscard]] std::string_view View() const {
        return block_ == nullptr ? std::string_view() : std::string_view(Bytes(), block_->size);
    }
    operator std::string_view() const { return View(); }  // NOLINT: used wherever a view is
    [[nodiscard]] std::size_t size() const { return block_ == nullptr ? 0 : block_->size; }
    [[nodiscard]] bool empty() const { return size() == 0; }
    [[nodiscard]] const char* data() const { return View().data(); }

    // Whether both hold the very same buffer (the same text, shared), not merely equal texts.
    [[nodiscard]] bool SharesWith(const SharedText& other) const { return block_ == other.block_; }
    // What this text holds of memory, its bytes and their header, counted once per buffer.
    [[nodiscard]] std::size_t HeldBytes() const;

    // What a buffer for a text of this many bytes takes from the heap, the allocator's own
    // bookkeeping included: the cost a load counts against its budget, for short texts mostly
    // overhead.
    [[nodiscard]] static std::size_t Footprint(std::size_t bytes);
    // The footprints of all buffers alive now, in every holder: a load's texts are what this
    // grows by while it runs, whether they came from a file or were made from its numbers.
    [[nodiscard]] static std::size_t BytesInUse();

    friend bool operator==(const SharedText& a, const SharedText& b) {
        return a.View() == b.View();
    }
    friend bool operator==(const SharedText& a, std::string_view b) { return a.View() == b; }
    friend std::ostream& operator<<(std::ostream& out, const SharedText& text);

  private:
    // One allocation: the count of holders and the length, the bytes right after.
    struct Block {
        std::atomic<std::size_t> holders;
        std::size_t size;
    };

    [[nodiscard]] const char* Bytes() const { return reinterpret_cast<const char*>(block_ + 1); }
    void Retain() const {
        if (block_ != nullptr) block_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void Release() noexcept;

    Block* block_ = nullptr;
};

}  // namespace base
