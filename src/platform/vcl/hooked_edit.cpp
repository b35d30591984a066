#include "platform/vcl/hooked_edit.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <algorithm>

#include "platform/vcl/events.h"

namespace vcl {
namespace {

// Ctrl+A, C, V, X, Z: the edit's own commands (select all, copy, paste, cut, undo).
bool IsEditCommand(Char key) { return key == 1 || key == 3 || key == 22 || key == 24 || key == 26; }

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
    // Connected before anything else hears of a change, so that others see only the result.
    connect(this, &QLineEdit::textChanged, this, &HookedEdit::TextChanged);
}

void HookedEdit::TypeText(const QString& text) {
    for (const Char typed : PrintableChars(text)) TypeChar(typed);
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
    // No character: moving and deleting keys stay the edit's own, but whatever text the event
    // carries (an Alt chord's letter, a dead key's accent) is not typed. What such a key
    // inserts (Shift+Insert pastes) is typed through the hook by TextChanged.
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

void HookedEdit::dropEvent(QDropEvent* event) {
    const int retypedBefore = retyped_;
    QLineEdit::dropEvent(event);
    // The line edit selects as much as was dropped; what was typed of it may be less.
    if (retyped_ != retypedBefore) setCursorPosition(retypedEnd_);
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
        // Not the edit's own road: what a paste or an undo inserts is typed by TextChanged.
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
    TypeText(inserted);
    retypedEnd_ = cursorPosition();
}

}  // namespace vcl
