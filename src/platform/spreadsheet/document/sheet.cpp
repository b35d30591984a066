#include "platform/spreadsheet/document/sheet.h"

#include <algorithm>
#include <stdexcept>

#include "platform/vcl/value_text.h"

namespace spreadsheet {
namespace {

// What an announced size may set aside in advance; a larger announcement is only a claim.
constexpr long long kMaxReservedCells = 8LL * 1024 * 1024;
// A dense band may hold this many more groups than it has in use before it turns sparse.
constexpr int kDenseSlack = 16;

void CheckAddress(int row, int column) {
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        throw std::out_of_range("ячейка (" + std::to_string(row) + ", " + std::to_string(column) +
                                ") за пределами листа");
    }
}

template <class Cell>
bool GroupInUse(const std::vector<Cell>& cells, std::size_t group, std::size_t rows) {
    for (std::size_t i = 0; i < rows; ++i) {
        if (cells[group * rows + i].Kind() != CellKind::Empty) return true;
    }
    return false;
}

}  // namespace

Sheet::Sheet(std::string name, std::shared_ptr<StringTable> strings)
    : name_(std::move(name)), strings_(std::move(strings)) {
    if (!strings_) strings_ = std::make_shared<StringTable>();
}

Sheet::Cell* Sheet::GroupOf(Band& band, int column, int reservedColumns) {
    constexpr auto kRows = static_cast<std::size_t>(kBandRows);
    if (band.groups == 0) {
        band.first = column;
        if (column < reservedColumns) {
            band.cells.reserve(static_cast<std::size_t>(reservedColumns - column) * kRows);
        }
    }
    if (!band.IsSparse()) {
        const int end = band.first + band.groups;
        if (band.groups > 0 && column >= band.first && column < end) {
            return &band.cells[static_cast<std::size_t>(column - band.first) * kRows];
        }
        const int newFirst = band.groups == 0 ? column : std::min(band.first, column);
        const int newEnd = std::max(end, column + 1);
        if (newEnd - newFirst <= 2 * (band.used + 1) + kDenseSlack) {
            // The usual step is one column on; the run grows at either end.
            const auto added = static_cast<std::size_t>(newEnd - newFirst - band.groups) * kRows;
            if (band.cells.capacity() < band.cells.size() + added) {
                band.cells.reserve(std::max(band.cells.size() + added, band.cells.capacity() * 2));
            }
            if (column < band.first && band.groups > 0) {
                band.cells.insert(band.cells.begin(), added, Cell{});
            } else {
                band.cells.resize(band.cells.size() + added);
            }
            band.first = newFirst;
            band.groups = newEnd - newFirst;
            ++band.used;
            return &band.cells[static_cast<std::size_t>(column - band.first) * kRows];
        }
        // Too far from the run: keep only the columns in use.
        std::vector<Cell> kept;
        for (int g = 0; g < band.groups; ++g) {
            const auto from = static_cast<std::size_t>(g);
            if (!GroupInUse(band.cells, from, kRows)) continue;
            band.sparse.push_back(
                Slot{band.first + g, static_cast<std::uint32_t>(kept.size() / kRows)});
            kept.insert(kept.end(), band.cells.begin() + static_cast<std::ptrdiff_t>(from * kRows),
                        band.cells.begin() + static_cast<std::ptrdiff_t>((from + 1) * kRows));
        }
        band.cells = std::move(kept);
        band.groups = static_cast<int>(band.sparse.size());
        band.used = band.groups;
        if (band.sparse.empty()) return GroupOf(band, column, 0);  // nothing was in use
    }
    const auto found =
        std::lower_bound(band.sparse.begin(), band.sparse.end(), column,
                         [](const Slot& slot, int wanted) { return slot.column < wanted; });
    if (found != band.sparse.end() && found->column == column) {
        return &band.cells[static_cast<std::size_t>(found->group) * kRows];
    }
    const auto group = static_cast<std::uint32_t>(band.groups);
    band.sparse.insert(found, Slot{column, group});
    band.cells.resize(band.cells.size() + kRows);
    ++band.groups;
    band.used = band.groups;
    const int span = band.sparse.back().column - band.sparse.front().column + 1;
    if (span <= 2 * band.groups + kDenseSlack) {
        // The gaps have filled in: back to a dense run.
        std::vector<Cell> dense(static_cast<std::size_t>(span) * kRows);
        const int first = band.sparse.front().column;
        for (const Slot& slot : band.sparse) {
            std::copy_n(band.cells.begin() + static_cast<std::ptrdiff_t>(slot.group * kRows), kRows,
                        dense.begin() + static_cast<std::ptrdiff_t>(
                                            static_cast<std::size_t>(slot.column - first) * kRows));
        }
        band.cells = std::move(dense);
        band.sparse.clear();
        band.first = first;
        band.groups = span;
        return &band.cells[static_cast<std::size_t>(column - first) * kRows];
    }
    return &band.cells[static_cast<std::size_t>(group) * kRows];
}

