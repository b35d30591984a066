// TStringGrid: the string grid control. It shows a StringGridStore, paints only the cells in
// view, edits cells in place and hands typed characters to OnKeyPress first.
#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRgb>
#include <QTimer>
#include <optional>
#include <string>
#include <string_view>

#include "platform/vcl/events.h"
#include "platform/vcl/grid_accessibility.h"
#include "platform/vcl/grid_geometry.h"
#include "platform/vcl/inplace_edit.h"
#include "platform/vcl/string_grid_store.h"

class QPainter;

namespace vcl {

class TStringGrid : public QAbstractScrollArea, public AccessibleGrid, private InplaceEdit::Grid {
    Q_OBJECT

  public:
    // Ordinary cells in the button-highlight colour, fixed ones in money green.
    static constexpr QRgb kCellColor = qRgb(255, 255, 255);
    static constexpr QRgb kFixedColor = qRgb(192, 220, 192);

    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    [[nodiscard]] StringGridStore& Store() { return store_; }
    [[nodiscard]] const StringGridStore& Store() const override { return store_; }

    // The store's properties, as the program's handlers use them.
    [[nodiscard]] std::string_view Cells(int col, int row) const { return store_.Cells(col, row); }
    void SetCells(int col, int row, std::string_view text) { store_.SetCells(col, row, text); }
    [[nodiscard]] int ColCount() const { return store_.ColCount(); }
    void SetColCount(int count) { store_.SetColCount(count); }
    [[nodiscard]] int RowCount() const { return store_.RowCount(); }
    void SetRowCount(int count) { store_.SetRowCount(count); }
    [[nodiscard]] int Col() const { return store_.Col(); }
    void SetCol(int col) { store_.SetCol(col); }
    [[nodiscard]] int Row() const { return store_.Row(); }
    void SetRow(int row) { store_.SetRow(row); }

    // Whether the in-place editor is open; opening it selects the cell's whole text. Fixed
    // cells are never edited.
    [[nodiscard]] bool EditorMode() const { return editor_->IsOpen(); }
    void SetEditorMode(bool open);
    // The in-place editor widget (exists for the grid's lifetime, hidden while closed).
    [[nodiscard]] InplaceEdit* InplaceEditor() const { return editor_; }

    // First scrollable column and row in view.
    [[nodiscard]] int LeftCol() const { return geometry_.leftCol; }
    [[nodiscard]] int TopRow() const { return geometry_.topRow; }
    // The cell's rectangle in viewport coordinates, or an empty rectangle when scrolled away.
    [[nodiscard]] QRect CellRect(int col, int row) const override;
    // The cell under a point of the viewport, if any.
    [[nodiscard]] std::optional<CellPos> CellAt(QPoint viewportPos) const override {
        return geometry_.CellAt(viewportPos.x(), viewportPos.y());
    }
    // The scrollable cells the viewport shows, wholly or in part.
    [[nodiscard]] VisibleCells VisibleRange() const override;
    // Whether the grid or its editor has the keyboard focus.
    [[nodiscard]] bool GridFocused() const override;
    [[nodiscard]] HookedEdit* CellEditor() const override { return editor_; }
    [[nodiscard]] std::optional<CellPos> EditedCell() const override;

    // Repaints the whole grid.
    void Repaint();

    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnClick;
    TDrawCellEvent OnDrawCell;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    [[nodiscard]] QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    void StoreChanged(StringGridStore::Change change);
    // Tells assistive technology the current cell while the grid itself has the focus.
    void TellCurrentCell();
    void SyncGeometry();
    void UpdateScrollBars();
    void ScrollToCurrent() override;
    void PaintCell(QPainter& painter, int col, int row, bool focused, const GridRect& selection);

    // Keys that move the current cell; true when the key was one of them.
    bool HandleNavigationKey(const QKeyEvent& event, bool inEditor);
    void MoveTo(int col, int row, bool extend);
    [[nodiscard]] QWidget* GridWidget() override { return this; }
    // Delivers a typed character: through OnKeyPress, then the grid's own handling. Returns
    // the character the editor should still act on (0 when consumed).
    Char KeyPressed(Char key) override;
    bool TakeEditorKey(const QKeyEvent& event) override;
    [[nodiscard]] std::optional<QRect> CellInView(CellPos cell) const override;
    void FocusNeighbour(bool next);
    // The cell a drag selection reaches at a point of the viewport; with `step`, past an edge
    // of the scrolling cells it reaches one cell beyond those in view.
    CellPos DragCell(QPoint pos, bool step) const;
    [[nodiscard]] bool PastScrollingEdge(QPoint pos) const;
    void AutoScroll();

    StringGridStore store_;
    GridGeometry geometry_;
    InplaceEdit* editor_ = nullptr;
    bool updatePending_ = false;
    bool selecting_ = false;  // mouse button held after pressing on an ordinary cell
    int pressCol_ = 0;
    int pressRow_ = 0;
    QPoint dragPos_;     // where the mouse was last seen while selecting
    QTimer autoScroll_;  // keeps a drag selection scrolling while the mouse is past an edge
    bool syncingScrollBars_ = false;
    bool tellPending_ = false;
};

}  // namespace vcl
