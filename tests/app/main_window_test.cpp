// The main window through real key presses and clicks: its initial state, the set-up, typing
// lengths, the rejected keys, the error and warning boxes, closing.
#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>

#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "platform/vcl/text_contrast.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/typed_input.h"
#include "support/watchdog.h"
#include "support/window_start.h"

using testing_support::Commit;
using testing_support::Compose;
using testing_support::Dismiss;
using testing_support::Key;
using testing_support::KeyAt;
using testing_support::Keys;
using testing_support::ModalBoxWatcher;
using testing_support::TypeIntoFocus;
using testing_support::Typing;

namespace {

// Sends one wheel event straight to the view, aimed at its centre. The handler has run by the time
// sendEvent returns, so callers can check the scroll position at once without waiting.
void Wheel(QWidget* view, int delta) {
    const QPointF at(view->width() / 2.0, view->height() / 2.0);
    // The pixel delta is left null and only the vertical angle delta is set, so the view has to
    // scroll by the angle, as with a plain mouse wheel.
    QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &wheel);
}

// Angle deltas are in eighths of a degree: 120 is 15 degrees, one notch of a usual wheel. A
// negative value turns the wheel towards the user, which moves the view down.
void WheelDown(QWidget* view) { Wheel(view, -120); }
void WheelUp(QWidget* view) { Wheel(view, 120); }

// A dark palette as a desktop's dark scheme gives it, disabled text greyed out to 1.6:1.
QPalette DarkPalette() {
    // The constructor takes the button and window colours and derives the rest. A setColor without
    // a group writes to the disabled group as well, so the two Disabled lines must stay last, or
    // the general Base and Text would overwrite them.
    QPalette dark(QColor(60, 60, 60), QColor(50, 50, 50));
    dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
    dark.setColor(QPalette::Base, QColor(36, 36, 36));
    dark.setColor(QPalette::Text, QColor(240, 240, 240));
    dark.setColor(QPalette::ButtonText, QColor(240, 240, 240));
    dark.setColor(QPalette::Disabled, QPalette::Base, QColor(50, 50, 50));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(90, 90, 90));
    return dark;
}

}  // namespace

