/*
 * Turns a StringGridStore into a scrolling, editable table on screen. Keys and mouse drags change
 * the current cell through MoveTo; the store then calls back into StoreChanged, which brings the
 * geometry, scroll bars, editor, viewport and assistive tools up to date. GridGeometry holds the
 * scroll position as a column and a row, and the scroll bars hold the same position less the fixed
 * columns and rows, so code that moves one must keep the other in step. Painting and hit testing
 * both work from that geometry.
 */
#include "platform/vcl/string_grid.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "platform/vcl/shown_text.h"

namespace vcl {
namespace {

// Pixels left free between a cell's left and top edges and its text.
constexpr int kTextInset = 2;
// How often a drag selection held past an edge scrolls one more cell.
constexpr int kAutoScrollMs = 50;
constexpr QRgb kLineColor = qRgb(192, 192, 192);
constexpr QRgb kFixedLineColor = qRgb(0, 0, 0);
constexpr QRgb kEdgeLight = qRgb(255, 255, 255);
constexpr QRgb kEdgeShadow = qRgb(128, 128, 128);

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallGridAccessibility();
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll bars count columns and rows, not pixels, so a step of 1 is one cell.
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    // paintEvent fills the background itself, so having Qt fill it first would be wasted work.
    viewport()->setAutoFillBackground(false);
    // Input-method text typed while no editor is open opens it, as a key press does.
    setAttribute(Qt::WA_InputMethodEnabled);

    editor_ = new InplaceEdit(viewport(), store_, *this);

    autoScroll_.setInterval(kAutoScrollMs);
    connect(&autoScroll_, &QTimer::timeout, this, &TStringGrid::AutoScroll);

    SyncGeometry();
    // The listener is set last because StoreChanged uses editor_ without a null check and expects
    // the geometry to hold the store's counts already.
    store_.SetListener([this](StringGridStore::Change change) { StoreChanged(change); });
}

// The listener captures this, so it is taken out before the members and the base class go; a later
// store change then cannot call into a half-destroyed grid.
TStringGrid::~TStringGrid() { store_.SetListener({}); }

void TStringGrid::SetEditorMode(bool open) {
    if (open) {
        editor_->Open();
    } else {
        editor_->Close();
    }
}

QRect TStringGrid::CellRect(int col, int row) const {
    const auto rect = geometry_.CellRect(col, row);
    if (!rect) return {};
    return {rect->left, rect->top, rect->Width(), rect->Height()};
}

VisibleCells TStringGrid::VisibleRange() const {
    return geometry_.Visible(viewport()->width(), viewport()->height());
}

bool TStringGrid::GridFocused() const { return hasFocus() || editor_->hasFocus(); }

std::optional<CellPos> TStringGrid::EditedCell() const {
    if (!editor_->IsOpen()) return std::nullopt;
    return editor_->Cell();
}

// Paints at once instead of waiting for the event loop. The pending flag is dropped first so that
// the next cell change asks for an update again.
void TStringGrid::Repaint() {
    updatePending_ = false;
    viewport()->repaint();
}

// --- store changes -------------------------------------------------------------------------

void TStringGrid::StoreChanged(StringGridStore::Change change) {
    switch (change) {
        case StringGridStore::Change::Cells:
            // Filling a large table writes millions of cells, each of which lands here: an
            // open editor shows its cell again, one repaint request is enough, and assistive
            // tools read texts when they ask, so they hear nothing.
            if (editor_->IsOpen()) editor_->StoreChanged(change);
            // paintEvent and Repaint clear the flag, so a thousand cell writes between two paints
            // lead to one update call.
            if (!updatePending_) {
                updatePending_ = true;
                viewport()->update();
            }
            return;
        case StringGridStore::Change::Size:
            // The new counts must reach geometry_ before UpdateScrollBars clamps the scroll
            // position against them, and the editor is placed after that, when its cell's final
            // position is known.
            SyncGeometry();
            editor_->StoreChanged(change);
            UpdateScrollBars();
            editor_->Place();
            viewport()->update();
            break;
        case StringGridStore::Change::Current:
            editor_->StoreChanged(change);
            ScrollToCurrent();
            viewport()->update();
            TellCurrentCell();
            // Moving the current cell changes no texts, so no reset is announced here; if the move
            // scrolls the view, scrollContentsBy announces it.
            return;
    }
    NotifyGridCellsReset(this);
}

// Queues at most one announcement: tellPending_ stays set until the queued call runs, so several
// moves within one event are told once, with the cell that is current by then. The focus is tested
// in the queued call, not here, because it may still change.
void TStringGrid::TellCurrentCell() {
    if (!QAccessible::isActive() || tellPending_) return;
    // Told once the event that moved the cell is done: by then the table's own focus event
    // (sent after the grid takes the focus) has gone out, and a move that reopens the editor
    // has given it the focus, for which the editor is told instead.
    tellPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            tellPending_ = false;
            if (hasFocus()) NotifyGridCurrentCell(this, *this);
        },
        Qt::QueuedConnection);
}

