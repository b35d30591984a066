// HookedEdit's one road for characters, through the windowing layer's edit and its OnKeyPress
// hook: typed keys, input-method text, Enter, and text pasted, dropped or inserted any other way.
#include <QAccessible>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QtTest>

#include "platform/vcl/edit.h"
#include "support/qt_test_main.h"
#include "support/typed_input.h"
#include "support/window_start.h"

using testing_support::Commit;
using testing_support::Compose;
using testing_support::Key;
using testing_support::KeyAt;
using testing_support::Keys;
using testing_support::ShowWindow;
using testing_support::TypeIntoFocus;
using testing_support::Typing;
using testing_support::Until;

class HookedEditTest : public QObject {
    Q_OBJECT

  private slots:
    // The hook sees each typed character first and may let it through, replace or discard it.
    void EditKeyHook() {
        vcl::TEdit edit(nullptr);
        QString seen;
        edit.OnKeyPress = [&](vcl::TObject* sender, vcl::Char& key) {
            QCOMPARE(sender, static_cast<QObject*>(&edit));
            seen.append(QChar(key));
            if (key == u'x') key = 0;
            if (key == u'a') key = u'b';
        };
        QVERIFY(ShowWindow(&edit, Until::Exposed));
        QTest::keyClicks(&edit, "1x2a");
        QCOMPARE(edit.text(), QStringLiteral("12b"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(seen, QStringLiteral("1x2a") + QChar(22) + QChar(8));
        QCOMPARE(edit.text(), QStringLiteral("12"));
        // Arrow keys deliver no character and move the cursor as usual.
        QTest::keyClick(&edit, Qt::Key_Home);
        QCOMPARE(edit.cursorPosition(), 0);
        QCOMPARE(seen.size(), 6);
    }

    // Every character typed, by key presses or an input method, meets the hook one at a time
    // (one beyond the basic plane as one character); what the hook lets through is typed.
    void EditHookSeesEachTypedCharacter_data() {
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<QList<uint>>("seen");
        QTest::addColumn<QString>("text");
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("keys") << Keys({Key(Qt::Key_A, "a"), Key(Qt::Key_1, "1")})
                              << QList<uint>{'a', '1'} << "a1";
        QTest::newRow("beyond the basic plane")
            << Keys({Key(Qt::Key_unknown, "𝟙")}) << QList<uint>{0x1D7D9} << "𝟙";
        QTest::newRow("input method text")
            << Keys({Commit("é𝟙x")}) << QList<uint>{0xE9, 0x1D7D9, 'x'} << "é𝟙x";
        QTest::newRow("composing types nothing") << Keys({Compose("ab")}) << QList<uint>{} << "";
        QTest::newRow("composed, then committed")
            << Keys({Compose("´"), Commit("é")}) << QList<uint>{0xE9} << "é";
        QTest::newRow("dead key, then the composed key")
            << Keys({Key(Qt::Key_Dead_Acute, "´"), Key(Qt::Key_E, "é")}) << QList<uint>{0xE9}
            << "é";
        QTest::newRow("alt chord")
            << Keys({Key(Qt::Key_F, "f", Qt::AltModifier)}) << QList<uint>{} << "";
        QTest::newRow("ctrl+h") << Keys({Key(Qt::Key_A, "a"), Key(Qt::Key_B, "b"),
                                         Key(Qt::Key_H, "\x08", ctrl)})
                                << QList<uint>{'a', 'b', 8} << "a";
        QTest::newRow("ctrl+backspace")
            << Keys({Key(Qt::Key_A, "a"), Key(Qt::Key_Backspace, "\x7f", ctrl)})
            << QList<uint>{'a', 127} << "a";
        QTest::newRow("ctrl+h by position, russian layout")
            << Keys({Key(Qt::Key_A, "a"), KeyAt(43, 0x420, "р", ctrl)}) << QList<uint>{'a', 8}
            << "";
        QTest::newRow("ctrl+enter")
            << Keys({Key(Qt::Key_Return, "\n", ctrl)}) << QList<uint>{10} << "";
    }

    void EditHookSeesEachTypedCharacter() {
        QFETCH(Typing, typing);
        QFETCH(QList<uint>, seen);
        QFETCH(QString, text);
        vcl::TEdit edit(nullptr);
        QList<uint> hooked;
        edit.OnKeyPress = [&](vcl::TObject*, vcl::Char& key) { hooked.append(key); };
        int entered = 0;
        connect(&edit, &QLineEdit::returnPressed, &edit, [&] { ++entered; });
        QVERIFY(ShowWindow(&edit));
        QVERIFY(QTest::qWaitFor([&] { return edit.hasFocus(); }));
        TypeIntoFocus(typing);
        QCOMPARE(hooked, seen);
        QCOMPARE(edit.text(), text);
        QCOMPARE(entered, 0);
    }

    // Enter, once the hook lets it through, announces returnPressed; dropped, it does not.
    void EditEnterAfterTheHook_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("let through") << false;
        QTest::newRow("dropped") << true;
    }

    void EditEnterAfterTheHook() {
        QFETCH(bool, drop);
        vcl::TEdit edit(nullptr);
        edit.SetText("12");
        edit.OnKeyPress = [&](vcl::TObject*, vcl::Char& key) {
            if (drop) key = 0;
        };
        int entered = 0;
        connect(&edit, &QLineEdit::returnPressed, &edit, [&] { ++entered; });
        QVERIFY(ShowWindow(&edit, Until::Exposed));
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(entered, drop ? 0 : 2);
        QCOMPARE(edit.text(), QStringLiteral("12"));
    }

    // Text inserted in any way but typing meets the hook one character at a time, where it was
    // inserted; only what the hook lets through goes in. The field holds "12", the cursor
    // between the two digits. Ctrl+V, a control character, is dropped by the hook and pastes
    // nothing.
    void EditInsertedTextMeetsTheHook_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("seen");
        QTest::newRow("paste") << "paste" << "a-3x4" << "1342" << "a-3x4";
        QTest::newRow("paste of nothing the hook takes") << "paste" << "абв -" << "12" << "абв -";
        QTest::newRow("paste, control characters deliver none")
            << "paste" << "3\n\t4\r" << "1342" << "34";
        QTest::newRow("shift+insert") << "shift+insert" << "q-5" << "152" << "q-5";
        QTest::newRow("ctrl+v dropped") << "ctrl+v" << "5" << "12" << "";
        QTest::newRow("insert") << "insert" << "-7" << "172" << "-7";
        QTest::newRow("assistive insert") << "assistive insert" << "x8y" << "182" << "x8y";
        QTest::newRow("assistive value") << "assistive value" << "-90" << "90" << "-90";
        QTest::newRow("drop at the end") << "drop" << "+6e" << "126" << "+6e";
        QTest::newRow("beyond the basic plane") << "paste" << "𝟙5𝟙" << "152" << "𝟙5𝟙";
    }

