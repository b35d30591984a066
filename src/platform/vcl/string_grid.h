// TStringGrid: the string grid control. It shows a StringGridStore, paints only the cells in
// view, edits cells in place and hands typed characters to OnKeyPress first.
#pragma once

#include <QAbstractScrollArea>
#include <string>
#include <string_view>

#include "platform/vcl/events.h"
#include "platform/vcl/string_grid_store.h"

namespace vcl {

class TStringGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    [[nodiscard]] StringGridStore& Store() { return store_; }
    [[nodiscard]] const StringGridStore& Store() const { return store_; }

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

    // Whether the in-place editor is open, and its text.
    [[nodiscard]] bool EditorMode() const;
    void SetEditorMode(bool open);

    // Repaints the whole grid.
    void Repaint();

    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnClick;
    TDrawCellEvent OnDrawCell;

    // (implementation details: see string_grid.cpp)

private:
    StringGridStore store_;
};

}  // namespace vcl
