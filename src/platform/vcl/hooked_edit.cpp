#include "platform/vcl/hooked_edit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

#include "platform/vcl/events.h"
#include "platform/vcl/file_drop.h"

namespace vcl {
namespace {

// The edit's own commands: select all, copy, cut, undo. Ctrl+V is a control character like any
// other: pasting is Shift+Insert's, the Paste key's and the context menu's.
bool IsEditCommand(Char key) {
    return key == kCtrlA || key == kCtrlC || key == kCtrlX || key == kCtrlZ;
}

// The standard context menu's «Вставить». Newer Qt names it; Qt 6.4 does not, and its text is
// the line edit's own translation of "&Paste", maybe followed by a tab and the shortcut.
bool IsPasteAction(const QAction& action) {
    return action.objectName() == QLatin1String("edit-paste") ||
           action.text().section(u'\t', 0, 0) == QLineEdit::tr("&Paste");
}

// Marks a change of the text as the edit's own for as long as it lives.
class OwnChange {
  public:
    explicit OwnChange(int& depth) : depth_(depth) { ++depth_; }
    ~OwnChange() { --depth_; }
    OwnChange(const OwnChange&) = delete;
    OwnChange& operator=(const OwnChange&) = delete;

  private:
    int& depth_;
};

}  // namespace

HookedEdit::HookedEdit(QWidget* parent) : QLineEdit(parent) {
    // Connected first: a change from elsewhere is undone and typed before others hear of it.
    connect(this, &QLineEdit::textChanged, this, &HookedEdit::TextChanged);
}

void HookedEdit::TypeText(const QString& text) {
    for (const Char typed : PrintableChars(text)) TypeChar(typed);
}

void HookedEdit::Paste(QClipboard::Mode mode) {
    PasteText(QGuiApplication::clipboard()->text(mode));
}

void HookedEdit::PasteText(const QString& pasted) {
    if (isReadOnly()) return;
    // One pass through the hook and one insertion: a character at a time, each insertion
    // announcing a change of the whole text, a long paste would take minutes.
    QString kept;
    qsizetype at = 0;
    for (Char typed = 0; NextPrintableChar(pasted, at, typed);) {
        const Char key = FilterChar(typed);
        if (!QChar::isPrint(key)) continue;
        kept.append(QString::fromUcs4(&key, 1));
        // What the edit cannot hold is cut anyway; the rest need not meet the hook. Measured
        // after the hook, which may have opened the edit on other text.
        if (kept.size() >= maxLength() - text().size() + selectionLength()) break;
    }
    if (kept.isEmpty()) return;
    const OwnChange own(ownChanges_);
    insert(kept);
}

void HookedEdit::ShowProgramText(const QString& text) {
    const OwnChange own(ownChanges_);
    setText(text);
}

bool HookedEdit::TypeKey(QKeyEvent* event) {
    const Char typed = KeyEventChar(*event);
    if (typed == 0) return false;
    TypeChar(typed, event);
    event->accept();
    return true;
}

void HookedEdit::keyPressEvent(QKeyEvent* event) {
    if (TypeKey(event)) return;
    if (IsPasteKey(*event)) {
        Paste(QClipboard::Clipboard);
        event->accept();
        return;
    }
    // No character: moving and deleting keys stay the edit's own, but whatever text the event
    // carries (an Alt chord's letter, a dead key's accent) is not typed. What such a key
    // brings back (the Undo key) is pasted by TextChanged.
    QKeyEvent keyOnly(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                      event->nativeVirtualKey(), event->nativeModifiers(), QString(),
                      event->isAutoRepeat(), static_cast<quint16>(event->count()), event->device());
    QLineEdit::keyPressEvent(&keyOnly);
    event->setAccepted(keyOnly.isAccepted());
}

void HookedEdit::inputMethodEvent(QInputMethodEvent* event) {
    event->accept();
    // Committed text is typed one character at a time; the input method does not get to
    // replace text around the cursor.
    TypeText(event->commitString());
    // The composition still in progress is only shown, and only where showing it removes
    // nothing: the line edit would drop selected text as soon as a composition starts. A hidden
    // edit shows nothing.
    if (hasSelectedText() || !isVisible()) return;
    const OwnChange own(ownChanges_);
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&composing);
}

