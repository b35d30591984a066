#include "platform/vcl/grid_accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace vcl {
namespace {

QString CellText(const AccessibleGrid& grid, int col, int row) {
    const std::string_view text = grid.Store().Cells(col, row);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The cells in view, as the table's children: the fixed rows and columns, then the scrollable
// ones the viewport shows. Children run row by row. The table has millions of cells at the
// largest count, more than any assistive tool can walk.
class ChildCells {
  public:
    explicit ChildCells(const AccessibleGrid& grid)
        : fixedCols_(std::min(grid.Store().FixedCols(), grid.Store().ColCount())),
          fixedRows_(std::min(grid.Store().FixedRows(), grid.Store().RowCount())),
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
    GridCellAccessible(QAbstractScrollArea* view, const AccessibleGrid* grid, int col, int row)
        : view_(view), grid_(grid), col_(col), row_(row) {}

    bool isValid() const override { return Live() != nullptr; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QAbstractScrollArea* view = view_.data();
        return view != nullptr ? view->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        QAbstractScrollArea* view = view_.data();
        return view != nullptr ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        const AccessibleGrid* grid = Live();
        if (grid == nullptr || (t != QAccessible::Name && t != QAccessible::Value)) return {};
        return CellText(*grid, col_, row_);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const AccessibleGrid* grid = Live();
        if (grid == nullptr) return {};
        const QRect local = grid->CellRect(col_, row_);
        if (local.isEmpty()) return {};
        return {view_->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }

    QAccessible::Role role() const override {
        const AccessibleGrid* grid = Live();
        if (grid == nullptr) return QAccessible::Cell;
        if (row_ < grid->Store().FixedRows()) return QAccessible::ColumnHeader;
        if (col_ < grid->Store().FixedCols()) return QAccessible::RowHeader;
        return QAccessible::Cell;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        const AccessibleGrid* grid = Live();
        if (grid == nullptr) {
            s.invalid = true;
            return s;
        }
        const bool fixed = col_ < grid->Store().FixedCols() || row_ < grid->Store().FixedRows();
        s.selectable = !fixed;
        s.focusable = !fixed;
        s.editable = !fixed;
        s.selected = Selected(*grid);
        s.focused =
            col_ == grid->Store().Col() && row_ == grid->Store().Row() && grid->GridFocused();
        if (!grid->CellRect(col_, row_).intersects(view_->viewport()->rect())) {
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
        const AccessibleGrid* grid = Live();
        return grid != nullptr && Selected(*grid);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QList<QAccessibleInterface*> cells;
        const AccessibleGrid* grid = Live();
        if (grid == nullptr || row_ < grid->Store().FixedRows()) return cells;
        for (int r = 0; r < grid->Store().FixedRows(); ++r) cells.append(Sibling(col_, r));
        return cells;
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QList<QAccessibleInterface*> cells;
        const AccessibleGrid* grid = Live();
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
    const AccessibleGrid* Live() const {
        if (view_.isNull() || col_ >= grid_->Store().ColCount() ||
            row_ >= grid_->Store().RowCount()) {
            return nullptr;
        }
        return grid_;
    }
    bool Selected(const AccessibleGrid& grid) const {
        const GridRect s = grid.Store().Selection();
        return col_ >= s.left && col_ <= s.right && row_ >= s.top && row_ <= s.bottom;
    }
    QAccessibleInterface* Sibling(int col, int row) const {
        auto* table = parent();
        return table && table->tableInterface() ? table->tableInterface()->cellAt(row, col)
                                                : nullptr;
    }

    // The grid lives as long as its widget.
    QPointer<QAbstractScrollArea> view_;
    const AccessibleGrid* grid_ = nullptr;
    int col_ = 0;
    int row_ = 0;
};

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    GridAccessible(QAbstractScrollArea* view, const AccessibleGrid* grid)
        : QAccessibleWidget(view, QAccessible::Table), view_(view), grid_(grid) {}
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
        const QPoint local = view_->viewport()->mapFromGlobal(QPoint(x, y));
        if (!view_->viewport()->rect().contains(local)) return nullptr;
        const auto cell = Grid()->CellAt(local);
        return cell ? cellAt(cell->row, cell->col) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return cellAt(Grid()->Store().Row(), Grid()->Store().Col());
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
            return nullptr;
        }
        // Cells are made on demand and kept, so a cell keeps its identity for the tools.
        const auto key = std::make_pair(column, row);
        if (const auto found = cells_.find(key); found != cells_.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        auto* cell = new GridCellAccessible(view_, grid_, column, row);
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
    int columnCount() const override { return Grid()->Store().ColCount(); }
    int rowCount() const override { return Grid()->Store().RowCount(); }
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
    const AccessibleGrid* Grid() const { return grid_; }

    QAbstractScrollArea* view_ = nullptr;
    const AccessibleGrid* grid_ = nullptr;

    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

QAccessibleInterface* GridFactory(const QString& key, QObject* object) {
    (void)key;
    auto* view = qobject_cast<QAbstractScrollArea*>(object);
    if (const auto* grid = dynamic_cast<const AccessibleGrid*>(object); view && grid) {
        return new GridAccessible(view, grid);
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

void NotifyGridAccessibility(QAbstractScrollArea* view, const AccessibleGrid& grid,
                             StringGridStore::Change change) {
    if (!QAccessible::isActive()) return;
    switch (change) {
        case StringGridStore::Change::Size: {
            QAccessibleTableModelChangeEvent event(view,
                                                   QAccessibleTableModelChangeEvent::ModelReset);
            QAccessible::updateAccessibility(&event);
            break;
        }
        case StringGridStore::Change::Current:
            if (grid.GridFocused()) {
                QAccessibleEvent event(view, QAccessible::Focus);
                event.setChild(ChildCells(grid).IndexOf(grid.Store().Col(), grid.Store().Row()));
                QAccessible::updateAccessibility(&event);
            }
            break;
        case StringGridStore::Change::Cells:
            break;
    }
}

void NotifyGridScrolled(QAbstractScrollArea* view) {
    if (!QAccessible::isActive()) return;
    // Other cells are in view: the table's children are others.
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

}  // namespace vcl
