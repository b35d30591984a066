// What assistive technology sees of the string grid: a table of its cells, the fixed row and
// column as headers, the current cell as the focused child. Only the cells in view are the
// table's children; the table interface reaches every cell. Every cell answers its column's and
// its row's header cells (a header cell answers itself). The in-place editor is the child of the
// cell it edits, named as that cell and answering its row, column and headers; each time it opens
// it is a new accessible object, so that a screen reader, which keeps what it learnt of an object,
// never hears the cell it edited before.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

#include "platform/vcl/grid_geometry.h"
#include "platform/vcl/string_grid_store.h"

class QAbstractScrollArea;

namespace vcl {

class HookedEdit;

// What the accessible table reads of a grid; the grid's widget implements it.
class AccessibleGrid {
  public:
    [[nodiscard]] virtual const StringGridStore& Store() const = 0;
    // The cell's rectangle in viewport coordinates, or an empty rectangle when scrolled away.
    [[nodiscard]] virtual QRect CellRect(int col, int row) const = 0;
    [[nodiscard]] virtual std::optional<CellPos> CellAt(QPoint viewportPos) const = 0;
    [[nodiscard]] virtual VisibleCells VisibleRange() const = 0;
    [[nodiscard]] virtual bool GridFocused() const = 0;
    // The in-place editor (open or not) and the cell it edits while open.
    [[nodiscard]] virtual HookedEdit* CellEditor() const = 0;
    [[nodiscard]] virtual std::optional<CellPos> EditedCell() const = 0;

  protected:
    ~AccessibleGrid() = default;
};

// Registers the accessible table with Qt for every widget that is an AccessibleGrid; the grid
// calls it when created.
void InstallGridAccessibility();
// Tells assistive technology which cell is current, as item views do: the table's active
// descendant and a focus event for the cell.
void NotifyGridCurrentCell(QAbstractScrollArea* view, const AccessibleGrid& grid);
// The in-place editor opened on a cell: a new accessible object, the cell's child. Called before
// the editor takes the focus.
void NotifyEditorOpened(HookedEdit* editor);
// The in-place editor is closing: its accessible object leaves the cell it edited and is gone.
// Called while it still edits that cell.
void NotifyEditorClosing(HookedEdit* editor);
// Tells assistive technology that the table's children are other cells: its size changed or
// other cells came into view.
void NotifyGridCellsReset(QAbstractScrollArea* view);

}  // namespace vcl