    void EditInsertedTextMeetsTheHook() {
        QFETCH(QString, route);
        QFETCH(QString, inserted);
        QFETCH(QString, expected);
        QFETCH(QString, seen);
        vcl::TEdit edit(nullptr);
        QString hooked;
        edit.OnKeyPress = [&](vcl::TObject*, vcl::Char& key) {
            hooked += QString::fromUcs4(&key, 1);
            if (key < u'0' || key > u'9') key = 0;
        };
        edit.SetText("12");  // the program's own text passes by the hook
        QCOMPARE(hooked, QString());
        QVERIFY(ShowWindow(&edit, Until::Exposed));
        edit.setCursorPosition(1);
        QApplication::clipboard()->setText(inserted);
        QStringList announced;  // what listeners are told
        QStringList read;       // what they read from the field
        connect(&edit, &QLineEdit::textChanged, &edit, [&](const QString& text) {
            announced << text;
            read << edit.text();
        });

        if (route == QStringLiteral("paste")) {
            edit.paste();
        } else if (route == QStringLiteral("shift+insert")) {
            QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (route == QStringLiteral("ctrl+v")) {
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        } else if (route == QStringLiteral("insert")) {
            edit.insert(inserted);
        } else if (route == QStringLiteral("assistive insert")) {
            QAccessibleInterface* field = QAccessible::queryAccessibleInterface(&edit);
            QVERIFY(field != nullptr && field->editableTextInterface() != nullptr);
            field->editableTextInterface()->insertText(1, inserted);
        } else if (route == QStringLiteral("assistive value")) {
            QAccessible::queryAccessibleInterface(&edit)->setText(QAccessible::Value, inserted);
        } else if (route == QStringLiteral("drop")) {
            QMimeData data;
            data.setText(inserted);
            const QPoint at(edit.width() - 3, edit.height() / 2);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&edit, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&edit, &drop);
            QVERIFY(drop.isAccepted());
        }
        if (route == QStringLiteral("ctrl+v")) {
            QCOMPARE(hooked, QStringLiteral("\x16"));
        } else {
            QCOMPARE(hooked, seen);
        }
        QCOMPARE(edit.text(), expected);
        // Listeners find no text but the hook's. The paste keys and drops are typed before the
        // line edit sees them, so even the signal's argument is clean; text inserted another way
        // (the line edit's own paste slot, an assistive tool) is caught as it changes the field,
        // and the signal that announced it comes last.
        const bool typedFirst =
            route == QStringLiteral("shift+insert") || route == QStringLiteral("drop");
        for (const QString& text : typedFirst ? announced + read : read) {
            for (const QChar c : text) QVERIFY2(c.isDigit(), qPrintable(text));
        }
        if (!typedFirst && route != QStringLiteral("ctrl+v")) QCOMPARE(read.last(), expected);
    }

