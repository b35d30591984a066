/*
 * Gives a string grid and its in-place editor their accessible objects and sends the events that
 * keep assistive tools up to date. Qt asks GridFactory for an object; the table it makes turns
 * child indexes, screen points and positions into cells, and builds and keeps each cell object
 * through cellAt. Cells hold only their position and read the grid on each call, so they follow
 * its contents without being updated. The editor object finds its cell through the same table. The
 * Notify functions do nothing while accessibility is inactive, and the two for the editor must
 * bracket the time it edits a cell.
 */
#include "platform/vcl/grid_accessibility.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "platform/vcl/hooked_edit.h"

namespace vcl {
namespace {

QString CellText(const AccessibleGrid& grid, int col, int row) {
    // The view's length is passed on because a string_view need not end in a zero byte; the
    // QString is a copy, so it does not depend on the store's text afterwards.
    const std::string_view text = grid.Store().Cells(col, row);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The cells in view, as the table's children: the fixed rows and columns, then the scrollable
// ones the viewport shows. Children run row by row. The table has millions of cells at the
// largest count, more than any assistive tool can walk.
class ChildCells {
  public:
    // The fixed counts are cut to the size of the table, so a grid with fewer rows than fixed rows
    // does not report children that have no cell. The visible range is read once, so an instance
    // describes one moment and is built anew for each question.
    explicit ChildCells(const AccessibleGrid& grid)
        : fixedCols_(std::min(grid.Store().FixedCols(), grid.Store().ColCount())),
          fixedRows_(std::min(grid.Store().FixedRows(), grid.Store().RowCount())),
          view_(grid.VisibleRange()) {}

    // With 1 fixed column and columns 5 to 8 in view this gives 1 + 4 = 5.
    [[nodiscard]] int Cols() const { return fixedCols_ + Scrolled(view_.leftCol, view_.lastCol); }
    [[nodiscard]] int Rows() const { return fixedRows_ + Scrolled(view_.topRow, view_.lastRow); }
    [[nodiscard]] int Count() const { return Cols() * Rows(); }

    // The cell of a child, or nothing for an index out of range.
    [[nodiscard]] std::optional<CellPos> CellOf(int index) const {
        // This also protects the division below: with no columns Count() is 0, so every index is
        // refused before Cols() is used as a divisor.
        if (index < 0 || index >= Count()) return std::nullopt;
        // With 5 child columns, 1 fixed column and row, leftCol 5 and topRow 10, child 7 has
        // column slot 2 and row slot 1, which is column 5 + (2 - 1) = 6 and row 10.
        return CellPos{Position(index % Cols(), fixedCols_, view_.leftCol),
                       Position(index / Cols(), fixedRows_, view_.topRow)};
    }
    // The child index of a cell, or -1 when the cell is out of view.
    [[nodiscard]] int IndexOf(int col, int row) const {
        // The inverse of CellOf: with the same numbers, column 6 and row 10 give slots 2 and 1,
        // and 1 * 5 + 2 is child 7 again.
        const int c = Slot(col, fixedCols_, view_.leftCol, view_.lastCol);
        const int r = Slot(row, fixedRows_, view_.topRow, view_.lastRow);
        return c < 0 || r < 0 ? -1 : r * Cols() + c;
    }

  private:
    // Both ends are inclusive, hence the + 1. A range with nothing in view ends before it starts
    // and counts as 0.
    static int Scrolled(int first, int last) { return std::max(0, last - first + 1); }
    static int Position(int slot, int fixed, int first) {
        return slot < fixed ? slot : first + (slot - fixed);
    }
    // Turns a table position into its place among the children. A position between the fixed part
    // and the first scrolled one, or past the last visible one, has no slot.
    static int Slot(int pos, int fixed, int first, int last) {
        if (pos >= 0 && pos < fixed) return pos;
        if (pos >= first && pos <= last) return fixed + (pos - first);
        return -1;
    }

    int fixedCols_;
    int fixedRows_;
    VisibleCells view_;
};

// One cell, known by its position alone. If the table shrinks below that position the object turns
// invalid, and it answers again if the table grows back, so it can be kept across size changes.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    GridCellAccessible(QAbstractScrollArea* view, const AccessibleGrid* grid, int col, int row)
        : view_(view), grid_(grid), col_(col), row_(row) {}

    bool isValid() const override { return Live() != nullptr; }
    // A cell is not a QObject. GridAccessible::indexOfChild relies on this null to tell a cell
    // from the editor, which also answers as a table cell.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QAbstractScrollArea* view = view_.data();
        return view != nullptr ? view->window()->windowHandle() : nullptr;
    }
    // Asking Qt for the view's interface returns the registered table object. indexOfChild
    // compares table() with itself by pointer, so a separately built table would not do here.
    QAccessibleInterface* parent() const override {
        QAbstractScrollArea* view = view_.data();
        return view != nullptr ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
    // While the cell is edited, its one child is the editor.
    QAccessibleInterface* child(int index) const override {
        // Edited() is tested first because it goes through Live(), which makes sure that grid_ may
        // still be read.
        return index == 0 && Edited() ? QAccessible::queryAccessibleInterface(grid_->CellEditor())
                                      : nullptr;
    }
    int childCount() const override { return Edited() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Compares the widgets behind the interfaces, not the interface pointers, since the editor
        // gets a new interface each time it opens.
        return child != nullptr && Edited() && child->object() == grid_->CellEditor() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* editor = child(0);
        return editor != nullptr && editor->rect().contains(x, y) ? editor : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        const AccessibleGrid* grid = Live();
        // The cell's text serves as both its name and its value; other kinds of text are empty.
        if (grid == nullptr || (t != QAccessible::Name && t != QAccessible::Value)) return {};
        return CellText(*grid, col_, row_);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        const AccessibleGrid* grid = Live();
        if (grid == nullptr) return {};
        // CellRect answers in viewport coordinates, while accessibility wants screen coordinates.
        // The size needs no conversion, only the corner is mapped.
        const QRect local = grid->CellRect(col_, row_);
        if (local.isEmpty()) return {};
        return {view_->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }

    QAccessible::Role role() const override {
        const AccessibleGrid* grid = Live();
        if (grid == nullptr) return QAccessible::Cell;
        // Rows are tested before columns, so a corner cell that is fixed both ways is a column
        // header.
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
        // The current cell counts as focused only while the grid itself reports the focus;
        // otherwise it is merely the current position.
        s.focused =
            col_ == grid->Store().Col() && row_ == grid->Store().Row() && grid->GridFocused();
        // The empty rectangle of a scrolled-away cell meets nothing, so such a cell is marked here
        // as well as one that lies outside the viewport.
        if (!grid->CellRect(col_, row_).intersects(view_->viewport()->rect())) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableCellInterface) {
            // The cast matters because the result is a void pointer: the table cell part is a
            // second base at its own address inside the object, and a plain this would point at
            // the wrong part.
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        return nullptr;
    }

    bool isSelected() const override {
        const AccessibleGrid* grid = Live();
        return grid != nullptr && Selected(*grid);
    }
    // The fixed cells of the cell's column and row. A header cell answers itself: the AT-SPI
    // bridge finds a column's header by asking the cell in row 0, a row's by asking column 0.
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QList<QAccessibleInterface*> cells;
        const AccessibleGrid* grid = Live();
        if (grid == nullptr) return cells;
        const int fixed = std::min(grid->Store().FixedRows(), grid->Store().RowCount());
        for (int r = 0; r < fixed; ++r) {
            // Headers come from the table's cellAt, so the objects handed out are the kept ones
            // with their usual identity, not temporary copies that somebody would have to free.
            if (QAccessibleInterface* header = Sibling(col_, r)) cells.append(header);
        }
        return cells;
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QList<QAccessibleInterface*> cells;
        const AccessibleGrid* grid = Live();
        if (grid == nullptr) return cells;
        const int fixed = std::min(grid->Store().FixedCols(), grid->Store().ColCount());
        for (int c = 0; c < fixed; ++c) {
            if (QAccessibleInterface* header = Sibling(c, row_)) cells.append(header);
        }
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
        // The view is tested first because grid_ is a plain pointer that may be read only while
        // the widget exists. Negative positions need no test, as cellAt refuses them before a cell
        // is made.
        if (view_.isNull() || col_ >= grid_->Store().ColCount() ||
            row_ >= grid_->Store().RowCount()) {
            return nullptr;
        }
        return grid_;
    }
    bool Edited() const {
        const AccessibleGrid* grid = Live();
        // EditedCell is empty while the editor is closed, so then no cell claims the editor as its
        // child.
        const auto edited = grid != nullptr ? grid->EditedCell() : std::nullopt;
        return edited && edited->col == col_ && edited->row == row_;
    }
    bool Selected(const AccessibleGrid& grid) const {
        // All four edges of the selection belong to it: left 2 and right 4 cover columns 2, 3 and
        // 4.
        const GridRect s = grid.Store().Selection();
        return col_ >= s.left && col_ <= s.right && row_ >= s.top && row_ <= s.bottom;
    }
    QAccessibleInterface* Sibling(int col, int row) const {
        auto* table = parent();
        // Mind the order: this class passes column then row, while Qt's cellAt takes row then
        // column.
        return table && table->tableInterface() ? table->tableInterface()->cellAt(row, col)
                                                : nullptr;
    }

    // The grid lives as long as its widget.
    QPointer<QAbstractScrollArea> view_;
    const AccessibleGrid* grid_ = nullptr;
    int col_ = 0;
    int row_ = 0;
};

// The table object for the grid's widget. It owns the cell objects in the sense that it registers
// them with Qt and removes them when it goes; the widget part of its behaviour comes from
// QAccessibleWidget.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    GridAccessible(QAbstractScrollArea* view, const AccessibleGrid* grid)
        : QAccessibleWidget(view, QAccessible::Table), view_(view), grid_(grid) {}
    ~GridAccessible() override {
        // Registered interfaces belong to Qt's cache, so they are removed by id and not with
        // delete. Without this loop the cells would stay in the cache after their table is gone.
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
        // The index counts only the cells in view, so after scrolling the same index names another
        // cell. An index out of range yields null.
        const auto cell = ChildCells(*Grid()).CellOf(index);
        return cell ? cellAt(cell->row, cell->col) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Cells have no object of their own; the editor, which answers as its cell, is not a child.
        if (child == nullptr || child->object() != nullptr) return -1;
        // The const_cast is needed only because Qt's tableCellInterface() is not a const method;
        // nothing is changed through it.
        auto* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
        // A cell of another grid is refused, as its position could otherwise match one of this
        // table's children.
        if (cell == nullptr || cell->table() != this) return -1;
        return ChildCells(*Grid()).IndexOf(cell->columnIndex(), cell->rowIndex());
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = view_->viewport()->mapFromGlobal(QPoint(x, y));
        // Points over the frame or the scroll bars lie outside the viewport and hit no cell.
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
        // The only gate for positions from outside. Cell objects check just the upper bounds later
        // on, so a negative row or column must be stopped here.
        if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount()) {
            return nullptr;
        }
        // Cells are made on demand and kept, so a cell keeps its identity for the tools.
        const auto key = std::make_pair(column, row);
        if (const auto found = cells_.find(key); found != cells_.end()) {
            // The map keeps ids, not pointers, and Qt's cache turns an id back into its interface.
            return QAccessible::accessibleInterface(found->second);
        }
        auto* cell = new GridCellAccessible(view_, grid_, column, row);
        // Registering hands the new object to Qt's cache and yields the id that the destructor
        // needs to remove it. The cell is not tied to a QObject, so nothing else would end its
        // life before the application does.
        cells_.emplace(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int selectedCellCount() const override {
        const GridRect s = Grid()->Store().Selection();
        // Counts the whole selection, in view or not, so it can exceed the length of
        // selectedCells. Columns 2 to 4 and rows 1 to 2 give 3 * 2 = 6.
        return (s.right - s.left + 1) * (s.bottom - s.top + 1);
    }
    // Only the selected cells in view: a selection can span millions of cells.
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        const GridRect s = Grid()->Store().Selection();
        const VisibleCells view = Grid()->VisibleRange();
        // Walks the overlap of the selection and the visible range: rows 3 to 2000000 selected
        // with 10 to 29 in view visit 20 rows. With no overlap the start lies past the end and the
        // loop does not run.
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
        // Row 0 holds headings only when there is a fixed row; otherwise it is plain data and is
        // not offered as a description.
        if (Grid()->Store().FixedRows() == 0) return {};
        return CellText(*Grid(), column, 0);
    }
    QString rowDescription(int row) const override {
        if (Grid()->Store().FixedCols() == 0) return {};
        return CellText(*Grid(), 0, row);
    }
    // Selection is reported by cells only. Whole rows and columns are never reported as selected,
    // and requests to select or unselect them are refused with false.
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

