#include "platform/vcl/hooked_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

#include "platform/vcl/events.h"

namespace vcl {
namespace {

// Ctrl+A, C, V, X, Z: the edit's own commands (select all, copy, paste, cut, undo).
bool IsEditCommand(Char key) { return key == 1 || key == 3 || key == 22 || key == 24 || key == 26; }

}  // namespace

HookedEdit::HookedEdit(QWidget* parent) : QLineEdit(parent) {}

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
    // carries (an Alt chord's letter, a dead key's accent) is not typed.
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
    for (const Char typed : PrintableChars(event->commitString())) TypeChar(typed);
    // The composition still in progress is only shown, and only where showing it removes
    // nothing: the line edit would drop selected text as soon as a composition starts. A hidden
    // edit shows nothing.
    if (hasSelectedText() || !isVisible()) return;
    QInputMethodEvent composing(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&composing);
}

void HookedEdit::TypeChar(Char typed, QKeyEvent* keyPress) {
    const Char key = FilterChar(typed);
    Act(key, key == typed ? keyPress : nullptr);
}

void HookedEdit::Act(Char key, QKeyEvent* keyPress) {
    if (key == kBackspace) {
        backspace();
    } else if (key == kEnter) {
        // The edit's own Enter: it announces returnPressed and changes no text.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QLineEdit::keyPressEvent(&enter);
    } else if (QChar::isPrint(key)) {
        insert(QString::fromUcs4(&key, 1));
    } else if (keyPress != nullptr && IsEditCommand(key)) {
        QLineEdit::keyPressEvent(keyPress);
    }
    // Any other control character does nothing.
}

}  // namespace vcl