    // Ctrl+V is a control character even to a hook that keeps every character: it pastes
    // nothing. Shift+Insert pastes, each character meeting the hook.
    void EditCtrlVPastesNothingEvenWhenKept() {
        vcl::TEdit edit(nullptr);
        QList<uint> seen;
        edit.OnKeyPress = [&](vcl::TObject*, vcl::Char& key) { seen << key; };
        QVERIFY(ShowWindow(&edit, Until::Exposed));
        QApplication::clipboard()->setText(QStringLiteral("a-1"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.text(), QString());
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit.text(), QStringLiteral("a-1"));
        QCOMPARE(seen, (QList<uint>{22, 'a', '-', '1'}));
    }

    // A paste only inserts: what the hook returns as a printable character goes in, replaced or
    // not; a character it turns into Backspace or Enter neither deletes nor presses Enter.
    void EditPasteOnlyInserts() {
        vcl::TEdit edit(nullptr);
        edit.OnKeyPress = [](vcl::TObject*, vcl::Char& key) {
            if (key == u'a') key = u'b';
            if (key == u'x') key = vcl::kBackspace;
            if (key == u'y') key = vcl::kEnter;
        };
        int entered = 0;
        connect(&edit, &QLineEdit::returnPressed, &edit, [&] { ++entered; });
        int changes = 0;
        connect(&edit, &QLineEdit::textChanged, &edit, [&] { ++changes; });
        edit.SetText("12");
        changes = 0;
        QVERIFY(ShowWindow(&edit, Until::Exposed));
        QApplication::clipboard()->setText(QStringLiteral("3xa4y"));
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit.text(), QStringLiteral("123b4"));
        QCOMPARE(entered, 0);
        QCOMPARE(changes, 1);  // the pasted text went in at once
    }

    // What the field cannot hold is cut as a line edit cuts any insertion at its maximum
    // length: the field keeps the hook's characters up to the room left beside its text (the
    // selection, which the paste replaces, counts as room).
    void EditPasteIsCutAtTheMaximumLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("selectionStart");
        QTest::addColumn<int>("selectionLength");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        const QString million =
            QStringLiteral("a1b2\n3-\t").repeated(1 << 17);  // 1 MiB of characters
        const QString digits = QStringLiteral("123").repeated(32767 / 3 + 1).left(32767);
        QTest::newRow("room for three between") << "12" << 5 << 1 << 0 << "3x4y5z6" << "13452";
        QTest::newRow("selection is room") << "12" << 3 << 0 << 2 << "a4b5c6d7" << "456";
        QTest::newRow("full field") << "123" << 3 << 3 << 0 << "45" << "123";
        QTest::newRow("1 MiB into the default maximum")
            << "" << 32767 << 0 << 0 << million << digits;
        QTest::newRow("1 MiB after a digit")
            << "9" << 32767 << 1 << 0 << million << QStringLiteral("9") + digits.left(32766);
    }
    void EditPasteIsCutAtTheMaximumLength() {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(int, selectionStart);
        QFETCH(int, selectionLength);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        vcl::TEdit edit(nullptr);
        edit.OnKeyPress = [](vcl::TObject*, vcl::Char& key) {
            if (key < u'0' || key > u'9') key = 0;
        };
        // A plain line edit given the same state and the digits alone cuts them the same way.
        QLineEdit plain;
        QString digitsOnly = pasted;
        digitsOnly.removeIf([](QChar c) { return c < u'0' || c > u'9'; });
        for (QLineEdit* field : {static_cast<QLineEdit*>(&edit), &plain}) {
            field->setMaxLength(maxLength);
            field->setText(text);
            field->setSelection(selectionStart, selectionLength);
            if (selectionLength == 0) field->setCursorPosition(selectionStart);
        }
        QVERIFY(ShowWindow(&edit, Until::Exposed));
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        plain.insert(digitsOnly);
        QCOMPARE(edit.text().size(), expected.size());
        QVERIFY(edit.text() == expected);
        QVERIFY(plain.text() == expected);
    }
};

ROUTEFINDER_QTEST_MAIN(HookedEditTest)
#include "hooked_edit_test.moc"
