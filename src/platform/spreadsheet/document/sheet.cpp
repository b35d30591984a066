/*
 * Stores a sheet's cells in groups of sixteen rows of one column, packed into 2 MiB slabs. A write
 * checks the address, finds or makes the group through the list of its band, and then sets the
 * cell; a read takes the same path but makes nothing. Each band's list is dense or sparse by how
 * far its columns spread, and changes form as groups come. Texts go into the string table, the
 * cell keeping only the index. The corner of the used range grows with writes and is looked for
 * anew only after a clear.
 */
#include "platform/spreadsheet/document/sheet.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/page_memory.h"
#include "base/value_text.h"

namespace spreadsheet {
namespace {

namespace pages = base::page_memory;

// What an announced size may set aside in advance; a larger announcement is only a claim.
constexpr long long kMaxReservedCells = 8LL * 1024 * 1024;
// A band's list by column may span this many columns a group made, and kDenseSlack more, before
// the band keeps only the columns in use: an entry costs a thirty-second of a group.
constexpr int kDenseSpread = 4;
constexpr int kDenseSlack = 64;

void CheckAddress(int row, int column) {
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        throw std::out_of_range("ячейка (" + std::to_string(row) + ", " + std::to_string(column) +
                                ") за пределами листа");
    }
}

// A lone group may span 68 columns (4 + 64), ten groups 104.
bool DenseFits(int span, int groups) { return span <= kDenseSpread * groups + kDenseSlack; }

// Cell is private to Sheet, so its 8 bytes are written out here and NewGroup asserts that the
// product agrees.
constexpr std::size_t kSlabBytes = (std::size_t{1} << 14) * 16 * 8;

}  // namespace

// The memory is a page mapping, not an array from new, so it must go back whole, with the size it
// was mapped with.
void Sheet::SlabRelease::operator()(Cell* cells) const { pages::Unmap(cells, kSlabBytes); }

Sheet::Sheet(std::string name, std::shared_ptr<StringTable> strings)
    : name_(std::move(name)), strings_(std::move(strings)) {
    if (!strings_) strings_ = std::make_shared<StringTable>();
}

Sheet::GroupId Sheet::NewGroup() {
    static_assert(kSlabBytes == (std::size_t{1} << kSlabGroupBits) * kBandRows * sizeof(Cell));
    if (groupsMade_ == kNoGroup) throw std::length_error("слишком много ячеек");
    const GroupId id = groupsMade_;
    // The low 14 bits are the place within a slab, so groups 0, 16384 and 32768 each open a new
    // one.
    if ((id & ((1U << kSlabGroupBits) - 1)) == 0) {
        // The slab's cells are made as its groups are handed out, so that only the pages written
        // take memory; after the first slab in huge pages, where the system has them: a table of
        // millions of cells would otherwise take a page fault every 4 KiB.
        slabs_.reserve(slabs_.size() + 1);
        // The reserve before this keeps emplace_back from throwing, which would lose the mapping.
        void* mapped = slabs_.empty() ? pages::Map(kSlabBytes) : pages::MapHugeAligned(kSlabBytes);
        if (mapped == nullptr) throw std::bad_alloc();
        slabs_.emplace_back(static_cast<Cell*>(mapped));
    }
    // Zeroed memory would read as the number 0; constructing the cells gives them the empty tag.
    std::uninitialized_default_construct_n(Group(id), kBandRows);
    ++groupsMade_;
    return id;
}
// Takes a 0-based column and returns its group, making one if need be. A failure in NewGroup
// leaves the groups already made within reach.
Sheet::GroupId Sheet::GroupOf(Band& band, int column) {
    if (!band.IsSparse()) {
        if (band.groups == 0) {
            band.first = column;
            if (column < reservedColumns_) {
                band.dense.reserve(static_cast<std::size_t>(reservedColumns_ - column));
            }
        }
        const int end = band.first + static_cast<int>(band.dense.size());
        if (column >= band.first && column < end) {
            GroupId& group = band.dense[static_cast<std::size_t>(column - band.first)];
            if (group == kNoGroup) {
                group = NewGroup();
                ++band.groups;
            }
            return group;
        }
        const int newFirst = band.dense.empty() ? column : std::min(band.first, column);
        const int newEnd = std::max(end, column + 1);
        // With columns 0 to 9 in use, column 100 keeps the list dense (span 101, limit 108),
        // column 200 does not.
        if (DenseFits(newEnd - newFirst, band.groups + 1)) {
            // The usual step is one column on; the list grows at either end.
            const GroupId group = NewGroup();
            if (column < band.first && !band.dense.empty()) {
                band.dense.insert(band.dense.begin(), static_cast<std::size_t>(band.first - column),
                                  kNoGroup);
                band.first = column;
            } else {
                band.dense.resize(static_cast<std::size_t>(newEnd - band.first), kNoGroup);
            }
            band.dense[static_cast<std::size_t>(column - band.first)] = group;
            ++band.groups;
            return group;
        }
        // Too far from the run: keep only the columns in use.
        std::vector<Slot> sparse;
        sparse.reserve(static_cast<std::size_t>(band.groups) + 1);
        for (std::size_t i = 0; i < band.dense.size(); ++i) {
            if (band.dense[i] != kNoGroup) {
                sparse.push_back(Slot{band.first + static_cast<int>(i), band.dense[i]});
            }
        }
        band.sparse = std::move(sparse);
        band.dense = {};
        band.first = 0;
    }
    // The search also gives the place where a new slot keeps the list ascending.
    const auto found =
        std::lower_bound(band.sparse.begin(), band.sparse.end(), column,
                         [](const Slot& slot, int wanted) { return slot.column < wanted; });
    if (found != band.sparse.end() && found->column == column) return found->group;
    const GroupId group = NewGroup();
    band.sparse.insert(found, Slot{column, group});
    ++band.groups;
    const int first = band.sparse.front().column;
    const int span = band.sparse.back().column - first + 1;
    // A band just turned sparse fails this test, the same one it failed before. Columns 0 and 99
    // (span 100) stay sparse until nine groups are in use, 4 * 9 + 64 being 100.
    if (DenseFits(span, band.groups)) {
        // The gaps have filled in: back to a list by column.
        std::vector<GroupId> dense(static_cast<std::size_t>(span), kNoGroup);
        for (const Slot& slot : band.sparse) {
            dense[static_cast<std::size_t>(slot.column - first)] = slot.group;
        }
        band.dense = std::move(dense);
        band.sparse = {};
        band.first = first;
    }
    return group;
}