void TStringGrid::SyncGeometry() {
    geometry_.colCount = store_.ColCount();
    geometry_.rowCount = store_.RowCount();
    geometry_.fixedCols = store_.FixedCols();
    geometry_.fixedRows = store_.FixedRows();
}

// Fits ranges, page steps and values to the viewport size. A scroll bar that appears or goes
// resizes the viewport, and viewportEvent then calls back in here; syncingScrollBars_ turns that
// nested call away and the loop takes up the new size itself, giving up after three passes in case
// a bar would keep switching on and off.
void TStringGrid::UpdateScrollBars() {
    if (syncingScrollBars_) return;
    syncingScrollBars_ = true;
    // Showing or hiding a scroll bar resizes the viewport, which can change the ranges again.
    for (int pass = 0; pass < 3; ++pass) {
        const QSize before = viewport()->size();
        const int width = before.width();
        const int height = before.height();
        geometry_.ClampScroll(width, height);
        // Copied because setRange and setValue can run scrollContentsBy, which overwrites leftCol
        // and topRow from scroll bars that are only half updated.
        const int left = geometry_.leftCol;
        const int top = geometry_.topRow;
        horizontalScrollBar()->setRange(0, geometry_.HorizontalScrollMax(width));
        horizontalScrollBar()->setPageStep(geometry_.FullyVisibleCols(width));
        verticalScrollBar()->setRange(0, geometry_.VerticalScrollMax(height));
        verticalScrollBar()->setPageStep(geometry_.FullyVisibleRows(height));
        // Value 0 is the first scrollable column: with 1 fixed column and leftCol 4 the bar stands
        // at 3, and scrollContentsBy turns it back into 1 + 3 = 4.
        horizontalScrollBar()->setValue(left - geometry_.fixedCols);
        verticalScrollBar()->setValue(top - geometry_.fixedRows);
        if (viewport()->size() == before) break;
    }
    syncingScrollBars_ = false;
}

// Scrolls the geometry first and then moves the bars to match. Setting the horizontal bar can run
// scrollContentsBy while the vertical bar still has its old value, which would put the old topRow
// back, hence the local copies.
void TStringGrid::ScrollToCurrent() {
    geometry_.ScrollIntoView(store_.Col(), store_.Row(), viewport()->width(), viewport()->height());
    const int left = geometry_.leftCol;
    const int top = geometry_.topRow;
    horizontalScrollBar()->setValue(left - geometry_.fixedCols);
    verticalScrollBar()->setValue(top - geometry_.fixedRows);
    // Keep the geometry even where the scroll bar range lags behind (not yet laid out).
    geometry_.leftCol = left;
    geometry_.topRow = top;
    editor_->Place();
}