Sheet::Cell& Sheet::Place(int row, int column) {
    CheckAddress(row, column);
    const auto b = static_cast<std::size_t>((row - 1) / kBandRows);
    if (bands_.size() <= b) bands_.resize(b + 1);
    Cell* group = GroupOf(bands_[b], column - 1, reservedColumns_);
    if (lastKnown_) {
        last_.row = std::max(last_.row, row);
        last_.column = std::max(last_.column, column);
    }
    return group[(row - 1) % kBandRows];
}

const Sheet::Cell* Sheet::Find(int row, int column) const {
    CheckAddress(row, column);
    const auto b = static_cast<std::size_t>((row - 1) / kBandRows);
    if (b >= bands_.size()) return nullptr;
    const Band& band = bands_[b];
    const int c = column - 1;
    std::size_t group = 0;
    if (!band.IsSparse()) {
        if (c < band.first || c >= band.first + band.groups) return nullptr;
        group = static_cast<std::size_t>(c - band.first);
    } else {
        const auto found =
            std::lower_bound(band.sparse.begin(), band.sparse.end(), c,
                             [](const Slot& slot, int wanted) { return slot.column < wanted; });
        if (found == band.sparse.end() || found->column != c) return nullptr;
        group = found->group;
    }
    return &band.cells[group * kBandRows + static_cast<std::size_t>((row - 1) % kBandRows)];
}

void Sheet::SetNumber(int row, int column, double value) { Place(row, column).SetNumber(value); }

void Sheet::SetText(int row, int column, std::string_view text) {
    CheckAddress(row, column);
    SetTextIndex(row, column, strings_->Add(text));
}

void Sheet::SetTextIndex(int row, int column, std::uint32_t index) {
    if (index >= strings_->Size()) throw std::out_of_range("нет текста с таким номером");
    Place(row, column).SetText(index);
}

void Sheet::SetBoolean(int row, int column, bool value) { Place(row, column).SetBoolean(value); }

void Sheet::Clear(int row, int column) {
    const Cell* found = Find(row, column);
    if (found == nullptr || found->Kind() == CellKind::Empty) return;
    *const_cast<Cell*>(found) = Cell();
    lastKnown_ = false;
}

void Sheet::SetTyped(int row, int column, std::string_view text) {
    if (text.empty()) {
        Clear(row, column);
    } else if (const auto number = vcl::NumberFromText(text)) {
        SetNumber(row, column, *number);
    } else if (const auto boolean = vcl::BooleanFromText(text)) {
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

CellAddress Sheet::LastCell() const {
    if (!lastKnown_) {
        // A clear may have emptied the last row or column: look again, once.
        last_ = CellAddress{};
        for (std::size_t b = 0; b < bands_.size(); ++b) {
            const Band& band = bands_[b];
            for (int i = 0; i < band.groups; ++i) {
                const auto at = static_cast<std::size_t>(i);
                const std::size_t group = band.IsSparse() ? band.sparse[at].group : at;
                const int column = (band.IsSparse() ? band.sparse[at].column : band.first + i) + 1;
                for (int r = 0; r < kBandRows; ++r) {
                    if (band.cells[group * kBandRows + static_cast<std::size_t>(r)].Kind() ==
                        CellKind::Empty) {
                        continue;
                    }
                    last_.row = std::max(last_.row, static_cast<int>(b) * kBandRows + r + 1);
                    last_.column = std::max(last_.column, column);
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
    if (static_cast<long long>(rows) * columns > kMaxReservedCells) return;
    bands_.reserve(static_cast<std::size_t>((rows + kBandRows - 1) / kBandRows));
    reservedColumns_ = columns;
}

}  // namespace spreadsheet