Sheet::Cell& Sheet::Place(int row, int column) {
    CheckAddress(row, column);
    const auto b = static_cast<std::size_t>((row - 1) / kBandRows);
    if (bands_.size() <= b) bands_.resize(b + 1);
    Band& band = bands_[b];
    // A column left of first wraps to a huge offset and fails the test below; so does any column
    // of a sparse band, whose dense list is empty.
    const auto offset = static_cast<std::size_t>(column - 1 - band.first);
    // The usual case first: a group the band has already made.
    GroupId group = offset < band.dense.size() ? band.dense[offset] : kNoGroup;
    if (group == kNoGroup) group = GroupOf(band, column - 1);
    // After a clear the corner is not kept up: LastCell will go over the cells anyway.
    if (lastKnown_) {
        last_.row = std::max(last_.row, row);
        last_.column = std::max(last_.column, column);
    }
    return Group(group)[(row - 1) % kBandRows];
}

// Null where no group was made; a cell found may still be empty, as its group brings sixteen at
// once.
const Sheet::Cell* Sheet::Find(int row, int column) const {
    CheckAddress(row, column);
    const auto b = static_cast<std::size_t>((row - 1) / kBandRows);
    if (b >= bands_.size()) return nullptr;
    const Band& band = bands_[b];
    const int c = column - 1;
    GroupId group = kNoGroup;
    if (!band.IsSparse()) {
        const auto offset = static_cast<std::size_t>(c - band.first);
        if (c < band.first || offset >= band.dense.size()) return nullptr;
        group = band.dense[offset];
    } else {
        const auto found =
            std::lower_bound(band.sparse.begin(), band.sparse.end(), c,
                             [](const Slot& slot, int wanted) { return slot.column < wanted; });
        if (found != band.sparse.end() && found->column == c) group = found->group;
    }
    return group == kNoGroup ? nullptr : &Group(group)[(row - 1) % kBandRows];
}

void Sheet::SetNumber(int row, int column, double value) { Place(row, column).SetNumber(value); }

void Sheet::SetText(int row, int column, std::string_view text) {
    // Checked before Add, so that an address outside the grid leaves no text behind in the table.
    CheckAddress(row, column);
    SetTextIndex(row, column, strings_->Add(text));
}

void Sheet::SetTextIndex(int row, int column, std::uint32_t index) {
    // Checked before Place, which would already make the group and move the corner.
    if (index >= strings_->Size()) throw std::out_of_range("нет текста с таким номером");
    Place(row, column).SetText(index);
}

