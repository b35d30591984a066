#include "platform/vcl/grid_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "platform/vcl/string_grid.h"

namespace vcl {
namespace {

QString CellText(const TStringGrid& grid, int col, int row) {
    const std::string_view text = grid.Cells(col, row);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The cells in view, as the table's children: the fixed rows and columns, then the scrollable
// ones the viewport shows. Children run row by row. The table has millions of cells at the
// largest count, more than any assistive tool can walk.
class ChildCells {
  public:
    explicit ChildCells(const TStringGrid& grid)
        : fixedCols_(std::min(grid.Store().FixedCols(), grid.ColCount())),
          fixedRows_(std::min(grid.Store().FixedRows(), grid.RowCount())),
          view_(grid.VisibleRange()) {}

    [[nodiscard]] int Cols() const { return fixedCols_ + Scrolled(view_.leftCol, view_.lastCol); }
    [[nodiscard]] int Rows() const { return fixedRows_ + Scrolled(view_.topRow, view_.lastRow); }
    [[nodiscard]] int Count() const { return Cols() * Rows(); }

    // The cell of a child, or nothing for an index out of range.
    [[nodiscard]] std::optional<CellPos> CellOf(int index) const {
        if (index < 0 || index >= Count()) return std::nullopt;
        return CellPos{Position(index % Cols(), fixedCols_, view_.leftCol),
                       Position(index / Cols(), fixedRows_, view_.topRow)};
    }
    // The child index of a cell, or -1 when the cell is out of view.
    [[nodiscard]] int IndexOf(int col, int row) const {
        const int c = Slot(col, fixedCols_, view_.leftCol, view_.lastCol);
        const int r = Slot(row, fixedRows_, view_.topRow, view_.lastRow);
        return c < 0 || r < 0 ? -1 : r * Cols() + c;
    }

  private:
    static int Scrolled(int first, int last) { return std::max(0, last - first + 1); }
    static int Position(int slot, int fixed, int first) {
        return slot < fixed ? slot : first + (slot - fixed);
    }
    static int Slot(int pos, int fixed, int first, int last) {
        if (pos >= 0 && pos < fixed) return pos;
        if (pos >= first && pos <= last) return fixed + (pos - first);
        return -1;
    }

    int fixedCols_;
    int fixedRows_;
    VisibleCells view_;
};

class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    explicit GridCellAccessible(TStringGrid* grid, int col, int row)
        : grid_(grid), col_(col), row_(row) {}

    bool isValid() const override { return Live() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const TStringGrid* grid = grid_.data();
        return grid != nullptr ? grid->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        TStringGrid* grid = grid_.data();
        return grid != nullptr ? QAccessible::queryAccessibleInterface(grid) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const TStringGrid* grid = Live();
        if (grid == nullptr || (t != QAccessible::Name && t != QAccessible::Value)) return {};
        return CellText(*grid, col_, row_);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const TStringGrid* grid = Live();
        if (grid == nullptr) return {};
        const QRect local = grid->CellRect(col_, row_);
        if (local.isEmpty()) return {};
        return {grid->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }

    QAccessible::Role role() const override {
        const TStringGrid* grid = Live();
        if (grid == nullptr) return QAccessible::Cell;
        if (row_ < grid->Store().FixedRows()) return QAccessible::ColumnHeader;
        if (col_ < grid->Store().FixedCols()) return QAccessible::RowHeader;
        return QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        const TStringGrid* grid = Live();
        if (grid == nullptr) {
            s.invalid = true;
            return s;
        }
        const bool fixed = col_ < grid->Store().FixedCols() || row_ < grid->Store().FixedRows();
        s.selectable = !fixed;
        s.focusable = !fixed;
        s.editable = !fixed;
        s.selected = Selected(*grid);
        s.focused = col_ == grid->Col() && row_ == grid->Row() && grid->GridFocused();
        if (!grid->CellRect(col_, row_).intersects(grid->viewport()->rect())) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return nullptr;
    }

    bool isSelected() const override {
        const TStringGrid* grid = Live();
        return grid != nullptr && Selected(*grid);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QList<QAccessibleInterface*> cells;
        const TStringGrid* grid = Live();
        if (grid == nullptr || row_ < grid->Store().FixedRows()) return cells;
        for (int r = 0; r < grid->Store().FixedRows(); ++r) cells.append(Sibling(col_, r));
        return cells;
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QList<QAccessibleInterface*> cells;
        const TStringGrid* grid = Live();
        if (grid == nullptr || col_ < grid->Store().FixedCols()) return cells;
        for (int c = 0; c < grid->Store().FixedCols(); ++c) cells.append(Sibling(c, row_));
        return cells;
    }
    int columnIndex() const override { return col_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

  private:
    // The grid while it exists and still holds this cell.
    const TStringGrid* Live() const {
        const TStringGrid* grid = grid_.data();
        if (grid == nullptr || col_ >= grid->ColCount() || row_ >= grid->RowCount()) {
            return nullptr;
        }
        return grid;
    }
    bool Selected(const TStringGrid& grid) const {
        const GridRect s = grid.Store().Selection();
        return col_ >= s.left && col_ <= s.right && row_ >= s.top && row_ <= s.bottom;
    }
    QAccessibleInterface* Sibling(int col, int row) const {
        auto* table = parent();
        return table && table->tableInterface() ? table->tableInterface()->cellAt(row, col)
                                                : nullptr;
    }

    QPointer<TStringGrid> grid_;
    int col_ = 0;
    int row_ = 0;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit GridAccessible(TStringGrid* grid)
        : QAccessibleWidget(grid, QAccessible::Table), grid_(grid) {}
    ~GridAccessible() override {
        for (const auto& [pos, id] : cells_) QAccessible::deleteAccessibleInterface(id);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    // Children are the cells in view; cellAt reaches any other.
    int childCount() const override { return ChildCells(*Grid()).Count(); }
    QAccessibleInterface* child(int index) const override {
        const auto cell = ChildCells(*Grid()).CellOf(index);
        return cell ? cellAt(cell->row, cell->col) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        if (cell == nullptr || cell->table() != this) return -1;
        return ChildCells(*Grid()).IndexOf(cell->columnIndex(), cell->rowIndex());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
        if (!Grid()->viewport()->rect().contains(local)) return nullptr;
        const auto cell = Grid()->CellAt(local);
        return cell ? cellAt(cell->row, cell->col) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return cellAt(Grid()->Row(), Grid()->Col());
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= Grid()->RowCount() || column >= Grid()->ColCount()) {
            return nullptr;
        }
        // Cells are made on demand and kept, so a cell keeps its identity for the tools.
        const auto key = std::make_pair(column, row);
        if (const auto found = cells_.find(key); found != cells_.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        auto* cell = new GridCellAccessible(Grid(), column, row);
        cells_.emplace(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int selectedCellCount() const override {
        const GridRect s = Grid()->Store().Selection();
        return (s.right - s.left + 1) * (s.bottom - s.top + 1);
    }
    // Only the selected cells in view: a selection can span millions of cells.
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        const GridRect s = Grid()->Store().Selection();
        const VisibleCells view = Grid()->VisibleRange();
        for (int row = std::max(s.top, view.topRow); row <= std::min(s.bottom, view.lastRow);
             ++row) {
            for (int col = std::max(s.left, view.leftCol); col <= std::min(s.right, view.lastCol);
                 ++col) {
                cells.append(cellAt(row, col));
            }
        }
        return cells;
    }
    QString columnDescription(int column) const override {
        if (Grid()->Store().FixedRows() == 0) return {};
        return CellText(*Grid(), column, 0);
    }
    QString rowDescription(int row) const override {
        if (Grid()->Store().FixedCols() == 0) return {};
        return CellText(*Grid(), 0, row);
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return Grid()->ColCount(); }
    int rowCount() const override { return Grid()->RowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Cells are keyed by position and check the size themselves, so nothing is dropped here.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

  private:
    // Qt drops this interface when the grid is destroyed.
    TStringGrid* Grid() const { return grid_; }

    TStringGrid* grid_ = nullptr;

    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

QAccessibleInterface* GridFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("vcl::TStringGrid")) {
        if (auto* grid = qobject_cast<TStringGrid*>(object)) return new GridAccessible(grid);
    }
    return nullptr;
}

}  // namespace

void InstallGridAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&GridFactory);
        return true;
    }();
    (void)installed;
}

void NotifyGridAccessibility(TStringGrid* grid, StringGridStore::Change change) {
    if (!QAccessible::isActive()) return;
    switch (change) {
        case StringGridStore::Change::Size: {
            QAccessibleTableModelChangeEvent event(grid,
                                                   QAccessibleTableModelChangeEvent::ModelReset);
            QAccessible::updateAccessibility(&event);
            break;
        }
        case StringGridStore::Change::Current:
            if (grid->GridFocused()) {
                QAccessibleEvent event(grid, QAccessible::Focus);
                event.setChild(ChildCells(*grid).IndexOf(grid->Col(), grid->Row()));
                QAccessible::updateAccessibility(&event);
            }
            break;
        case StringGridStore::Change::Cells:
            break;
    }
}

void NotifyGridScrolled(TStringGrid* grid) {
    if (!QAccessible::isActive()) return;
    // Other cells are in view: the table's children are others.
    QAccessibleTableModelChangeEvent event(grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

}  // namespace vcl