// QtTest runs the private slots as tests, and a slot with a matching _data slot once for each row.
// init and cleanup surround each of these runs, so every row starts from a new form with the count
// "2" and an empty 4 x 4 table, and no test may count on what an earlier one left.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // The application has to exist before the form is created, and the window has to be shown
    // before a test sends keys, since most tests look up the focus widget first.
    void init() {
        application_ = testing_support::StartApplication();
        application_->CreateForm(Form1);
        QVERIFY(testing_support::ShowWindow(Form1));
    }

    // QtTest calls this after a failed test too, so a check that returns early in the middle of a
    // test does not carry its form over into the next one.
    void cleanup() { application_.reset(); }

    void WindowLayout() {
        QCOMPARE(Form1->windowTitle(),
                 QStringLiteral("Задача нахождения кротчайшего пути в транспортной сети!"));
        QCOMPARE(Form1->pos(), QPoint(267, 246));
        QCOMPARE(Form1->size(), QSize(873, 450));
        // Equal smallest and largest sizes are what keep the user from resizing the window.
        QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
        QCOMPARE(Form1->palette().color(QPalette::Window), QColor(128, 128, 128));
        QVERIFY(!Form1->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!Form1->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(Form1->font().pixelSize(), 11);
        QVERIFY(!Form1->windowIcon().isNull());
    }

    // The program's icon comes from the "MAINICON" resource and is the window's icon.
    void WindowShowsTheProgramIcon() {
        // QImage comparison also takes the format into account, so both sides are converted to
        // ARGB32 and differ only if their pixels do.
        const QImage expected =
            QImage(QStringLiteral(":/MAINICON")).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        QCOMPARE(expected.size(), QSize(64, 64));
        int opaque = 0;
        // Each comparison adds 0 or 1, so this counts the pixels that are not fully transparent.
        // More than 64 * 64 / 4 = 1024 of the 4096 are required, since a blank resource would
        // otherwise match an equally blank icon.
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) opaque += qAlpha(expected.pixel(x, y)) > 0;
        }
        QVERIFY(opaque > 64 * 64 / 4);
        for (const QIcon& icon : {Form1->windowIcon(), QApplication::windowIcon()}) {
            const QPixmap pixmap = icon.pixmap(QSize(64, 64));
            QVERIFY(!pixmap.isNull());
            // QIcon may return a pixmap smaller than the size asked for, so the size is checked
            // before the pixels are.
            QCOMPARE(pixmap.size(), QSize(64, 64));
            QCOMPARE(pixmap.toImage().convertToFormat(QImage::Format_ARGB32), expected);
        }
    }

    // One row for each control, found later by its object name. The bounds are relative to the
    // control's parent, as geometry() gives them.
    void Controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shown");
        auto row = [](const char* name, QRect bounds, const QString& text, bool bold, bool enabled,
                      bool shown) {
            // The values must be streamed in the order the columns were added and with the same
            // types, because QtTest matches them by position.
            QTest::newRow(name) << QString::fromLatin1(name) << bounds << text << bold << enabled
                                << shown;
        };
        row("Label1", {256, 16, 120, 16}, QStringLiteral("Количество баз"), true, true, true);
        row("Edit1", {376, 16, 121, 21}, QStringLiteral("2"), false, true, true);
        // The escapes spell the caption in Cyrillic letters. Latin "OK" looks the same on screen
        // but would fail the comparison.
        row("Button1", {496, 16, 33, 25}, QStringLiteral("\u041E\u041A"), false, true, true);
        row("StringGrid1", {16, 56, 841, 289}, QString(), false, true, true);
        row("Label2", {280, 368, 166, 16}, QStringLiteral("Наименьший маршрут "), true, true, true);
        row("Button2", {32, 384, 153, 33}, QStringLiteral("Найти маршрут"), true, false, true);
        row("Edit2", {272, 392, 185, 21}, QString(), false, false, true);
        row("Button3", {752, 384, 97, 33}, QStringLiteral("Закрыть"), true, true, true);
        row("Button4", {520, 384, 153, 33}, QStringLiteral("Записать в файл"), true, true, true);
        // This button is enabled but hidden, the one row where the two flags differ in that way;
        // Button2 and Edit2 are the opposite, shown but disabled.
        row("Button5", {520, 352, 153, 33}, QStringLiteral("Загрузка из файла"), true, true, false);
    }

    // Looks the control up by name and checks its place, font, state, text and accessible name.
    // The casts pick the checks that fit its kind; the table matches none of them, so its row
    // leaves the text empty.
    void Controls() {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(bool, enabled);
        QFETCH(bool, shown);
        auto* control = Form1->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // Labels size themselves to their text: never smaller than laid out, never cut.
            QCOMPARE(label->pos(), bounds.topLeft());
            QVERIFY(label->width() >= bounds.width());
            QVERIFY(label->height() >= bounds.height());
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
            // The upper limit allows for fonts of different width while still catching a label
            // that has grown far too wide: Label1, laid out 120 wide, may take 120 to 136 pixels.
            QVERIFY(label->width() <= bounds.width() + 16);
        } else {
            QCOMPARE(control->geometry(), bounds);
        }
        QCOMPARE(control->font().bold(), bold);
        // Size follows weight on this form: bold controls use 13 pixels, the others 11.
        QCOMPARE(control->font().pixelSize(), bold ? 13 : 11);
        QCOMPARE(control->isEnabled(), enabled);
        QCOMPARE(control->isVisible(), shown);
        if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), text);
        if (auto* edit = qobject_cast<QLineEdit*>(control)) QCOMPARE(edit->text(), text);
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QCOMPARE(button->text(), text);
        }
        // Assistive technology names every control after its caption or its label.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible != nullptr);
        QVERIFY(!accessible->text(QAccessible::Name).isEmpty());
        // A line edit's text is its value, not its caption, so its name is compared in
        // FieldsAreNamedAfterTheirLabels instead. The table has no text to compare and only needs
        // some name.
        if (!text.isEmpty() && !qobject_cast<QLineEdit*>(control)) {
            QCOMPARE(accessible->text(QAccessible::Name), text);
        }
    }

    // The captions and the count are laid out without shaping, so that the window shows before
    // any shaping tables are read: they must look exactly as shaped, the count with any digits.
    void UnshapedTextLooksAsShaped_data() {
        QTest::addColumn<QString>("count");
        QTest::newRow("as started") << QString();
        QTest::newRow("every digit") << QStringLiteral("0123456789");
        QTest::newRow("repeated digits") << QStringLiteral("1171747");
    }

    // Draws each control that skips shaping, gives the same control a font with the default
    // strategy, draws it again and compares the two images pixel by pixel.
    void UnshapedTextLooksAsShaped() {
        QFETCH(QString, count);
        if (!count.isEmpty()) Form1->Edit1->SetText(count.toStdString());
        int unshaped = 0;
        for (auto* control : Form1->findChildren<QWidget*>()) {
            // The style strategy is a set of flags, so the one that matters is tested with a mask,
            // not by equality.
            if (!(control->font().styleStrategy() & QFont::PreferNoShaping)) continue;
            ++unshaped;
            // This image must be taken before setFont below, which changes the very control being
            // compared.
            const QImage asShown = control->grab().toImage();
            QFont shaped = control->font();
            shaped.setStyleStrategy(QFont::PreferDefault);
            control->setFont(shaped);
            QVERIFY2(control->grab().toImage() == asShown, qPrintable(control->objectName()));
        }
        // The labels, the buttons and the count field.
        QCOMPARE(unshaped, 8);
    }

    void FieldsAreNamedAfterTheirLabels() {
        QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Edit1)->text(QAccessible::Name),
                 QStringLiteral("Количество баз"));
        // The name comes without the trailing space that Label2's caption carries, so the label's
        // text is not used exactly as it stands.
        QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Edit2)->text(QAccessible::Name),
                 QStringLiteral("Наименьший маршрут"));
    }

    // Fixes the starting size of 4 x 4. The tests of refused counts rely on it: a column count
    // still at 4 shows that the set-up did not run.
    void InitialTable() {
        QCOMPARE(Form1->StringGrid1->ColCount(), 4);
        QCOMPARE(Form1->StringGrid1->RowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) QVERIFY(Form1->StringGrid1->Cells(col, row).empty());
        }
    }

    // Tab walks the enabled, shown controls in tab order and comes back round.
    void TabOrder() {
        // The walk starts from the table, so the table comes last in the list below and closes the
        // circle.
        QCOMPARE(QApplication::focusWidget(), Form1->StringGrid1);
        // Button2 and Edit2 are missing because they start disabled, and Button5 because it is
        // hidden.
        const QList<QWidget*> expected = {Form1->Edit1, Form1->Button1, Form1->Button3,
                                          Form1->Button4, Form1->StringGrid1};
        for (QWidget* next : expected) {
            // The focus widget is asked for again at each step, since the previous Tab has moved
            // it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Enabling the two controls puts them into the circle: Button2 between Button1 and
        // Button3, Edit2 between Button3 and Button4. The second walk goes on from the table,
        // where the first one ended.
        Form1->Button2->SetEnabled(true);
        Form1->Edit2->SetEnabled(true);
        const QList<QWidget*> all = {Form1->Edit1,   Form1->Button1, Form1->Button2,
                                     Form1->Button3, Form1->Edit2,   Form1->Button4};
        for (QWidget* next : all) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void SetUpThroughTheWindow() {
        TypeCount("2");
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        // Cells takes the column first, then the row. For 2 bases the table is 3 x 3: (1, 2) lies
        // below the diagonal and becomes "0", while (2, 1) lies to its right and is left empty.
        auto* grid = Form1->StringGrid1;
        QCOMPARE(grid->ColCount(), 3);
        QCOMPARE(grid->RowCount(), 3);
        QCOMPARE(grid->Cells(1, 0), "1");
        QCOMPARE(grid->Cells(0, 2), "2");
        QCOMPARE(grid->Cells(1, 2), "0");
        QCOMPARE(grid->Cells(2, 1), "");
        QVERIFY(Form1->Button2->Enabled());
        QVERIFY(!Form1->Button5->isVisible());
    }

    // "5", Enter, "7", Enter, "9", Enter fills a row of a four-column table.
    void TypingAlongARow() {
        TypeCount("3");
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        auto* grid = Form1->StringGrid1;
        grid->setFocus();
        QCOMPARE(grid->Col(), 1);
        QCOMPARE(grid->Row(), 1);
        // Enter ends the edit and moves one column to the right: "5" goes to (1, 1), "7" to (2, 1)
        // and "9" to (3, 1). The third Enter has no column left to move to, so the current cell
        // stays at (3, 1) and does not wrap to the next row.
        for (const char* digit : {"5", "7", "9"}) {
            QTest::keyClicks(QApplication::focusWidget(), digit);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(grid->Cells(1, 1), "5");
        QCOMPARE(grid->Cells(2, 1), "7");
        QCOMPARE(grid->Cells(3, 1), "9");
        QCOMPARE(grid->Col(), 3);
        QCOMPARE(grid->Row(), 1);
        QVERIFY(!grid->EditorMode());
    }

    // A cell still being edited when "ОК" is pressed ends up as the set-up leaves it.
    void SetUpOverAnOpenEditor() {
        auto* grid = Form1->StringGrid1;
        grid->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "5");
        QVERIFY(grid->EditorMode());
        // The count field still holds its initial "2", so the set-up writes "0" on the diagonal,
        // over the cell that is being edited.
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QCOMPARE(grid->Cells(1, 1), "0");
        grid->setFocus();
        // Leaving the cell is the moment when a forgotten editor would put its old "5" back, so
        // the cell is read again after the move.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(grid->Cells(1, 1), "0");
        QCOMPARE(grid->Col(), 2);
    }

    // Each row gives the key, the character it brings and its modifiers. Ctrl+V brings the control
    // character 0x16, not the letter.
    void RejectedKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("minus") << int(Qt::Key_Minus) << "-" << int(Qt::NoModifier);
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << int(Qt::NoModifier);
        QTest::newRow("space") << int(Qt::Key_Space) << " " << int(Qt::NoModifier);
        QTest::newRow("comma") << int(Qt::Key_Comma) << "," << int(Qt::NoModifier);
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << "\x16" << int(Qt::ControlModifier);
    }

    void RejectedKeys() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        // With text on the clipboard, a Ctrl+V that really pasted would change the field or the
        // cell; with an empty clipboard the check would prove nothing.
        QApplication::clipboard()->setText(QStringLiteral("-12"));
        const auto mods = Qt::KeyboardModifiers(modifiers);

        // The count field.
        Form1->Edit1->setFocus();
        // End puts the cursor behind the "2" and drops any selection, so a key that got through
        // would add to the text instead of replacing it.
        QTest::keyClick(Form1->Edit1, Qt::Key_End);
        SendKey(Form1->Edit1, key, text, mods);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("2"));

        // A cell: unchanged, with its editor open when none was.
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        auto* grid = Form1->StringGrid1;
        grid->setFocus();
        QVERIFY(!grid->EditorMode());
        SendKey(QApplication::focusWidget(), key, text, mods);
        QCOMPARE(grid->Cells(1, 1), "0");
        // A plain key has to open the editor even though its character is then dropped. For Ctrl+V
        // either state is accepted, and F2 below opens the editor if it is still closed.
        if (mods == Qt::NoModifier) QVERIFY(grid->EditorMode());
        // And with the editor already open.
        if (!grid->EditorMode()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QVERIFY(grid->EditorMode());
        SendKey(QApplication::focusWidget(), key, text, mods);
        // Enter closes the editor first, so the comparison reads what the cell keeps once the edit
        // is over.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(grid->Cells(1, 1), "0");
    }

    // Only what the key hooks let through changes the count field or a cell, however the
    // characters arrive: each field starts from "2" with the cursor after it.
    void TypedCharactersMeetTheHooks_data() {
        // Each row is played twice, once into a cell's editor and once into the count field, and
        // must give the same text in both.
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<QString>("expected");
        const auto alt = Qt::KeyboardModifiers(Qt::AltModifier);
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("digits") << Keys({Key(Qt::Key_3, "3"), Key(Qt::Key_4, "4")}) << "234";
        QTest::newRow("alt chords")
            << Keys({Key(Qt::Key_A, "a", alt), Key(Qt::Key_Minus, "-", alt),
                     Key(Qt::Key_Space, " ", alt), Key(Qt::Key_X, "x", alt)})
            << "2";
        // The same digit without Alt would be accepted, so this row shows that the modifier alone
        // is enough to drop it.
        QTest::newRow("alt+digit") << Keys({Key(Qt::Key_5, "5", alt)}) << "2";
        QTest::newRow("dead acute then e")
            << Keys({Key(Qt::Key_Dead_Acute, ""), Key(Qt::Key_E, "é")}) << "2";
        QTest::newRow("dead acute then e, composed by the input method")
            << Keys({Key(Qt::Key_Dead_Acute, ""), Compose("´"), Commit("é")}) << "2";
        // Committed text is filtered character by character, not accepted or refused as a whole:
        // "3a4" leaves 3 and 4, "-5 " leaves 5, and after the initial "2" that makes "2345".
        QTest::newRow("input method text, one character at a time")
            << Keys({Commit("3a4"), Commit("-5 ")}) << "2345";
        // Text being composed is only a preview. If it were stored, "7" and "78" would add to the
        // committed "78"; the result has to be "278".
        QTest::newRow("input method composing digits")
            << Keys({Compose("7"), Compose("78"), Commit("78")}) << "278";
        // This character takes two UTF-16 units. Neither half may get through, while the 5 and 6
        // around it must.
        QTest::newRow("beyond the basic plane")
            << Keys({Key(Qt::Key_unknown, "𝟙"), Commit("5𝟙6𝟙")}) << "256";
        // "2" and "3" make "23", and two Ctrl+H erase both characters. The count field is left
        // empty, yet no conversion may be attempted.
        QTest::newRow("ctrl+h is backspace")
            << Keys({Key(Qt::Key_3, "3"), Key(Qt::Key_H, "\x08", ctrl),
                     Key(Qt::Key_H, "\x08", ctrl)})
            << "";
        // The key reports the Cyrillic letter U+0420 and not H, yet it must erase just as Ctrl+H
        // does: "23" becomes "2".
        QTest::newRow("ctrl+h by position, russian layout")
            << Keys({Key(Qt::Key_3, "3"), KeyAt(43, 0x420, "р", ctrl)}) << "2";
        // The character here is 0x7F, not the 0x08 of Backspace, so nothing is erased and the "3"
        // stays.
        QTest::newRow("ctrl+backspace is dropped")
            << Keys({Key(Qt::Key_3, "3"), Key(Qt::Key_Backspace, "\x7f", ctrl)}) << "23";
        // A line feed is neither typed nor taken as Enter: the cell must stay current with its
        // editor open, and the count must not be confirmed.
        QTest::newRow("ctrl+enter is dropped") << Keys({Key(Qt::Key_Return, "\n", ctrl)}) << "2";
        QTest::newRow("ctrl+keypad enter is dropped")
            << Keys({Key(Qt::Key_Enter, "\n", ctrl | Qt::KeypadModifier)}) << "2";
    }

    void TypedCharactersMeetTheHooks() {
        QFETCH(Typing, typing);
        QFETCH(QString, expected);
        auto* grid = Form1->StringGrid1;

        // A cell with its editor open, the cursor after the text.
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        // Cell (2, 1) lies right of the diagonal, so the set-up leaves it empty. Filling it with
        // "2" gives it the same starting text as the count field, and one expected value serves
        // both.
        grid->SetCells(2, 1, "2");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 1).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QVERIFY(grid->EditorMode());
        QCOMPARE(QApplication::focusWidget(), grid->InplaceEditor());
        TypeIntoFocus(typing);
        // The cell is compared while the editor is still open, because the grid takes over each
        // change as it is typed; the editor's own text must agree with it.
        QCOMPARE(QString::fromStdString(std::string(grid->Cells(2, 1))), expected);
        QCOMPARE(grid->InplaceEditor()->text(), expected);
        QVERIFY(grid->EditorMode());
        QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(2, 1));

        // The count field; "ОК" must not run (it would write "0" over the marker).
        grid->SetCells(1, 1, "marker");
        Form1->Edit1->setFocus();
        QTest::keyClick(Form1->Edit1, Qt::Key_End);
        // The watcher is there for the case that fails: if a key did confirm a bad count, such as
        // the one Ctrl+H empties, a modal box would open and hold up the test.
        ModalBoxWatcher watcher(Dismiss::EnterKey);
        const auto box = watcher.Run([&] { TypeIntoFocus(typing); });
        QVERIFY(!box.has_value());
        QCOMPARE(Form1->Edit1->text(), expected);
        QCOMPARE(grid->Cells(1, 1), "marker");
    }

    // With no editor open, Backspace and printable characters open it on the current cell,
    // which then meets the hook; other characters reach the hook alone.
    void TypingIntoTheTableWithNoEditor_data() {
        // The current cell holds "0" after the set-up. An expected "0" therefore means that
        // nothing was typed, and the editing column tells whether the editor opened all the same.
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("editing");
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        // The first accepted character replaces the cell's text instead of adding to it: the
        // result is "7", not "07".
        QTest::newRow("digit") << Keys({Key(Qt::Key_7, "7")}) << "7" << true;
        // Only the first character replaces: "7" takes the place of "0", and "8" then goes into
        // the editor that is already open, giving "78".
        QTest::newRow("input method digits") << Keys({Commit("78")}) << "78" << true;
        QTest::newRow("input method letter") << Keys({Commit("a")}) << "0" << true;
        QTest::newRow("input method composing") << Keys({Compose("9"), Commit("9")}) << "9" << true;
        QTest::newRow("input method composing a letter")
            << Keys({Compose("a"), Commit("a")}) << "0" << true;
        QTest::newRow("beyond the basic plane") << Keys({Key(Qt::Key_unknown, "𝟙")}) << "0" << true;
        QTest::newRow("alt+digit") << Keys({Key(Qt::Key_7, "7", Qt::AltModifier)}) << "0" << false;
        // Backspace opens the editor and erases as well, so the "0" is gone and the cell is empty.
        QTest::newRow("ctrl+h") << Keys({Key(Qt::Key_H, "\x08", ctrl)}) << "" << true;
        QTest::newRow("ctrl+h by position, russian layout")
            << Keys({KeyAt(43, 0x420, "р", ctrl)}) << "" << true;
        QTest::newRow("ctrl+backspace")
            << Keys({Key(Qt::Key_Backspace, "\x7f", ctrl)}) << "0" << false;
    }

    void TypingIntoTheTableWithNoEditor() {
        QFETCH(Typing, typing);
        QFETCH(QString, expected);
        QFETCH(bool, editing);
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        auto* grid = Form1->StringGrid1;
        grid->setFocus();
        QVERIFY(!grid->EditorMode());
        TypeIntoFocus(typing);
        QCOMPARE(QString::fromStdString(std::string(grid->Cells(1, 1))), expected);
        QCOMPARE(grid->EditorMode(), editing);
        QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
    }

    // The editor stays open while the view scrolls, by the wheel or the scroll bar, and the grid
    // keeps the focus for it; typing goes on into the cell and brings it back into view. A key
    // that moves the current cell still ends the edit.
    void TypingIntoACellScrolledAway_data() {
        QTest::addColumn<QString>("scroll");
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<QString>("expected");
        // The cell holds "12" when the typing starts, so a digit that is accepted gives "123". A
        // "3" alone would mean that the edit had been started anew.
        const Typing three = Keys({Key(Qt::Key_3, "3")});
        QTest::newRow("wheel, digit") << "wheel" << three << "123";
        QTest::newRow("wheel, backspace") << "wheel" << Keys({Key(Qt::Key_Backspace, "\b")}) << "1";
        QTest::newRow("wheel, letter dropped") << "wheel" << Keys({Key(Qt::Key_A, "a")}) << "12";
        QTest::newRow("wheel, input method text") << "wheel" << Keys({Commit("3a4")}) << "1234";
        QTest::newRow("scroll bar down, digit") << "scroll bar down" << three << "123";
        QTest::newRow("scroll bar right, digit") << "scroll bar right" << three << "123";
    }

    void TypingIntoACellScrolledAway() {
        QFETCH(QString, scroll);
        QFETCH(Typing, typing);
        QFETCH(QString, expected);
        // 30 bases give 31 columns and rows, more than the 841 x 289 table can show, so the view
        // can scroll in both directions.
        TypeCount("30");
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        auto* grid = Form1->StringGrid1;
        // Cell (3, 1) is right of the diagonal and thus empty after the set-up, and it is in view
        // before any scrolling, so it can be clicked.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 1).center());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
        QCOMPARE(grid->Cells(3, 1), "12");

        if (scroll == QLatin1String("wheel")) {
            for (int i = 0; i < 3; ++i) WheelDown(grid->viewport());
        } else {
            // A click on the bar's track beyond its handle scrolls a page.
            const bool down = scroll == QLatin1String("scroll bar down");
            QScrollBar* bar = down ? grid->verticalScrollBar() : grid->horizontalScrollBar();
            // The view is not scrolled yet, so the handle sits at the start of the bar and a point
            // three quarters along lies on the free track.
            const QPoint track = down ? QPoint(bar->width() / 2, bar->height() * 3 / 4)
                                      : QPoint(bar->width() * 3 / 4, bar->height() / 2);
            QTest::mouseClick(bar, Qt::LeftButton, {}, track);
        }
        // An empty rectangle means that the cell is out of view. This confirms that the scrolling
        // went far enough for the rest of the test to mean anything.
        QVERIFY(grid->CellRect(3, 1).isEmpty());
        QVERIFY(grid->EditorMode());
        QVERIFY(!grid->InplaceEditor()->isVisible());
        // A hidden editor cannot hold the focus, so the grid has it and must pass what is typed on
        // to the editor.
        QCOMPARE(QApplication::focusWidget(), grid);

        TypeIntoFocus(typing);

        // Typing has to bring the whole cell back, not just a part of it, and the editor must
        // again cover it exactly.
        QVERIFY(grid->viewport()->rect().contains(grid->CellRect(3, 1)));
        QVERIFY(grid->EditorMode());
        QVERIFY(grid->InplaceEditor()->isVisible());
        QCOMPARE(QApplication::focusWidget(), grid->InplaceEditor());
        QCOMPARE(grid->InplaceEditor()->geometry(), grid->CellRect(3, 1));
        QCOMPARE(QString::fromStdString(std::string(grid->Cells(3, 1))), expected);
        QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(3, 1));

        // Down moves the current cell from (3, 1) to (3, 2), which closes the editor; the text
        // typed so far must remain in the cell it was typed into.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(!grid->EditorMode());
        QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(3, 2));
        QCOMPARE(QString::fromStdString(std::string(grid->Cells(3, 1))), expected);
    }

    // Scrolled away and back by the wheel, the editor is where the cell is, still open.
    void EditorComesBackWithItsCell() {
        TypeCount("30");
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        auto* grid = Form1->StringGrid1;
        // The diagonal cell (2, 2) holds "0", which the typed "4" replaces.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 2).center());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
        for (int i = 0; i < 3; ++i) WheelDown(grid->viewport());
        QVERIFY(!grid->InplaceEditor()->isVisible());

        for (int i = 0; i < 3; ++i) WheelUp(grid->viewport());

        // Row 0 is the fixed header, so a top row of 1 means that the view is back where it
        // started.
        QCOMPARE(grid->TopRow(), 1);
        QVERIFY(grid->EditorMode());
        QVERIFY(grid->InplaceEditor()->isVisible());
        QCOMPARE(grid->InplaceEditor()->geometry(), grid->CellRect(2, 2));
        QCOMPARE(QApplication::focusWidget(), grid->InplaceEditor());
        // "45" proves that the same edit went on. An editor closed and opened again would have
        // replaced the "4" and left "5".
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QCOMPARE(grid->Cells(2, 2), "45");
    }

    // The route field is disabled as designed, and its text still reads at 4.5:1 or more
    // against the field, in the palette the program starts with and in a dark one: measured on
    // the field as it is drawn.
    void RouteFieldReadableWhileDisabled_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("the program's palette") << QApplication::palette();
        QTest::newRow("dark") << DarkPalette();
    }

    void RouteFieldReadableWhileDisabled() {
        QFETCH(QPalette, palette);
        const QPalette before = QApplication::palette();
        // The palette belongs to the whole process and would outlive this test's form. The guard
        // puts it back even when a check below returns early.
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        QApplication::setPalette(palette);
        auto* field = Form1->Edit2;
        QVERIFY(!field->isEnabled());
        field->SetText("1->2->3->4");

        // RGB32 carries no transparency, so its pixels read as fully opaque and can be compared
        // directly with the rgb() of a palette colour.
        QImage image(field->size(), QImage::Format_RGB32);
        // The fill stands out on purpose: a spot the field did not paint would show up as magenta
        // in the counts.
        image.fill(Qt::magenta);
        field->render(&image);
        // Inside the frame: the field's colour is the commonest, the text's the one furthest
        // from it.
        const QRect inside = image.rect().adjusted(3, 3, -3, -3);
        std::map<QRgb, int> counts;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
        }
        // Thin letters cover far less area than the background, so the colour with the most pixels
        // is taken as the field's.
        const QColor fieldColour(
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first);
        // 1.0 is the ratio of two equal colours, the lowest possible. Smoothed letter edges give
        // shades in between, so the highest ratio found is that of the full text colour.
        double best = 1.0;
        for (const auto& [rgb, count] : counts) {
            best = std::max(best, vcl::ContrastRatio(QColor(rgb), fieldColour));
        }
        QVERIFY2(
            best >= 4.5,
            qPrintable(QStringLiteral("%1 on %2: %3:1")
                           .arg(field->palette().color(QPalette::Disabled, QPalette::Text).name(),
                                fieldColour.name())
                           .arg(best)));
        // The text is drawn in the field's disabled text colour.
        QVERIFY(counts.contains(field->palette().color(QPalette::Disabled, QPalette::Text).rgb()));
    }

    // The platform's own texts are Russian, as the program's are, whatever the locale (this suite
    // runs under LANG=C): the edit fields' context menu and the message boxes' button.
    void PlatformTextsAreRussian() {
        auto* edit = Form1->Edit1;
        edit->setFocus();
        const QPoint at = edit->rect().center();
        // The request is sent directly to the field, and the menu may open only later, so the test
        // waits for the popup instead of reading it at once.
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->mapToGlobal(at));
        QCoreApplication::sendEvent(edit, &request);
        QVERIFY(QTest::qWaitFor(
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList items;
        for (const QAction* action : menu->actions()) {
            // A menu text may carry its shortcut after a tab and an ampersand before the access
            // key. Both are cut off so that only the words are compared.
            if (!action->isSeparator()) items << action->text().section(u'\t', 0, 0).remove(u'&');
        }
        // The menu must be gone before the test goes on, since an open popup would take the keys
        // and clicks meant for the window.
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        const QStringList russian{"Отменить действие", "Повторить действие", "Вырезать",
                                  "Копировать",        "Вставить",           "Удалить",
                                  "Выделить всё"};
        // Joined into one string, a mismatch prints both whole lists, which shows at once which
        // entry is wrong or missing.
        QCOMPARE(items.join(u'|'), russian.join(u'|'));

        // A count of 1 is below the limit and is the easiest way to bring up a message box, whose
        // button is the thing being checked.
        TypeCount("1");
        ModalBoxWatcher watcher(Dismiss::ClickOk);
        const auto box = watcher.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); });
        QVERIFY(box.has_value());
        QCOMPARE(box->text, QStringLiteral("Количество баз должно быть от 2 до 2000!"));
        // The button in Cyrillic letters, as "ОК" on the window.
        QCOMPARE(box->buttons, QStringList{QStringLiteral("\u041e\u041a")});
    }

    // Enter (the keypad's too) presses the button that has the focus, as Space does.
    void EnterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
        QTest::newRow("keypad enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("space") << int(Qt::Key_Space) << Qt::KeyboardModifiers();
    }

    void EnterPressesTheFocusedButton() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        // 5 bases make 6 columns, a size that neither the initial table nor the default count of 2
        // gives, so it can only come from the key press.
        TypeCount("5");
        QTest::keyClick(Form1->Edit1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form1->Button1);
        QTest::keyClick(Form1->Button1, static_cast<Qt::Key>(key), modifiers);
        QCOMPARE(Form1->StringGrid1->ColCount(), 6);
        QCOMPARE(Form1->StringGrid1->Cells(5, 0), "5");
        QVERIFY(Form1->Button2->Enabled());
    }

    // Enter in the count field, let through by its key hook, confirms the count as "ОК" does,
    // with the same warning and error boxes; the focus stays in the field.
    void EnterInCountFieldConfirms_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("box");
        // The expected column count is one more than the number of bases when the count is
        // accepted, and 4, the initial size, when it is refused.
        QTest::addColumn<int>("colCount");
        const auto none = Qt::KeyboardModifiers();
        QTest::newRow("5") << "5" << int(Qt::Key_Return) << none << QString() << 6;
        QTest::newRow("2, keypad enter")
            << "2" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << QString()
            << 3;
        QTest::newRow("1") << "1" << int(Qt::Key_Return) << none
                           << "Количество баз должно быть от 2 до 2000!" << 4;
        QTest::newRow("empty") << "" << int(Qt::Key_Return) << none
                               << "'' is not a valid integer value." << 4;
    }

    void EnterInCountFieldConfirms() {
        QFETCH(QString, count);
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, box);
        QFETCH(int, colCount);
        TypeCount(count);
        ModalBoxWatcher watcher(Dismiss::ClickOk);
        const auto shown = watcher.Run(
            [&] { QTest::keyClick(Form1->Edit1, static_cast<Qt::Key>(key), modifiers); });
        // A box must appear exactly when the row names one, so an unexpected box fails as surely
        // as a missing one.
        QCOMPARE(shown.has_value(), !box.isEmpty());
        if (shown) {
            QVERIFY(!watcher.DismissedByForce());
            QCOMPARE(shown->text, box);
        }
        QCOMPARE(Form1->StringGrid1->ColCount(), colCount);
        // Button2 starts disabled and is enabled here even for the rows whose count is refused, so
        // its state does not tell whether the table was set up.
        QVERIFY(Form1->Button2->Enabled());
        QCOMPARE(Form1->Edit1->text(), count);
        // The field keeps the window's focus (given back when the box has closed).
        QCOMPARE(Form1->focusWidget(), Form1->Edit1);
    }

    // Backspace empties the count; "ОК" then shows the conversion's error box.
    void EmptyCountShowsErrorBox() {
        Form1->Edit1->setFocus();
        QTest::keyClick(Form1->Edit1, Qt::Key_End);
        QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
        QCOMPARE(Form1->Edit1->text(), QString());
        // Cell (2, 2) is on the diagonal, where a set-up would write "0"; the marker survives only
        // if none ran.
        Form1->StringGrid1->SetCells(2, 2, "keep");
        ModalBoxWatcher watcher(Dismiss::EnterKey);
        const auto box = watcher.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); });
        QVERIFY(box.has_value());
        QVERIFY(!watcher.DismissedByForce());
        // A failed conversion is shown under the application's title, here the name of the test
        // program, unlike the range warning, which has a caption of its own.
        QCOMPARE(box->caption, QString::fromStdString(vcl::Application->Title()));
        QCOMPARE(box->caption, QStringLiteral("main_window_tests"));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->text, QStringLiteral("'' is not a valid integer value."));
        QVERIFY(Form1->Button2->Enabled());
        QCOMPARE(Form1->StringGrid1->ColCount(), 4);
        QCOMPARE(Form1->StringGrid1->Cells(2, 2), "keep");
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // 1 and 2001 lie just outside the limits of 2 and 2000. 2147483647 is the largest 32-bit int:
    // it still converts, but adding one for the header would overflow, so it must be refused
    // before any size is worked out.
    void CountOutOfRangeShowsWarning_data() {
        QTest::addColumn<QString>("count");
        QTest::newRow("0") << "0";
        QTest::newRow("1") << "1";
        QTest::newRow("2001") << "2001";
        QTest::newRow("huge") << "2147483647";
    }

    void CountOutOfRangeShowsWarning() {
        QFETCH(QString, count);
        Form1->StringGrid1->SetCells(2, 2, "keep");
        TypeCount(count);
        ModalBoxWatcher watcher(Dismiss::ClickOk);
        const auto box = watcher.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); });
        QVERIFY(box.has_value());
        QVERIFY(!watcher.DismissedByForce());
        QCOMPARE(box->caption, QStringLiteral("Внимание"));
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->text, QStringLiteral("Количество баз должно быть от 2 до 2000!"));
        QCOMPARE(box->owner, static_cast<QWidget*>(Form1));
        QVERIFY(Form1->Button2->Enabled());
        QCOMPARE(Form1->StringGrid1->ColCount(), 4);
        QCOMPARE(Form1->StringGrid1->RowCount(), 4);
        QCOMPARE(Form1->StringGrid1->Cells(2, 2), "keep");
        // The set-up would write "1" into this header cell, so an empty one shows that the refusal
        // came before the first write.
        QCOMPARE(Form1->StringGrid1->Cells(1, 0), "");
    }

    // "Закрыть" and the window's close box both end the main loop.
    void ClosingEndsTheMainLoop_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Закрыть") << false;
        QTest::newRow("close box") << true;
    }

    void ClosingEndsTheMainLoop() {
        QFETCH(bool, closeBox);
        // init has already shown the form. It is hidden again so that the main loop starts with
        // the window not yet on screen.
        Form1->hide();
        // The timer must be set before Run, which does not return until the loop ends. It fires
        // only once events are being handled, so the closing happens inside the loop.
        QTimer::singleShot(50, Form1, [closeBox] {
            if (closeBox) {
                QCloseEvent request;
                // The event goes to the native window's handle, the way a click on the close box
                // arrives, and not through a call to the form's own close.
                QCoreApplication::sendEvent(Form1->windowHandle(), &request);
            } else {
                QTest::mouseClick(Form1->Button3, Qt::LeftButton);
            }
        });
        QVERIFY(testing_support::LoopEndsByItself(Form1, [] { vcl::Application->Run(); }));
        QVERIFY(!Form1->isVisible());
        QVERIFY(!Form1->Button5->isVisible());
    }

  private:
    // Replaces the count field's text by typing: select all, then the digits.
    static void TypeCount(const QString& count) {
        // Erases from the end with Backspace, one character at a time, until the field is empty,
        // then types the new count; an empty count just clears the field. The characters pass the
        // field's key hook, so only digits may be given. A failed comparison here returns from
        // this helper alone, and the calling test goes on.
        Form1->Edit1->setFocus();
        QTest::keyClick(Form1->Edit1, Qt::Key_End);
        while (!Form1->Edit1->text().isEmpty()) {
            QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
        }
        QTest::keyClicks(Form1->Edit1, count);
        QCOMPARE(Form1->Edit1->text(), count);
    }

    // Builds the events by hand so that a test can pair a key with the exact character it brings,
    // such as Ctrl+V with 0x16. Both events go to the same target, even if the press opens an
    // editor and moves the focus.
    static void SendKey(QWidget* target, int key, const QString& text,
                        Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }

    std::unique_ptr<vcl::TApplication> application_;
};

// The Q_OBJECT class is defined in a .cpp file, so moc's output for it is included at the very
// end, where the class is complete; without it the test slots could not be found.
ROUTEFINDER_QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
