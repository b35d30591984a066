// Typing as it reaches a field: key presses with their modifiers and text (and, where it matters,
// the key's position), input-method composition and committed input-method text, delivered to
// the focused widget.
#pragma once

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <initializer_list>
#include <vector>

namespace testing_support {

struct Typed {
    enum Kind { Key, Compose, Commit };
    Kind kind = Key;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    quint32 scanCode = 0;  // the platform's own code of the key's position, if any
};

struct Typing {
    std::vector<Typed> steps;
};

inline Typing Keys(std::initializer_list<Typed> steps) { return Typing{steps}; }
inline Typed Key(int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Typed::Key, key, modifiers, text};
}
// A key press as a Linux platform delivers it, with the xkb keycode of the key's position.
inline Typed KeyAt(quint32 scanCode, int key, const QString& text,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {Typed::Key, key, modifiers, text, scanCode};
}
inline Typed Compose(const QString& text) { return {Typed::Compose, 0, {}, text}; }
inline Typed Commit(const QString& text) { return {Typed::Commit, 0, {}, text}; }

// Delivers each step to the widget with the keyboard focus, as the application does.
inline void TypeIntoFocus(const Typing& typing) {
    for (const Typed& step : typing.steps) {
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target != nullptr);
        if (step.kind == Typed::Key && step.scanCode != 0) {
            for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, step.key, step.modifiers, step.scanCode, 0, 0, step.text);
                QCoreApplication::sendEvent(target, &event);
            }
            continue;
        }
        if (step.kind == Typed::Key) {
            const auto key = static_cast<Qt::Key>(step.key);
            QTest::sendKeyEvent(QTest::Press, target, key, step.text, step.modifiers);
            QTest::sendKeyEvent(QTest::Release, target, key, step.text, step.modifiers);
            continue;
        }
        QInputMethodEvent event(step.kind == Typed::Compose ? step.text : QString(), {});
        if (step.kind == Typed::Commit) event.setCommitString(step.text);
        QCoreApplication::sendEvent(target, &event);
    }
}

}  // namespace testing_support

Q_DECLARE_METATYPE(testing_support::Typing)