void Sheet::SetBoolean(int row, int column, bool value) { Place(row, column).SetBoolean(value); }

// Goes through Find, so clearing a cell never written makes no group. The group of a cleared cell
// stays.
void Sheet::Clear(int row, int column) {
    const Cell* found = Find(row, column);
    if (found == nullptr || found->Kind() == CellKind::Empty) return;
    *const_cast<Cell*>(found) = Cell();
    lastKnown_ = false;
}

void Sheet::SetTyped(int row, int column, std::string_view text) {
    if (text.empty()) {
        Clear(row, column);
    } else if (double number = 0; base::NumberFromText(text, number)) {
        SetNumber(row, column, number);
    } else if (const auto boolean = base::BooleanFromText(text)) {
        SetBoolean(row, column, *boolean);
    } else {
        SetText(row, column, text);
    }
}

CellValue Sheet::ValueOf(const Cell& cell) const {
    CellValue value;
    value.kind = cell.Kind();
    switch (value.kind) {
        case CellKind::Number:
            value.number = cell.Number();
            break;
        case CellKind::Text:
            value.textIndex = cell.Text();
            value.text = strings_->Shared(value.textIndex);
            break;
        case CellKind::Boolean:
            value.boolean = cell.Boolean();
            break;
        case CellKind::Empty:
            break;
    }
    return value;
}

CellValue Sheet::Get(int row, int column) const {
    const Cell* found = Find(row, column);
    return found != nullptr ? ValueOf(*found) : CellValue{};
}

// However many clears came before, they cost one pass over the groups, made here. The result is
// kept in mutable members, so this const method may write to the sheet.
CellAddress Sheet::LastCell() const {
    if (!lastKnown_) {
        // A clear may have emptied the last row or column: look again, once.
        last_ = CellAddress{};
        for (std::size_t b = 0; b < bands_.size(); ++b) {
            const Band& band = bands_[b];
            const auto each = [&](int column, GroupId id) {
                if (id == kNoGroup) return;
                const Cell* group = Group(id);
                for (int r = 0; r < kBandRows; ++r) {
                    if (group[r].Kind() == CellKind::Empty) continue;
                    last_.row = std::max(last_.row, static_cast<int>(b) * kBandRows + r + 1);
                    last_.column = std::max(last_.column, column + 1);
                }
            };
            if (band.IsSparse()) {
                for (const Slot& slot : band.sparse) each(slot.column, slot.group);
            } else {
                for (std::size_t i = 0; i < band.dense.size(); ++i) {
                    each(band.first + static_cast<int>(i), band.dense[i]);
                }
            }
        }
        lastKnown_ = true;
    }
    return last_;
}

void Sheet::Reserve(int rows, int columns) {
    rows = std::clamp(rows, 0, kMaxRows);
    columns = std::clamp(columns, 0, kMaxColumns);
    // The product is taken in 64 bits, as the full grid has 2^34 cells. A million rows of 8
    // columns pass; with 9 the call sets nothing aside and the sheet grows as cells come.
    if (static_cast<long long>(rows) * columns > kMaxReservedCells) return;
    bands_.reserve(static_cast<std::size_t>((rows + kBandRows - 1) / kBandRows));
    reservedColumns_ = columns;
}

void Sheet::ReleaseSpare() const {
    const std::size_t used = groupsMade_ & ((1U << kSlabGroupBits) - 1);
    // Nothing to give back when the last slab is full: 16384 groups also give 0.
    if (slabs_.empty() || used == 0) return;
    // Groups are handed out in order, so those in use are the front of the slab: 100 of them take
    // 12800 bytes.
    const std::size_t kept = used * kBandRows * sizeof(Cell);
    // The groups still to come find zeroed pages there again, which they set up as they come.
    pages::Discard(reinterpret_cast<char*>(slabs_.back().get()) + kept, kSlabBytes - kept);
}

// Counts capacities, not sizes, since room held but unused takes memory as well.
std::size_t Sheet::HeldBytes() const {
    std::size_t bytes = bands_.capacity() * sizeof(Band) + slabs_.capacity() * sizeof(Slab);
    for (const Band& band : bands_) {
        bytes += band.dense.capacity() * sizeof(GroupId) + band.sparse.capacity() * sizeof(Slot);
    }
    // The slabs' pages that groups were handed out from.
    return bytes + pages::PageCeil(std::size_t{groupsMade_} * kBandRows * sizeof(Cell));
}

}  // namespace spreadsheet