void HookedEdit::dragEnterEvent(QDragEnterEvent* event) {
    // Dropped files are the window's to open, not text to type: left alone, the drag goes up to
    // the window.
    if (WindowTakesDrop(this, event->mimeData())) {
        event->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void HookedEdit::dropEvent(QDropEvent* event) {
    const QMimeData* dropped = event->mimeData();
    if (isReadOnly() || dropped == nullptr || !dropped->hasText() || event->source() == this) {
        // Moved or copied within the field: the line edit's own, its insertion pasted by
        // TextChanged; the line edit then selects as much as was dropped, which may be more
        // than went in.
        const int retypedBefore = retyped_;
        QLineEdit::dropEvent(event);
        if (retyped_ != retypedBefore) setCursorPosition(retypedEnd_);
        return;
    }
    event->acceptProposedAction();
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    PasteText(dropped->text());
}

void HookedEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the X selection where its press put the cursor.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        !isReadOnly()) {
        deselect();
        Paste(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void HookedEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (menu == nullptr) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // «Вставить» pastes through the hook, as the paste keys do.
    for (QAction* action : menu->actions()) {
        if (!IsPasteAction(*action)) continue;
        action->disconnect(this);
        connect(action, &QAction::triggered, this, [this] { Paste(QClipboard::Clipboard); });
    }
    menu->popup(event->globalPos());
}

void HookedEdit::TypeChar(Char typed, QKeyEvent* keyPress) {
    const Char key = FilterChar(typed);
    Act(key, key == typed ? keyPress : nullptr);
}

void HookedEdit::Act(Char key, QKeyEvent* keyPress) {
    if (key == kBackspace) {
        const OwnChange own(ownChanges_);
        backspace();
    } else if (key == kEnter) {
        // The edit's own Enter: it announces returnPressed and changes no text.
        const OwnChange own(ownChanges_);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QLineEdit::keyPressEvent(&enter);
    } else if (QChar::isPrint(key)) {
        const OwnChange own(ownChanges_);
        insert(QString::fromUcs4(&key, 1));
    } else if (keyPress != nullptr && IsEditCommand(key)) {
        // Not the edit's own road: what an undo brings back is pasted by TextChanged.
        QLineEdit::keyPressEvent(keyPress);
    }
    // Any other control character does nothing.
}

void HookedEdit::TextChanged() {
    const QString now = text();
    if (ownChanges_ > 0 || now == known_) {
        known_ = now;
        return;
    }
    // The one stretch that differs: what stood there before gave way to what stands there now.
    const QString before = known_;
    const qsizetype shorter = std::min(before.size(), now.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == now[head]) ++head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail]) {
        ++tail;
    }
    // Never between the halves of a character beyond the basic plane.
    if (head > 0 && now[head - 1].isHighSurrogate()) --head;
    if (tail > 0 && now[now.size() - tail].isLowSurrogate()) --tail;
    const qsizetype removed = before.size() - head - tail;
    const QString inserted = now.mid(head, now.size() - head - tail);
    if (inserted.isEmpty()) {
        known_ = now;  // only removed: nothing to type
        return;
    }
    {
        const OwnChange own(ownChanges_);
        setText(before);
        known_ = before;
        if (removed > 0) {
            setSelection(static_cast<int>(head), static_cast<int>(removed));
        } else {
            setCursorPosition(static_cast<int>(head));
        }
    }
    ++retyped_;
    PasteText(inserted);
    retypedEnd_ = cursorPosition();
}

}  // namespace vcl
