// InplaceEdit: the string grid's in-place editor. It edits the grid's current cell, writing each
// change through to the store, and lies over the cell while the cell is in view (it stays open
// while the view scrolls, and typing brings the cell back). It is also the
// one road by which typed characters reach the grid's key hook: key presses and input-method
// text, sent to the grid or to the editor, with the editor open or not, are turned into
// characters here (by HookedEdit) and meet the hook one at a time.
#pragma once

#include <QRect>
#include <optional>
#include <string>

#include "platform/vcl/grid_geometry.h"
#include "platform/vcl/hooked_edit.h"
#include "platform/vcl/string_grid_store.h"

class QEvent;
class QInputMethodEvent;
class QKeyEvent;

namespace vcl {

class InplaceEdit final : public HookedEdit {
  public:
    // What the editor needs of the grid it belongs to.
    class Grid {
      public:
        // The grid itself: it keeps the keyboard focus while the editor is hidden.
        [[nodiscard]] virtual QWidget* GridWidget() = 0;
        // The grid's key hook and its own handling of a character; returns the character left
        // for the editor to act on (0 when consumed).
        virtual Char KeyPressed(Char key) = 0;
        // The keys the grid takes from the open editor (Tab, moving keys); true when taken.
        virtual bool TakeEditorKey(const QKeyEvent& event) = 0;
        // The cell's rectangle in the viewport, or nothing while it is scrolled away.
        [[nodiscard]] virtual std::optional<QRect> CellInView(CellPos cell) const = 0;
        virtual void ScrollToCurrent() = 0;

      protected:
        ~Grid() = default;
    };

    // `viewport` is the grid's viewport, the editor's parent.
    InplaceEdit(QWidget* viewport, StringGridStore& store, Grid& grid);

    [[nodiscard]] bool IsOpen() const { return open_; }
    // Whether the editor is open on that cell (which then does not paint its own text).
    [[nodiscard]] bool Edits(int col, int row) const {
        return open_ && col == cell_.col && row == cell_.row;
    }
    // The cell it edits while open.
    [[nodiscard]] CellPos Cell() const { return cell_; }
    // Whether the current cell can be edited: fixed cells never are.
    [[nodiscard]] bool CanEditCurrent() const;

    // Opens on the current cell with its whole text selected, scrolling it into view.
    void Open();
    // Closes, keeping what was typed.
    void Close();
    // Closes, putting back the text the cell held when the editor opened.
    void Cancel();
    // Lies over the edited cell; while the cell is scrolled away it stays open out of sight.
    void Place();
    // Follows the store: shows text written into the edited cell, closes when the cell goes
    // away or another cell becomes current.
    void StoreChanged(StringGridStore::Change change);

    // A key press that reached the grid or the editor. Returns false when the editor is closed
    // and the key types no character, leaving the key to the grid.
    bool Key(QKeyEvent* event);
    // Input-method text that reached the grid or the editor.
    void InputMethod(QInputMethodEvent* event);

  protected:
    bool event(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    Char FilterChar(Char typed) override;

  private:
    // Scrolls the edited cell back into view when it was scrolled away.
    void BringIntoView();
    void TextEdited();
    void ShowText(const std::string& text);

    StringGridStore& store_;
    Grid& grid_;
    bool open_ = false;
    CellPos cell_;              // the cell being edited
    std::string originalText_;  // what it held when the editor opened
    bool writingThrough_ = false;
    bool showingText_ = false;
};

}  // namespace vcl
