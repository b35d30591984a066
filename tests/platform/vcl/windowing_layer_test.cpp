// The windowing layer on real widgets: the characters key presses deliver, the edit's key hook,
// the application's title rule, its general error handler and main loop, the message boxes.
#include <QAccessible>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "platform/vcl/application.h"
#include "platform/vcl/busy_cursor.h"
#include "platform/vcl/button.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/form.h"
#include "platform/vcl/icon_pixels.h"
#include "platform/vcl/message_boxes.h"
#include "platform/vcl/text_contrast.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/typed_input.h"

using testing_support::Commit;
using testing_support::Compose;
using testing_support::Dismiss;
using testing_support::Key;
using testing_support::KeyAt;
using testing_support::Keys;
using testing_support::ModalBoxWatcher;
using testing_support::Typing;

Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class WindowingLayerTest : public QObject {
    Q_OBJECT

  private slots:
    void keyEventChar_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("digit") << int(Qt::Key_7) << none << "7" << int(u'7');
        QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << int(u'a');
        QTest::newRow("capital") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << "A" << int(u'A');
        QTest::newRow("cyrillic") << int(Qt::Key_unknown) << none << "ж" << int(u'ж');
        QTest::newRow("space") << int(Qt::Key_Space) << none << " " << int(u' ');
        QTest::newRow("minus") << int(Qt::Key_Minus) << none << "-" << int(u'-');
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b" << 8;
        QTest::newRow("return") << int(Qt::Key_Return) << none << "\r" << 13;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << none << "\r" << 13;
        QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << 27;
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << ctrl << "\x01" << 1;
        QTest::newRow("ctrl+c") << int(Qt::Key_C) << ctrl << "\x03" << 3;
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << ctrl << "\x16" << 22;
        QTest::newRow("ctrl+x") << int(Qt::Key_X) << ctrl << "\x18" << 24;
        QTest::newRow("ctrl+z") << int(Qt::Key_Z) << ctrl << "\x1a" << 26;
        QTest::newRow("ctrl+digit") << int(Qt::Key_5) << ctrl << "" << 0;
        QTest::newRow("ctrl+h is backspace") << int(Qt::Key_H) << ctrl << "\x08" << 8;
        QTest::newRow("ctrl+backspace") << int(Qt::Key_Backspace) << ctrl << "\x7f" << 127;
        QTest::newRow("ctrl+return") << int(Qt::Key_Return) << ctrl << "\n" << 10;
        QTest::newRow("ctrl+keypad enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier)
            << "\n"
            << 10;
        QTest::newRow("keypad digit")
            << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "5" << int(u'5');
        QTest::newRow("alt+letter")
            << int(Qt::Key_F) << Qt::KeyboardModifiers(Qt::AltModifier) << "f" << 0;
        QTest::newRow("alt+backspace")
            << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::AltModifier) << "\b" << 0;
        QTest::newRow("ctrl+alt+letter")
            << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << "v"
            << 0;
        QTest::newRow("dead acute") << int(Qt::Key_Dead_Acute) << none << "´" << 0;
        QTest::newRow("beyond the basic plane") << int(Qt::Key_unknown) << none << "𝟙" << 0x1D7D9;
        QTest::newRow("arrow") << int(Qt::Key_Left) << none << "" << 0;
        QTest::newRow("f2") << int(Qt::Key_F2) << none << "" << 0;
        QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << 0;
    }

    void keyEventChar() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(int, expected);
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCOMPARE(int(vcl::KeyEventChar(event)), expected);
    }

    // Ctrl with the key where the Latin H is gives Backspace by the key's position (the xkb
    // keycode 43), also where the layout puts a Cyrillic letter there; a Latin letter wherever
    // it lies keeps its own meaning.
    void ctrlHByPosition_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<int>("expected");
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        const int er = 0x420;  // Qt's key for the Cyrillic letter on the H key
        QTest::newRow("russian layout, ctrl") << er << ctrl << "р" << 43u << 8;
        QTest::newRow("russian layout, no ctrl")
            << er << Qt::KeyboardModifiers(Qt::NoModifier) << "р" << 43u << int(u'р');
        QTest::newRow("russian layout, ctrl+alt")
            << er << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << "р" << 43u
            << 0;
        QTest::newRow("russian layout, ctrl, the key beside") << 0x41e << ctrl << "о" << 44u << 0;
        QTest::newRow("latin layout with d there") << int(Qt::Key_D) << ctrl << "\x04" << 43u << 4;
    }

    void ctrlHByPosition() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(uint, scanCode);
        QFETCH(int, expected);
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0x6d2, 4, text);
        QCOMPARE(int(vcl::KeyEventChar(event)), expected);
    }

    // The hook sees each typed character first and may let it through, replace or discard it.
    void editKeyHook() {
        vcl::TEdit edit(nullptr);
        QString seen;
        edit.OnKeyPress = [&](vcl::TObject* sender, vcl::Char& key) {
            QCOMPARE(sender, static_cast<QObject*>(&edit));
            seen.append(QChar(key));
            if (key == u'x') key = 0;
            if (key == u'a') key = u'b';
        };
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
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
    void editHookSeesEachTypedCharacter_data() {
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

    void editHookSeesEachTypedCharacter() {
        QFETCH(Typing, typing);
        QFETCH(QList<uint>, seen);
        QFETCH(QString, text);
        vcl::TEdit edit(nullptr);
        QList<uint> hooked;
        edit.OnKeyPress = [&](vcl::TObject*, vcl::Char& key) { hooked.append(key); };
        int entered = 0;
        connect(&edit, &QLineEdit::returnPressed, &edit, [&] { ++entered; });
        edit.show();
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        QVERIFY(QTest::qWaitFor([&] { return edit.hasFocus(); }));
        testing_support::TypeIntoFocus(typing);
        QCOMPARE(hooked, seen);
        QCOMPARE(edit.text(), text);
        QCOMPARE(entered, 0);
    }

    // Enter, once the hook lets it through, announces returnPressed; dropped, it does not.
    void editEnterAfterTheHook_data() {
        QTest::addColumn<bool>("drop");
        QTest::newRow("let through") << false;
        QTest::newRow("dropped") << true;
    }

    void editEnterAfterTheHook() {
        QFETCH(bool, drop);
        vcl::TEdit edit(nullptr);
        edit.SetText("12");
        edit.OnKeyPress = [&](vcl::TObject*, vcl::Char& key) {
            if (drop) key = 0;
        };
        int entered = 0;
        connect(&edit, &QLineEdit::returnPressed, &edit, [&] { ++entered; });
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(entered, drop ? 0 : 2);
        QCOMPARE(edit.text(), QStringLiteral("12"));
    }

    // Text inserted in any way but typing meets the hook one character at a time, where it was
    // inserted; only what the hook lets through goes in. The field holds "12", the cursor
    // between the two digits. Ctrl+V, a control character, is dropped by the hook and pastes
    // nothing.
    void editInsertedTextMeetsTheHook_data() {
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

    void editInsertedTextMeetsTheHook() {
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
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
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
    void editCtrlVPastesNothingEvenWhenKept() {
        vcl::TEdit edit(nullptr);
        QList<uint> seen;
        edit.OnKeyPress = [&](vcl::TObject*, vcl::Char& key) { seen << key; };
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QApplication::clipboard()->setText(QStringLiteral("a-1"));
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.text(), QString());
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit.text(), QStringLiteral("a-1"));
        QCOMPARE(seen, (QList<uint>{22, 'a', '-', '1'}));
    }

    // A paste only inserts: what the hook returns as a printable character goes in, replaced or
    // not; a character it turns into Backspace or Enter neither deletes nor presses Enter.
    void editPasteOnlyInserts() {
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
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QApplication::clipboard()->setText(QStringLiteral("3xa4y"));
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(edit.text(), QStringLiteral("123b4"));
        QCOMPARE(entered, 0);
        QCOMPARE(changes, 1);  // the pasted text went in at once
    }

    // What the field cannot hold is cut as a line edit cuts any insertion at its maximum
    // length: the field keeps the hook's characters up to the room left beside its text (the
    // selection, which the paste replaces, counts as room).
    void editPasteIsCutAtTheMaximumLength_data() {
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
    void editPasteIsCutAtTheMaximumLength() {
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
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(&edit, Qt::Key_Insert, Qt::ShiftModifier);
        plain.insert(digitsOnly);
        QCOMPARE(edit.text().size(), expected.size());
        QVERIFY(edit.text() == expected);
        QVERIFY(plain.text() == expected);
    }

    // Contrast as the accessibility guidelines measure it, and the disabled text colour that
    // keeps a field readable: the palette's own where it reads, otherwise one about 5:1.
    void readableDisabledText_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<QColor>("strong");
        QTest::addColumn<bool>("keepsPreferred");
        QTest::newRow("light, greyed out")
            << QColor(0xEFEFEF) << QColor(0xC5C5C5) << QColor(Qt::black) << false;
        QTest::newRow("light, readable grey")
            << QColor(0xEFEFEF) << QColor(0x606060) << QColor(Qt::black) << true;
        QTest::newRow("dark, greyed out")
            << QColor(50, 50, 50) << QColor(90, 90, 90) << QColor(240, 240, 240) << false;
        QTest::newRow("white on white, black text")
            << QColor(Qt::white) << QColor(Qt::white) << QColor(Qt::black) << false;
    }

    void readableDisabledText() {
        QFETCH(QColor, background);
        QFETCH(QColor, preferred);
        QFETCH(QColor, strong);
        QFETCH(bool, keepsPreferred);
        const QColor chosen = vcl::ReadableTextColor(background, preferred, strong);
        QCOMPARE(chosen == preferred, keepsPreferred);
        const double contrast = vcl::ContrastRatio(chosen, background);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        // Still greyed: no further from the background than needed.
        if (!keepsPreferred) QVERIFY2(contrast < 5.5, qPrintable(QString::number(contrast)));
    }

    void contrastRatio() {
        QCOMPARE(qRound(vcl::ContrastRatio(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(vcl::ContrastRatio(QColor(0xC5C5C5), QColor(0xEFEFEF)) * 100), 150);
        QCOMPARE(vcl::ContrastRatio(QColor(0x777777), QColor(0xFFFFFF)),
                 vcl::ContrastRatio(QColor(0xFFFFFF), QColor(0x777777)));
    }

    void textsCrossAsUtf8() {
        vcl::TEdit edit(nullptr);
        edit.SetText("Маршрут 1->2");
        QCOMPARE(edit.text(), QStringLiteral("Маршрут 1->2"));
        QCOMPARE(edit.Text(), std::string("Маршрут 1->2"));
    }

    void title_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/Project1"
                               << "Project1";
        QTest::newRow("upper case rest") << "/opt/ROUTE/PROJECT1"
                                         << "Project1";
        QTest::newRow("first letter as stored") << "/tmp/pROJECT1"
                                                << "project1";
        QTest::newRow("up to first stop") << "/x/My.Program.exe"
                                          << "My";
        QTest::newRow("cyrillic") << "/x/ПРОГРАММА.exe"
                                  << "Программа";
        QTest::newRow("leading stop") << "/x/.hidden"
                                      << "";
    }

    void title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(vcl::TApplication::TitleFromPath(path), title);
    }

    // A failure in a handler becomes the error box; the button keeps working afterwards.
    void failureInHandlerShowsErrorBox_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Access denied"
                                << "Access denied.";
        QTest::newRow("exclamation") << "Готово!"
                                     << "Готово!";
        QTest::newRow("quote") << "'' is not a valid integer value"
                               << "'' is not a valid integer value.";
    }

    void failureInHandlerShowsErrorBox() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        vcl::TApplication application;
        application.Initialize();
        vcl::TForm* form = nullptr;
        application.CreateForm(form);
        auto* button = new vcl::TButton(form);
        int clicks = 0;
        button->OnClick = [&](vcl::TObject*) {
            ++clicks;
            throw std::runtime_error(message.toStdString());
        };
        form->SetClientSize(200, 100);
        button->SetBounds(10, 10, 80, 25);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));

        for (const Dismiss how : {Dismiss::EnterKey, Dismiss::ClickOk}) {
            ModalBoxWatcher watcher(how);
            const auto box = watcher.Run([&] { QTest::mouseClick(button, Qt::LeftButton); });
            QVERIFY(box.has_value());
            QVERIFY(!watcher.DismissedByForce());
            QCOMPARE(box->caption, QString::fromStdString(application.Title()));
            QCOMPARE(box->icon, QMessageBox::Critical);
            QCOMPARE(box->text, shown);
        }
        QCOMPARE(clicks, 2);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void warningBoxIsOwnedAndCaptioned() {
        vcl::TForm owner;
        owner.show();
        ModalBoxWatcher watcher(Dismiss::EscapeKey);
        int result = 0;
        const auto box = watcher.Run([&] {
            result = vcl::MessageBoxA(&owner, "Заполните таблицу", "Внимание",
                                      vcl::MB_OK | vcl::MB_ICONWARNING);
        });
        QVERIFY(box.has_value());
        QVERIFY(!watcher.DismissedByForce());
        QCOMPARE(result, vcl::IDOK);
        QCOMPARE(box->caption, QStringLiteral("Внимание"));
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->text, QStringLiteral("Заполните таблицу"));
        QCOMPARE(box->owner, static_cast<QWidget*>(&owner));
    }

    void showMessageIsPlainAndTitled() {
        vcl::TApplication application;
        application.Initialize();
        ModalBoxWatcher watcher(Dismiss::ClickOk);
        const auto box = watcher.Run([] { vcl::ShowMessage("Готово!"); });
        QVERIFY(box.has_value());
        QCOMPARE(box->caption, QString::fromStdString(application.Title()));
        QVERIFY(!box->caption.isEmpty());
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        QCOMPARE(box->text, QStringLiteral("Готово!"));
        QCOMPARE(box->owner, nullptr);
        QVERIFY(box->centredOnScreen);
    }

    // The main loop ends when the main form closes, by Close() or by its close box, and not when
    // another form closes.
    void mainLoopEndsWithMainForm_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Close()") << false;
        QTest::newRow("close box") << true;
    }

    void mainLoopEndsWithMainForm() {
        QFETCH(bool, closeBox);
        vcl::TApplication application;
        application.Initialize();
        vcl::TForm* main = nullptr;
        vcl::TForm* other = nullptr;
        application.CreateForm(main);
        application.CreateForm(other);
        QCOMPARE(application.MainForm(), main);
        other->show();
        bool otherClosedFirst = false;
        QTimer::singleShot(50, other, [&] {
            other->Close();
            otherClosedFirst = main->isVisible();
        });
        QTimer::singleShot(100, main, [&] {
            if (closeBox) {
                QCloseEvent request;
                QCoreApplication::sendEvent(main->windowHandle(), &request);
            } else {
                main->Close();
            }
        });
        // A watchdog so that a loop that never ends fails instead of hanging.
        bool watchdogFired = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, main, [&] {
            watchdogFired = true;
            main->hide();
            QCoreApplication::exit(1);
        });
        watchdog.start(5000);
        application.Run();
        QVERIFY(!watchdogFired);
        QVERIFY(otherClosedFirst);
        QVERIFY(!main->isVisible());
    }

    void busyCursorWhileAlive() {
        QVERIFY(QApplication::overrideCursor() == nullptr);
        {
            const vcl::BusyCursor busy;
            QVERIFY(QApplication::overrideCursor() != nullptr);
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void formHasFixedDialogBorder() {
        vcl::TForm form;
        form.SetClientSize(300, 120);
        form.SetPosition(20, 30);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.ClientWidth(), 300);
        QCOMPARE(form.ClientHeight(), 120);
        QCOMPARE(form.minimumSize(), QSize(300, 120));
        QCOMPARE(form.maximumSize(), QSize(300, 120));
        const auto flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        form.resize(500, 400);
        QCOMPARE(form.size(), QSize(300, 120));
    }
    // An icon's raw pixels come back as the image they were made from, transparency included.
    void iconPixelsRoundTrip() {
        QImage icon(5, 3, QImage::Format_ARGB32);
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x)
                icon.setPixel(x, y, qRgba(x * 50, y * 90, 7, x * 60));
        }
        const QByteArray bytes = vcl::IconPixels(icon);
        QCOMPARE(bytes.size(), 8 + 5 * 3 * 4);
        QCOMPARE(vcl::ImageFromIconPixels(bytes), icon);
        QVERIFY(vcl::IconPixels(QImage()).isEmpty());
        QVERIFY(vcl::IconPixels(QImage(vcl::kMaxIconSide + 1, 1, QImage::Format_ARGB32)).isEmpty());
    }

    // Bytes that are not such pixels give no image, whatever sizes they declare.
    void iconPixelsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const auto header = [](std::uint32_t width, std::uint32_t height) {
            const std::uint32_t size[2] = {width, height};
            return QByteArray(reinterpret_cast<const char*>(size), sizeof size);
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header cut short") << header(1, 1).left(7);
        QTest::newRow("no width") << header(0, 1) + QByteArray(4, 'x');
        QTest::newRow("no height") << header(1, 0) + QByteArray(4, 'x');
        QTest::newRow("pixels missing") << header(2, 2) + QByteArray(15, 'x');
        QTest::newRow("pixels to spare") << header(2, 2) + QByteArray(17, 'x');
        QTest::newRow("too wide") << header(vcl::kMaxIconSide + 1, 1) +
                                         QByteArray((vcl::kMaxIconSide + 1) * 4, 'x');
        QTest::newRow("sizes whose product wraps") << header(0x40000000U, 4) + QByteArray(16, 'x');
    }

    void iconPixelsRefused() {
        QFETCH(QByteArray, bytes);
        QVERIFY(vcl::ImageFromIconPixels(bytes).isNull());
    }
};

ROUTEFINDER_QTEST_MAIN(WindowingLayerTest)
#include "windowing_layer_test.moc"