    // Mutable because the const lookups fill it. It is keyed by column then row and grows with
    // each cell asked for; entries stay until the table object is destroyed.
    mutable std::map<std::pair<int, int>, QAccessible::Id> cells_;
};

// The in-place editor as assistive technology sees it: editable text, the child of the cell it
// edits, named as that cell, and answering the cell's row, column and headers, so that the
// object that takes the focus while a cell is edited is announced as that cell. Text inserted
// through it is typed, as pasted text is.
class CellEditorAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface,
                             public QAccessibleTableCellInterface {
  public:
    CellEditorAccessible(HookedEdit* editor, QAbstractScrollArea* view, const AccessibleGrid* grid)
        : QAccessibleWidget(editor, QAccessible::EditableText),
          editor_(editor),
          view_(view),
          grid_(grid) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Each of these interfaces is a base of its own at its own address, so the pointer must be
        // cast to exactly the type that was asked for.
        switch (type) {
            case QAccessible::TextInterface:
                return static_cast<QAccessibleTextInterface*>(this);
            case QAccessible::EditableTextInterface:
                return static_cast<QAccessibleEditableTextInterface*>(this);
            case QAccessible::TableCellInterface:
                return static_cast<QAccessibleTableCellInterface*>(this);
            default:
                return QAccessibleWidget::interface_cast(type);
        }
    }