// Ignores the pixel deltas and reads the position from both bars, since their values are cell
// indexes. The cells in view are now different ones, so assistive tools are told to read them
// afresh.
void TStringGrid::scrollContentsBy(int /*dx*/, int /*dy*/) {
    geometry_.leftCol = geometry_.fixedCols + horizontalScrollBar()->value();
    geometry_.topRow = geometry_.fixedRows + verticalScrollBar()->value();
    editor_->Place();
    viewport()->update();
    NotifyGridCellsReset(this);
}

bool TStringGrid::viewportEvent(QEvent* event) {
    // The bars are refitted before the editor is placed, because a new size can clamp the scroll
    // position and so move the edited cell.
    if (event->type() == QEvent::Resize) {
        UpdateScrollBars();
        editor_->Place();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// --- painting ------------------------------------------------------------------------------

void TStringGrid::paintEvent(QPaintEvent* event) {
    updatePending_ = false;
    QPainter painter(viewport());
    const QRect clip = event->rect();
    painter.fillRect(clip, QColor(kCellColor));
    painter.setFont(font());

    const auto visible = geometry_.Visible(viewport()->width(), viewport()->height());
    const bool focused = GridFocused();
    const GridRect selection = store_.Selection();
    const auto paintRow = [&](int row) {
        for (int col = 0; col < geometry_.fixedCols; ++col) {
            PaintCell(painter, col, row, focused, selection);
        }
        for (int col = visible.leftCol; col <= visible.lastCol; ++col) {
            PaintCell(painter, col, row, focused, selection);
        }
    };
    for (int row = 0; row < geometry_.fixedRows; ++row) paintRow(row);
    for (int row = visible.topRow; row <= visible.lastRow; ++row) paintRow(row);
}

// Paints one cell in layers: grid lines, background, text, the program's OnDrawCell, then the
// raised edges or the focus frame, which therefore lie on top of what the handler drew.
void TStringGrid::PaintCell(QPainter& painter, int col, int row, bool focused,
                            const GridRect& selection) {
    const auto cell = geometry_.CellRect(col, row);
    if (!cell) return;
    const QRect rect(cell->left, cell->top, cell->Width(), cell->Height());
    const bool fixed = col < geometry_.fixedCols || row < geometry_.fixedRows;
    const bool current = col == store_.Col() && row == store_.Row();
    const bool inSelection = !fixed && col >= selection.left && col <= selection.right &&
                             row >= selection.top && row <= selection.bottom;
    // While the grid has the focus, the current cell keeps the ordinary background and is marked
    // by the dotted frame instead; without the focus it is highlighted like the rest of the
    // selection.
    const bool highlighted = inSelection && !(current && focused);

    // The grid line right of and below the cell.
    const QColor line(fixed ? kFixedLineColor : kLineColor);
    // The right-hand line is longer than the cell by the line width, so that it also fills the
    // corner where it meets the line below.
    painter.fillRect(rect.right() + 1, rect.top(), geometry_.lineWidth,
                     rect.height() + geometry_.lineWidth, line);
    painter.fillRect(rect.left(), rect.bottom() + 1, rect.width(), geometry_.lineWidth, line);

    painter.fillRect(rect, fixed         ? QColor(kFixedColor)
                           : highlighted ? palette().color(QPalette::Highlight)
                                         : QColor(kCellColor));
    if (editor_->Edits(col, row)) return;  // the editor covers the cell

    const QRect textRect = rect.adjusted(kTextInset, kTextInset, 0, 0);
    // The limit follows the width: a cell 64 pixels wide leaves 62 for the text, so at most (62 +
    // 1) * 4 = 252 characters are converted and laid out. The max keeps a cell narrower than the
    // inset from giving a negative number, which the cast would make huge.
    const std::string_view text = ShownStart(
        store_.Cells(col, row),
        static_cast<std::size_t>(std::max(textRect.width(), 0) + 1) * kShownCharactersPerPixel);
    if (!text.empty()) {
        painter.setPen(palette().color(highlighted ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         ToQString(text));
    }

    if (OnDrawCell) {
        TGridDrawState state = 0;
        // Uses inSelection rather than highlighted, so the handler sees a focused current cell as
        // selected although its background is plain.
        if (inSelection) state |= gdSelected;
        if (current && focused) state |= gdFocused;
        if (fixed) state |= gdFixed;
        // QRect::right() is the last pixel inside, while this rectangle ends one past it: with
        // left 10 and width 64, right() is 73 and the handler gets 74.
        const TRect handlerRect{rect.left(), rect.top(), rect.left() + rect.width(),
                                rect.top() + rect.height()};
        InvokeGuarded([&] { OnDrawCell(this, col, row, handlerRect, state); });
    }

    if (fixed) {
        painter.setPen(QColor(kEdgeLight));
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        // Drawn after the light edges, so the shadow takes the two corners they share and the cell
        // looks raised.
        painter.setPen(QColor(kEdgeShadow));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
    } else if (current && focused) {
        QPen pen(palette().color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // shrunk by one to stay off the grid lines.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

// --- keyboard ------------------------------------------------------------------------------

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    // With the editor open these keys are not handled here, because the caret has the first claim
    // on some of them; TakeEditorKey asks HandleNavigationKey with inEditor set for that case.
    if (!editor_->IsOpen()) {
        if (HandleNavigationKey(*event, false)) return;
        if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
            editor_->Open();
            return;
        }
    }
    // Whatever else is typed takes the editor's road, open or not.
    if (editor_->Key(event)) return;
    if (IsPasteKey(*event)) {
        // Pasted text meets the hook as typed text does: its first character opens the editor.
        editor_->Paste(QClipboard::Clipboard);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TStringGrid::inputMethodEvent(QInputMethodEvent* event) { editor_->InputMethod(event); }

QVariant TStringGrid::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        const QRect cell = CellRect(store_.Col(), store_.Row());
        // CellRect answers in viewport coordinates, but Qt expects the cursor rectangle in the
        // widget's own, which differ by the frame. A current cell scrolled out of view gives an
        // empty rectangle.
        return cell.isEmpty() ? QVariant(QRect()) : QVariant(cell.translated(viewport()->pos()));
    }
    return QAbstractScrollArea::inputMethodQuery(query);
}

Char TStringGrid::KeyPressed(Char key) {
    if (OnKeyPress) InvokeGuarded([&] { OnKeyPress(this, key); });
    if (key == kEnter) {
        // Enter toggles the editor on whatever cell is current now.
        if (editor_->IsOpen()) {
            editor_->Close();
        } else {
            editor_->Open();
        }
        return 0;
    }
    return key;
}

// Takes the keys that leave the cell rather than edit it. Tab and Shift+Tab move the focus out of
// the grid; with Ctrl or Alt held they are not taken, as HandleNavigationKey does not know them
// either. False leaves the key to the editor.
bool TStringGrid::TakeEditorKey(const QKeyEvent& event) {
    const auto modifiers = event.modifiers();
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    if ((event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab) && plain) {
        FocusNeighbour(event.key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        return true;
    }
    return HandleNavigationKey(event, true);
}

// Works out the target cell and leaves limits to MoveTo, so row - 1 on the first row is fine here.
// Shift extends the selection, and a key with Alt is refused. False means the key did not move the
// cell and the caller should deal with it.
bool TStringGrid::HandleNavigationKey(const QKeyEvent& event, bool inEditor) {
    const auto modifiers = event.modifiers();
    if (modifiers & Qt::AltModifier) return false;
    const bool extend = modifiers & Qt::ShiftModifier;
    const bool control = modifiers & Qt::ControlModifier;
    const int col = store_.Col();
    const int row = store_.Row();
    const int lastCol = store_.ColCount() - 1;
    const int lastRow = store_.RowCount() - 1;
    const int firstCol = store_.FixedCols();
    const int firstRow = store_.FixedRows();
    // A page is the number of rows that fit completely: with 10 of them, Page Down on row 25 asks
    // for row 35.
    const int page = geometry_.FullyVisibleRows(viewport()->height());

    // In the editor the caret moves first; the cell moves once the caret is at the edge.
    const bool caretAtStart =
        !inEditor || (!editor_->hasSelectedText() && editor_->cursorPosition() == 0);
    const bool caretAtEnd = !inEditor || (!editor_->hasSelectedText() &&
                                          editor_->cursorPosition() == editor_->text().size());
    switch (event.key()) {
        // Up, Down and the page keys skip the caret test, so they leave the cell wherever the
        // caret stands.
        case Qt::Key_Up:
            MoveTo(col, row - 1, extend);
            return true;
        case Qt::Key_Down:
            MoveTo(col, row + 1, extend);
            return true;
        case Qt::Key_PageUp:
            MoveTo(col, row - page, extend);
            return true;
        case Qt::Key_PageDown:
            MoveTo(col, row + page, extend);
            return true;
        case Qt::Key_Left:
            // With the caret inside the text, or some text selected, the key goes back to the
            // editor to move the caret.
            if (!caretAtStart) return false;
            MoveTo(col - 1, row, extend);
            return true;
        case Qt::Key_Right:
            if (!caretAtEnd) return false;
            MoveTo(col + 1, row, extend);
            return true;
        case Qt::Key_Home:
            // Ctrl+Home goes to the first ordinary cell without looking at the caret, as Ctrl+End
            // goes to the last.
            if (control) {
                MoveTo(firstCol, firstRow, extend);
                return true;
            }
            if (!caretAtStart) return false;
            MoveTo(firstCol, row, extend);
            return true;
        case Qt::Key_End:
            if (control) {
                MoveTo(lastCol, lastRow, extend);
                return true;
            }
            if (!caretAtEnd) return false;
            MoveTo(lastCol, row, extend);
            return true;
        default:
            return false;
    }
}

// Limits the target to the ordinary cells; callers pass positions outside the table on purpose.
// With 1 fixed row and 20 rows, 25 becomes 19 and 0 becomes 1. std::clamp needs its lower bound
// not above the upper, so this counts on at least one column and one row that are not fixed.
void TStringGrid::MoveTo(int col, int row, bool extend) {
    col = std::clamp(col, store_.FixedCols(), store_.ColCount() - 1);
    row = std::clamp(row, store_.FixedRows(), store_.RowCount() - 1);
    InvokeGuarded([&] { store_.MoveCurrent(col, row, extend); });
}

// Walks Qt's focus chain, which is a ring, until a widget can take the focus; coming back to the
// grid means there is none and the focus stays.
void TStringGrid::FocusNeighbour(bool next) {
    QWidget* widget = this;
    for (;;) {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (widget == nullptr || widget == this) return;
        // The grid's own children, such as the editor and the scroll bars, are in the chain too
        // and would keep Tab inside the grid.
        if (isAncestorOf(widget) || widget->window() != window()) continue;
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisible() &&
            widget->isEnabled()) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

std::optional<QRect> TStringGrid::CellInView(CellPos cell) const {
    const auto rect = geometry_.CellRect(cell.col, cell.row);
    if (!rect) return std::nullopt;
    return QRect(rect->left, rect->top, rect->Width(), rect->Height());
}

// --- mouse and focus -----------------------------------------------------------------------

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const auto cell = geometry_.CellAt(pos.x(), pos.y());
    // A press on a fixed cell or outside the table starts no selection, so its release does not
    // raise OnClick either.
    if (!cell || cell->col < store_.FixedCols() || cell->row < store_.FixedRows()) return;
    // Without Shift the pressed cell starts a new selection; with Shift the existing one is
    // extended to it.
    MoveTo(cell->col, cell->row, event->modifiers() & Qt::ShiftModifier);
    selecting_ = true;
    dragPos_ = pos;
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_) return;
    if (!(event->buttons() & Qt::LeftButton)) {
        autoScroll_.stop();  // the button went up where the grid did not see it
        return;
    }
    dragPos_ = event->position().toPoint();
    // Without the step a mouse outside the view reaches the nearest cell in view; going further is
    // left to the timer, so that the speed does not depend on how often the mouse moves.
    const CellPos cell = DragCell(dragPos_, false);
    if (cell.col != store_.Col() || cell.row != store_.Row()) MoveTo(cell.col, cell.row, true);
    // Held past an edge, the selection goes on scrolling until the mouse comes back or lets go.
    if (!PastScrollingEdge(dragPos_)) {
        autoScroll_.stop();
    } else if (!autoScroll_.isActive()) {
        autoScroll_.start();
    }
}

CellPos TStringGrid::DragCell(QPoint pos, bool step) const {
    const int width = viewport()->width();
    const int height = viewport()->height();
    // Past the edges the selection follows to the nearest cell in view, or one beyond.
    const int x = std::clamp(pos.x(), geometry_.FixedWidth(), width - 1);
    const int y = std::clamp(pos.y(), geometry_.FixedHeight(), height - 1);
    const auto visible = geometry_.Visible(width, height);
    // Column and row are looked up separately along the top and left borders, and where no cell is
    // found the last one in view stands in.
    const auto colAt = geometry_.CellAt(x, 0);
    const auto rowAt = geometry_.CellAt(0, y);
    CellPos cell{colAt ? colAt->col : visible.lastCol, rowAt ? rowAt->row : visible.lastRow};
    if (!step) return cell;
    if (pos.x() < geometry_.FixedWidth()) cell.col = geometry_.leftCol - 1;
    // The first column not completely in view: with leftCol 3 and 5 columns that fit, 3 to 7 are
    // shown whole and the step goes to 8. A step beyond the table is limited by MoveTo.
    if (pos.x() >= width) cell.col = geometry_.leftCol + geometry_.FullyVisibleCols(width);
    if (pos.y() < geometry_.FixedHeight()) cell.row = geometry_.topRow - 1;
    if (pos.y() >= height) cell.row = geometry_.topRow + geometry_.FullyVisibleRows(height);
    return cell;
}

bool TStringGrid::PastScrollingEdge(QPoint pos) const {
    return pos.x() < geometry_.FixedWidth() || pos.x() >= viewport()->width() ||
           pos.y() < geometry_.FixedHeight() || pos.y() >= viewport()->height();
}

// Runs on the timer because a mouse held still sends no move events. It steps from the last
// position seen, and the MoveTo scrolls the new cell into view, so the next tick goes one cell
// further.
void TStringGrid::AutoScroll() {
    // A window that lost the focus to another (a message box) gets no more of the drag.
    if (!selecting_ || !isActiveWindow() || !PastScrollingEdge(dragPos_)) {
        autoScroll_.stop();
        return;
    }
    const CellPos cell = DragCell(dragPos_, true);
    MoveTo(cell.col, cell.row, true);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !selecting_) return;
    // The drag is ended before OnClick runs, so a handler that shows a modal box does not leave
    // the grid selecting behind it.
    selecting_ = false;
    autoScroll_.stop();
    if (OnClick) InvokeGuarded([&] { OnClick(this); });
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    const auto cell = geometry_.CellAt(pos.x(), pos.y());
    // The first press made its cell current and may have scrolled the view, so another cell can
    // now lie under the mouse; in that case no editor opens. selecting_ is not set here, so the
    // second release raises no further OnClick.
    if (!cell || cell->col != store_.Col() || cell->row != store_.Row()) return;
    editor_->Open();
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // An open editor gets the focus passed on, so typing continues in it; one that is hidden does
    // not.
    if (editor_->IsOpen() && editor_->isVisible()) editor_->setFocus();
    viewport()->update();
    TellCurrentCell();  // tabbed into, or back from a closed editor
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The current cell's frame and highlight depend on the focus, so losing it needs a repaint.
    viewport()->update();
}

}  // namespace vcl
