#include "platform/vcl/inplace_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "platform/vcl/grid_accessibility.h"

namespace vcl {
namespace {

constexpr int kTextInset = 2;
// A line edit keeps this much room left of and above its text by itself.
constexpr int kLineEditTextLeft = 2;
constexpr int kLineEditTextTop = 1;

// Backspace and printable characters open the editor; other characters reach the hook directly.
bool IsTypedText(Char key) { return key == kBackspace || QChar::isPrint(key); }

// Keys that only change the meaning of others.
bool IsModifier(int key) {
    return (key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock) || key == Qt::Key_AltGr ||
           (key >= Qt::Key_Super_L && key <= Qt::Key_Hyper_R);
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

InplaceEdit::InplaceEdit(QWidget* viewport, StringGridStore& store, Grid& grid)
    : HookedEdit(viewport), store_(store), grid_(grid) {
    setFrame(false);
    // The text stays where the cell paints it.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextMargins(kTextInset - kLineEditTextLeft, kTextInset - kLineEditTextTop, 0, 0);
    setFocusPolicy(Qt::ClickFocus);  // reached through the grid, never by Tab
    hide();
    connect(this, &QLineEdit::textChanged, this, &InplaceEdit::TextEdited);
}

bool InplaceEdit::CanEditCurrent() const {
    return store_.Col() >= store_.FixedCols() && store_.Row() >= store_.FixedRows() &&
           store_.Col() < store_.ColCount() && store_.Row() < store_.RowCount();
}

void InplaceEdit::Open() {
    if (open_ || !CanEditCurrent()) return;
    grid_.ScrollToCurrent();  // the current cell may have been scrolled away
    cell_ = {store_.Col(), store_.Row()};
    originalText_ = std::string(store_.Cells(cell_.col, cell_.row));
    ShowText(originalText_);
    selectAll();
    open_ = true;
    NotifyEditorOpened(this);
    setFont(grid_.GridWidget()->font());
    Place();
    if (!isHidden()) setFocus();
    parentWidget()->update();
}

void InplaceEdit::Close() {
    if (!open_) return;
    NotifyEditorClosing(this);
    open_ = false;
    if (hasFocus()) grid_.GridWidget()->setFocus();
    hide();
    parentWidget()->update();
}

void InplaceEdit::Cancel() {
    if (!open_) return;
    const std::string original = originalText_;
    store_.SetCells(cell_.col, cell_.row, original);
    Close();
}

void InplaceEdit::Place() {
    if (!open_) return;
    const auto rect = grid_.CellInView(cell_);
    if (!rect) {
        // Scrolled away, the edit stays open out of sight; the grid keeps the focus for it.
        if (isHidden()) return;
        const bool focused = hasFocus();
        if (focused) clearFocus();  // hiding would pass the focus on to the next control
        hide();
        if (focused) grid_.GridWidget()->setFocus();
        return;
    }
    setGeometry(*rect);
    if (!isHidden()) return;
    show();
    if (grid_.GridWidget()->hasFocus()) setFocus();
}

void InplaceEdit::BringIntoView() {
    if (open_ && isHidden()) grid_.ScrollToCurrent();
}

void InplaceEdit::StoreChanged(StringGridStore::Change change) {
    if (!open_) return;
    switch (change) {
        case StringGridStore::Change::Cells:
            if (!writingThrough_) ShowText(std::string(store_.Cells(cell_.col, cell_.row)));
            break;
        case StringGridStore::Change::Size:
            if (cell_.col >= store_.ColCount() || cell_.row >= store_.RowCount() ||
                cell_.col < store_.FixedCols() || cell_.row < store_.FixedRows()) {
                Close();
            }
            break;
        case StringGridStore::Change::Current:
            if (cell_.col != store_.Col() || cell_.row != store_.Row()) {
                Close();  // the typed text is already in the store
            }
            break;
    }
}

void InplaceEdit::ShowText(const std::string& text) {
    const QString shown = ToQString(text);
    if (shown == this->text()) return;
    showingText_ = true;
    ShowProgramText(shown);
    showingText_ = false;
}

void InplaceEdit::TextEdited() {
    if (showingText_ || !open_) return;
    writingThrough_ = true;
    // The text as it is now: a change from elsewhere has been typed through the hook before
    // its signal reaches here.
    store_.SetCells(cell_.col, cell_.row, text().toStdString());
    writingThrough_ = false;
}

bool InplaceEdit::Key(QKeyEvent* event) {
    if (!open_) return TypeKey(event);  // a typed character opens the editor (FilterChar)
    if (event->key() == Qt::Key_Escape) {
        Cancel();
        grid_.KeyPressed(kEscape);
        return true;
    }
    if (grid_.TakeEditorKey(*event)) return true;
    // What goes on to the edit's text is typed where it can be seen.
    if (!IsModifier(event->key())) BringIntoView();
    HookedEdit::keyPressEvent(event);
    return true;
}

void InplaceEdit::InputMethod(QInputMethodEvent* event) {
    const bool typing = !event->commitString().isEmpty() || !event->preeditString().isEmpty();
    if (typing) {
        Open();
        BringIntoView();
    }
    HookedEdit::inputMethodEvent(event);
}

Char InplaceEdit::FilterChar(Char typed) {
    // The character opens the editor on the current cell, and then meets the hook.
    if (IsTypedText(typed)) Open();
    const Char key = grid_.KeyPressed(typed);
    return open_ ? key : Char{0};
}

bool InplaceEdit::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            // Before the widget's own Tab handling; nothing goes on up to the grid, which
            // would send it back.
            auto* key = static_cast<QKeyEvent*>(event);
            Key(key);
            key->accept();
            return true;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            parentWidget()->update();  // the grid paints the current cell by its focus
            break;
        default:
            break;
    }
    return HookedEdit::event(event);
}

void InplaceEdit::inputMethodEvent(QInputMethodEvent* event) { InputMethod(event); }

}  // namespace vcl