    // Replaces the widget parent, which is the viewport, so that a tool climbing from the focused
    // editor reaches the cell and then the table.
    QAccessibleInterface* parent() const override { return Cell(); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            QAccessibleInterface* cell = Cell();
            return cell != nullptr ? cell->text(QAccessible::Name) : QString();
        }
        // The value is what stands in the editor now, read from the widget and not from the grid's
        // store.
        if (t == QAccessible::Value) return editor_->text();
        if (t == QAccessible::Description) return Place();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value) return;
        // Everything is selected first so that the pasted text takes the place of the old text.
        editor_->selectAll();
        editor_->PasteText(text);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.selectableText = true;
        return s;
    }

    // Text.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = 0;
        // Both offsets are already 0 at this point, so a caller that asks for a missing selection
        // gets an empty range and not leftover values.
        if (selectionIndex != 0 || !editor_->hasSelectedText()) return;
        *startOffset = editor_->selectionStart();
        *endOffset = editor_->selectionEnd();
    }
    int selectionCount() const override { return editor_->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        // The editor holds a single selection, so adding one replaces the one it has.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) editor_->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        // The interface gives two offsets, the editor wants a start and a length: 2 and 5 become
        // start 2, length 3. The other methods that take a range convert it the same way.
        if (selectionIndex == 0) editor_->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return editor_->cursorPosition(); }
    void setCursorPosition(int position) override { editor_->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        return editor_->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(editor_->text().size()); }
    // Measured from the start of the text: a cell's text is short and the editor shows it from
    // its start.
    QRect characterRect(int offset) const override {
        const QString shown = editor_->text();
        if (offset < 0 || offset >= shown.size()) return {};
        const QFontMetrics metrics(editor_->font());
        const QRect area = editor_->contentsRect().marginsRemoved(editor_->textMargins());
        // The left edge is the width of the text before the character: for offset 2 it is the
        // advance of the first two characters, and for offset 0 it is the start of the area inside
        // the margins.
        const QRect local(area.left() + metrics.horizontalAdvance(shown.left(offset)), area.top(),
                          metrics.horizontalAdvance(shown.at(offset)), metrics.height());
        return {editor_->mapToGlobal(local.topLeft()), local.size()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = editor_->mapFromGlobal(point);
        // The position is looked up only for points inside the editor; others give -1.
        return editor_->rect().contains(local) ? editor_->cursorPositionAt(local) : -1;
    }
    void scrollToSubstring(int /*startIndex*/, int endIndex) override {
        // Moving the cursor is what scrolls the text, so the cursor stays at the end of the
        // substring afterwards.
        editor_->setCursorPosition(endIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = offset;
        *endOffset = offset;
        return {};
    }

    // Editable text: what is inserted is pasted, through the key hook in one pass.
    void deleteText(int startOffset, int endOffset) override {
        // An empty range has to stop here: with nothing selected, del() would remove the character
        // after the cursor.
        if (endOffset <= startOffset) return;
        editor_->setSelection(startOffset, endOffset - startOffset);
        editor_->del();
    }
    void insertText(int offset, const QString& text) override {
        // Placing the cursor also drops any selection, so the paste inserts at the offset and does
        // not replace selected text.
        editor_->setCursorPosition(offset);
        editor_->PasteText(text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        editor_->setSelection(startOffset, endOffset - startOffset);
        editor_->PasteText(text);
    }

    // The cell's place.
    bool isSelected() const override {
        // This and the following methods pass the question to the cell object, so the editor and
        // its cell give the same answers. Without a cell they fall back to false, an empty list or
        // -1.
        QAccessibleTableCellInterface* cell = CellInterface();
        return cell != nullptr && cell->isSelected();
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleTableCellInterface* cell = CellInterface();
        return cell != nullptr ? cell->columnHeaderCells() : QList<QAccessibleInterface*>();
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override {
        QAccessibleTableCellInterface* cell = CellInterface();
        return cell != nullptr ? cell->rowHeaderCells() : QList<QAccessibleInterface*>();
    }
    int columnIndex() const override {
        QAccessibleTableCellInterface* cell = CellInterface();
        return cell != nullptr ? cell->columnIndex() : -1;
    }
    int rowIndex() const override {
        QAccessibleTableCellInterface* cell = CellInterface();
        return cell != nullptr ? cell->rowIndex() : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        // The QPointer becomes null when the view is destroyed, and the callers then get no table
        // and so no cell.
        return view_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(view_.data());
    }

  private:
    // Where the edited cell lies, by its row's and column's headers: a tool that does not read
    // the cell's place from its table still says it.
    QString Place() const {
        const CellPos cell = EditedPos();
        const StringGridStore& store = grid_->Store();
        // The place is told through header texts, so it needs both a fixed row and a fixed column.
        if (store.FixedCols() == 0 || store.FixedRows() == 0) return {};
        // The row's heading comes from column 0, the column's from row 0. Both go into one arg()
        // call, which fills the places together; with two chained calls a "%2" inside the first
        // heading would be replaced too.
        return QStringLiteral("строка %1, столбец %2")
            .arg(CellText(*grid_, 0, cell.row), CellText(*grid_, cell.col, 0));
    }
    CellPos EditedPos() const {
        return grid_->EditedCell().value_or(CellPos{grid_->Store().Col(), grid_->Store().Row()});
    }
    // The cell being edited; while the editor is closed, the current cell.
    QAccessibleInterface* Cell() const {
        QAccessibleInterface* grid = table();
        // Stops before EditedPos() when the view is gone, because that call reads grid_.
        if (grid == nullptr || grid->tableInterface() == nullptr) return nullptr;
        const CellPos cell = EditedPos();
        return grid->tableInterface()->cellAt(cell.row, cell.col);
    }
    QAccessibleTableCellInterface* CellInterface() const {
        QAccessibleInterface* cell = Cell();
        return cell != nullptr ? cell->tableCellInterface() : nullptr;
    }

    HookedEdit* editor_ = nullptr;
    QPointer<QAbstractScrollArea> view_;
    const AccessibleGrid* grid_ = nullptr;
};

// Qt calls this for an object that has no interface yet. The choice goes by the object's real type
// and not by the class name in the key; null leaves the object to Qt's other factories.
QAccessibleInterface* GridFactory(const QString& key, QObject* object) {
    (void)key;
    auto* view = qobject_cast<QAbstractScrollArea*>(object);
    // AccessibleGrid is not a QObject type, so it is reached by dynamic_cast across the widget's
    // bases. Both casts must succeed, as the table needs the scroll area and the grid.
    if (const auto* grid = dynamic_cast<const AccessibleGrid*>(object); view && grid) {
        return new GridAccessible(view, grid);
    }
    // The grid's in-place editor lies on the grid's viewport.
    if (auto* editor = dynamic_cast<HookedEdit*>(object)) {
        QWidget* viewport = editor->parentWidget();
        // The path goes up two parents, from the editor to the viewport and from there to the
        // scroll area.
        auto* owner = viewport != nullptr
                          ? qobject_cast<QAbstractScrollArea*>(viewport->parentWidget())
                          : nullptr;
        const auto* grid = dynamic_cast<const AccessibleGrid*>(owner);
        // Only the edit that the grid names as its cell editor is treated as one; another
        // HookedEdit on the viewport gets null here.
        if (grid != nullptr && grid->CellEditor() == editor) {
            return new CellEditorAccessible(editor, owner, grid);
        }
    }
    return nullptr;
}

}  // namespace

void InstallGridAccessibility() {
    // The initialiser of a static local runs once, so the factory is installed a single time
    // however many grids call this.
    static const bool installed = [] {
        QAccessible::installFactory(&GridFactory);
        return true;
    }();
    (void)installed;
}

void NotifyGridCellsReset(QAbstractScrollArea* view) {
    if (!QAccessible::isActive()) return;
    // A reset makes tools ask for the children again. The kept cell objects stay valid for it,
    // since they are tied to positions and not to child indexes.
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

void NotifyGridCurrentCell(QAbstractScrollArea* view, const AccessibleGrid& grid) {
    if (!QAccessible::isActive()) return;
    const int col = grid.Store().Col();
    const int row = grid.Store().Row();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    if (table == nullptr || table->tableInterface() == nullptr) return;
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, col);
    if (cell == nullptr) return;
    // As item views send it: the table with the cell's child index. A cell out of view (the
    // viewport too small to show it) is no child, and is sent as itself.
    const int child = ChildCells(grid).IndexOf(col, row);
    // The table first names its active descendant, then the focus event follows for the same cell.
    // Both branches describe one cell, either as a child of the view or directly.
    for (const auto type : {QAccessible::ActiveDescendantChanged, QAccessible::Focus}) {
        if (child >= 0) {
            QAccessibleEvent event(view, type);
            event.setChild(child);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleEvent event(cell, type);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void NotifyEditorOpened(HookedEdit* editor) {
    if (!QAccessible::isActive()) return;
    // Whatever object the closed editor had is dropped unannounced: it was no cell's child.
    if (QAccessibleInterface* old = QAccessible::queryAccessibleInterface(editor)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    }
    // The grid must already report the edited cell at this point. The new object finds its parent
    // through EditedCell and would otherwise take the current cell.
    QAccessibleInterface* fresh = QAccessible::queryAccessibleInterface(editor);
    if (fresh == nullptr) return;
    // A new child of the cell (children-changed there), and an object whose parent is that cell.
    QAccessibleEvent created(fresh, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&created);
    QAccessibleEvent moved(fresh, QAccessible::ParentChanged);
    QAccessible::updateAccessibility(&moved);
}

void NotifyEditorClosing(HookedEdit* editor) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* open = QAccessible::queryAccessibleInterface(editor);
    if (open == nullptr) return;
    // The cell loses its child (children-changed there), and the object is not used again.
    QAccessibleEvent gone(open, QAccessible::ObjectDestroyed);
    QAccessible::updateAccessibility(&gone);
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(open));
}

}  // namespace vcl
