/*
 * Takes private anonymous memory from the kernel, resizes it and gives it back, in whole pages.
 * Mapping calls round byte counts up, while the advice calls shrink their range inward, so a page
 * shared with neighbouring bytes is left alone. No lengths are recorded here: the caller owns each
 * mapping and must pass its size back to Remap and Unmap.
 */
#include "base/page_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace base::page_memory {
namespace {

// The whole pages of `size` within [from, from + bytes); calls `act` on them when there are any.
template <class Act>
void InWholePages(void* from, std::size_t bytes, std::size_t size, Act act) {
    const auto start = reinterpret_cast<std::uintptr_t>(from);
    // With 4096-byte pages, 10000 bytes from address 5000 give first 8192 and end 12288, one page.
    // For 3000 bytes end is 4096, below first, so the comparison must come before the unsigned
    // subtraction.
    const std::uintptr_t first = (start + size - 1) / size * size;
    const std::uintptr_t end = (start + bytes) / size * size;
    if (end > first) act(reinterpret_cast<void*>(first), end - first);
}

}  // namespace

std::size_t PageSize() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

std::size_t PageFloor(std::size_t bytes) { return bytes / PageSize() * PageSize(); }

std::size_t PageCeil(std::size_t bytes) { return PageFloor(bytes + PageSize() - 1); }

void* Map(std::size_t bytes) {
    void* mapped =
        mmap(nullptr, PageCeil(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? nullptr : mapped;
}

void* MapHugeAligned(std::size_t bytes) {
    bytes = PageCeil(bytes);
    // An aligned start lies less than one huge page past the mapping's start, so this much extra
    // always leaves room for all the bytes after it.
    const std::size_t span = bytes + kHugePage;
    void* mapped = Map(span);
    if (mapped == nullptr) return nullptr;
    // The boundary within, and the pages before and after it given back.
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + bytes)
        munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
    AskHugePages(reinterpret_cast<void*>(aligned), bytes);
    return reinterpret_cast<void*>(aligned);
}

void* Remap(void* pages, std::size_t oldBytes, std::size_t newBytes) {
    // On refusal the old mapping is still there and still the caller's to unmap.
    void* moved = mremap(pages, PageCeil(oldBytes), PageCeil(newBytes), MREMAP_MAYMOVE);
    return moved == MAP_FAILED ? nullptr : moved;
}

void Unmap(void* from, std::size_t bytes) {
    // munmap rejects a zero length.
    if (bytes > 0) munmap(from, PageCeil(bytes));
}

void AskHugePages(void* from, std::size_t bytes) {
    // Only advice: without it the pages come one by one.
    InWholePages(from, bytes, PageSize(),
                 [](void* at, std::size_t n) { (void)madvise(at, n, MADV_HUGEPAGE); });
}

void Populate(void* from, std::size_t bytes) {
    InWholePages(from, bytes, PageSize(),
                 [](void* at, std::size_t n) { (void)madvise(at, n, MADV_POPULATE_WRITE); });
}

void Discard(void* from, std::size_t bytes) {
    InWholePages(from, bytes, PageSize(),
                 [](void* at, std::size_t n) { (void)madvise(at, n, MADV_DONTNEED); });
}

}  // namespace base::page_memory
