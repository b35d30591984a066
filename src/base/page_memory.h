// Memory taken from the system a page at a time, for the few large buffers a table's load and
// save go through: the reader's reply, the sheet's cells, the table's rows. Each call that takes a
// range rounds it inward to the whole pages within, so callers pass any bytes they hold.
#pragma once

#include <cstddef>

namespace base::page_memory {

// A huge page, which the system may use where it is asked to: one fault instead of 512.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The system's page size.
std::size_t PageSize();
// The bytes rounded down, or up, to whole pages.
std::size_t PageFloor(std::size_t bytes);
std::size_t PageCeil(std::size_t bytes);

// Fresh zeroed pages, read-write, taking memory only as they are written; null when refused.
void* Map(std::size_t bytes);
// The same on a huge-page boundary, with huge pages asked for.
void* MapHugeAligned(std::size_t bytes);
// The pages grown or shrunk to newBytes, perhaps moved, the bytes kept; null when refused.
void* Remap(void* pages, std::size_t oldBytes, std::size_t newBytes);
// Gives pages from Map, MapHugeAligned or Remap back, from a page boundary on: all of them, or
// a part, the bytes rounded up to whole pages.
void Unmap(void* from, std::size_t bytes);

// Asks for huge pages over the whole pages within, which the system then backs with huge pages
// where a whole aligned one fits, plain pages where it refuses. Given a whole mapping, the
// mapping stays one piece that Remap can grow.
void AskHugePages(void* from, std::size_t bytes);
// Makes the whole pages within at once, one call instead of a fault a page; they come as written
// where the system refuses.
void Populate(void* from, std::size_t bytes);
// Gives the whole pages within back; they read as zeros when touched again.
void Discard(void* from, std::size_t bytes);

}  // namespace base::page_memory
