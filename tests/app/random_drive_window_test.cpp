// A seeded random drive of the real window: keys typed into the count field and the table,
// clicks on every control and on cells, counts up to and past the limit, every message box
// answered. After each step the window's invariants hold. The seed fixes the whole drive, so a
// failure names the seed and the step that broke it and happens again on every run.
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QtTest>
#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/typed_input.h"
#include "support/window_start.h"

using testing_support::Dismiss;
using testing_support::ModalBox;
using testing_support::ModalBoxWatcher;

namespace {

using testing_support::Commit;
using testing_support::Key;
using testing_support::Typed;

// Digits, letters, signs and the control characters a keyboard sends: Enter (also from the
// keypad and with Ctrl), Backspace (also as Ctrl+H and with Ctrl), Ctrl+A, Escape; Alt chords, a
// dead key, input-method text and a character beyond the basic plane.
const Typed kKeys[] = {
    Key(Qt::Key_0, "0"),
    Key(Qt::Key_1, "1"),
    Key(Qt::Key_2, "2"),
    Key(Qt::Key_3, "3"),
    Key(Qt::Key_4, "4"),
    Key(Qt::Key_5, "5"),
    Key(Qt::Key_6, "6"),
    Key(Qt::Key_7, "7"),
    Key(Qt::Key_8, "8"),
    Key(Qt::Key_9, "9"),
    Key(Qt::Key_A, "a"),
    Key(Qt::Key_Z, "Z", Qt::ShiftModifier),
    Key(Qt::Key_Space, " "),
    Key(Qt::Key_Minus, "-"),
    Key(Qt::Key_Comma, ","),
    Key(Qt::Key_Return, "\r"),
    Key(Qt::Key_Enter, "\r", Qt::KeypadModifier),
    Key(Qt::Key_Return, "\n", Qt::ControlModifier),
    Key(Qt::Key_Backspace, "\b"),
    Key(Qt::Key_Backspace, QString(QChar(0x7f)), Qt::ControlModifier),
    Key(Qt::Key_H, "\b", Qt::ControlModifier),
    Key(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier),
    Key(Qt::Key_Escape, QString(QChar(0x1b))),
    Key(Qt::Key_A, "a", Qt::AltModifier),
    Key(Qt::Key_Minus, "-", Qt::AltModifier),
    Key(Qt::Key_Dead_Acute, QString()),
    Key(Qt::Key_E, QStringLiteral("é")),
    Commit(QStringLiteral("5")),
    Commit(QStringLiteral("7a")),
    Commit(QStringLiteral("𝟙")),
};

// Works on bytes, so a UTF-8 character beyond ASCII fails as surely as a letter or a sign does. An
// empty text passes, which lets blank cells and an empty count field through the invariants.
bool DigitsOnly(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// What "ОК" does with a count field holding only digits (or nothing): the table for the count,
// or the box it shows instead.
struct CountOutcome {
    // Exactly one of the two members matters: callers test the count first and read the box text
    // when it is unset.
    std::optional<int> count;  // set when the table is laid out for it
    QString box;               // the box's text otherwise
};

// Predicts the window's answer from the typed text alone, so Confirmed and MaybeConfirmed can
// compare it with what happened. "0002" gives the count 2, "2001" the range box, and "2147483648",
// one past the largest 32-bit int, the conversion box.
CountOutcome OutcomeOf(const QString& text) {
    bool fits = false;
    const int value = text.toInt(&fits);
    // The conversion result has to be tested before the range: toInt returns 0 on failure, which
    // would otherwise be reported as a count out of range.
    if (text.isEmpty() || !fits)
        return {std::nullopt, "'" + text + "' is not a valid integer value."};
    if (value < 2 || value > 2000)
        return {std::nullopt, "Количество баз должно быть от 2 до 2000!"};
    return {value, {}};
}

}  // namespace

// Keeps a small model of the window beside the real one: tableSize_ and okPressed_ change when a
// count is confirmed, and CheckInvariants compares the form with them. Drive seeds the generator,
// opens a fresh form and loops over RandomStep and CheckInvariants. The steps send events through
// Answer, which also closes message boxes, and set action_ so that Context can name the step in a
// failure message.
class RandomDriveWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Runs once before all rows; the application object has to exist before Drive builds its first
    // form.
    void initTestCase() {
        // No spreadsheet application is registered: "Записать в файл" fails before any file.
        application_ = testing_support::StartApplication();
    }
    void cleanupTestCase() { application_.reset(); }

    // The values streamed into a row must have the exact types of the columns, hence the u suffix
    // on the seeds.
    void Drive_data() {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("steps");
        QTest::newRow("seed 1") << 1u << 300;
        QTest::newRow("seed 2") << 2u << 300;
        QTest::newRow("seed 20261216") << 20261216u << 300;
    }

    void Drive() {
        QFETCH(unsigned, seed);
        QFETCH(int, steps);
        // Seeding here, not once per program, makes each row independent of the rows before it, so
        // a single seed can be run alone and still give the same drive.
        random_.seed(seed);
        largeTables_ = 0;
        form_ = std::make_unique<TForm1>();
        ShowForm();
        // A new form starts with a 4 x 4 table: a heading row and column and three bases. The
        // first CheckInvariants confirms this.
        tableSize_ = 4;
        // Until the count is confirmed for the first time, Button2 is expected to be disabled.
        okPressed_ = false;

        for (step_ = 0; step_ < steps; ++step_) {
            RandomStep();
            // A failed QVERIFY returns from the helper it stands in and not from this loop, so the
            // failure flag is asked after each call. Going on would bury the first failure under
            // later ones.
            if (QTest::currentTestFailed()) return;
            CheckInvariants();
            if (QTest::currentTestFailed()) return;
        }
        form_.reset();
    }

  private:
    // --- the steps ---------------------------------------------------------------------------

    void RandomStep() {
        // One draw from 0 to 99 picks the step by weight: 35 in 100 type keys, 15 set a count, 15
        // click a cell, 5 turn the wheel, 8 fill in lengths and the other 22 click a control. Any
        // draw added or removed here or in a step shifts everything that follows for the same
        // seed.
        const int pick = Uniform(0, 99);
        if (pick < 35) {
            TypeKeys();
        } else if (pick < 50) {
            SetCount();
        } else if (pick < 65) {
            ClickCell();
        } else if (pick < 70) {
            Wheel();
        } else if (pick < 78) {
            FillLengths();
        } else {
            ClickControl();
        }
    }

    // A few keys into the count field or the table (its editor, when open).
    void TypeKeys() {
        // One time in three the keys go to the count field, otherwise to the table.
        const bool intoCount = Uniform(0, 2) == 0;
        QWidget* target = intoCount ? static_cast<QWidget*>(form_->Edit1) : form_->StringGrid1;
        // Clicks only when the focus is elsewhere, so that keys can also land in an editor left
        // open by an earlier step, with its half-typed text.
        if (!HasFocusIn(target)) {
            QWidget* clicked = intoCount ? target : form_->StringGrid1->viewport();
            QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(5, 5));
        }
        const int count = Uniform(1, 6);
        for (int i = 0; i < count; ++i) {
            // Uniform includes its upper bound, hence the size less one.
            const Typed& key = kKeys[Uniform(0, static_cast<int>(std::size(kKeys)) - 1)];
            action_ = QStringLiteral("key %1 «%2» (modifiers %3) into %4")
                          .arg(key.key, 0, 16)
                          .arg(key.text)
                          .arg(key.modifiers.toInt(), 0, 16)
                          .arg(QLatin1String(intoCount ? "Edit1" : "StringGrid1"));
            // Looked up again for each key, because the key before it may have moved the focus.
            // This follows the same rule as Deliver, so the receiver judged here is the one that
            // gets the key.
            QWidget* receiver = QApplication::focusWidget();
            if (receiver == nullptr) receiver = target;
            // True for Return and keypad Enter reaching the count field or a widget inside it.
            // Ctrl+Return is left out, so a box after it counts as a failure.
            const bool enterInCount =
                (receiver == form_->Edit1 || form_->Edit1->isAncestorOf(receiver)) &&
                key.kind == Typed::Key && key.modifiers != Qt::ControlModifier &&
                (key.key == Qt::Key_Return || key.key == Qt::Key_Enter);
            // Taken before the key is sent, since the outcome has to be predicted from the text
            // the window saw when Enter arrived.
            const QString countText = form_->Edit1->text();
            const auto box = Answer([&] { Deliver(key, target); });
            // Enter in the count field may confirm the count as "ОК" does.
            if (enterInCount) {
                MaybeConfirmed(countText, box);
            } else {
                QVERIFY2(!box, qPrintable(Context("unexpected box " + Describe(box))));
            }
            // Checked after every key and not just after the step, so the message names the very
            // key that broke a rule before a later key can hide it.
            CheckInvariants();
            if (QTest::currentTestFailed()) return;
        }
    }

    // Retypes the count and confirms it with "ОК" (or with Enter in the field).
    void SetCount() {
        QString text;
        // Small counts dominate, 60 in 100, because FillLengths works only on tables of up to six
        // bases and routes need filled tables.
        const int pick = Uniform(0, 99);
        if (pick < 60) {
            text = QString::number(Uniform(2, 9));
        } else if (pick < 75) {
            text = QString::number(Uniform(10, 40));
        } else if (pick < 82) {
            text = QString::number(Uniform(0, 1));
        } else if (pick < 90) {
            // "2001" and "99999" fit an int and must meet the range box, the last two overflow it
            // and must meet the conversion box, while "0002" is accepted as 2.
            const char* beyond[] = {"2001", "99999", "0002", "99999999999", "2147483648"};
            text = QString::fromLatin1(beyond[Uniform(0, 4)]);
        } else if (pick < 94) {
            text = QString();
        } else if (largeTables_ < 2) {
            // The largest tables are slow to check: only a couple per drive.
            ++largeTables_;
            // Two thousand bases mean about four million cells, so after two such tables in a
            // drive this branch gives way to the count 3.
            text = QString::number(Uniform(1990, 2000));
        } else {
            text = QStringLiteral("3");
        }
        action_ = QStringLiteral("count \"%1\"").arg(text);

        QTest::mouseClick(form_->Edit1, Qt::LeftButton);
        QTest::keyClick(form_->Edit1, Qt::Key_End);
        // The guard ends the loop if Backspace stops deleting; the check below then reports a
        // failure instead of the test hanging.
        for (int guard = 0; !form_->Edit1->text().isEmpty() && guard < 64; ++guard) {
            QTest::keyClick(form_->Edit1, Qt::Key_Backspace);
        }
        QVERIFY2(form_->Edit1->text().isEmpty(), qPrintable(Context("count field not cleared")));
        QTest::keyClicks(form_->Edit1, text);
        // Shows that the field took every digit, even the eleven of "99999999999", so the outcome
        // can be predicted from the text meant to be typed.
        QCOMPARE(form_->Edit1->text(), text);

        // One time in four Enter is used. MaybeConfirmed then accepts either reading of the key,
        // while a click on the button has to confirm.
        if (Uniform(0, 3) == 0) {
            const auto box = Answer([&] { QTest::keyClick(form_->Edit1, Qt::Key_Return); });
            MaybeConfirmed(text, box);
        } else {
            const auto box = Answer([&] { QTest::mouseClick(form_->Button1, Qt::LeftButton); });
            Confirmed(text, box);
        }
    }

    // Types a length into every cell right of the diagonal of a small table, row by row with
    // Enter moving right, now and then "0" (no road) or a road back below the diagonal, so that
    // searches find routes and meet dead ends.
    void FillLengths() {
        auto* grid = form_->StringGrid1;
        // A table size of 7 is six bases, at most 15 lengths to type; larger tables are left as
        // they are.
        if (tableSize_ > 7) return;
        action_ = QStringLiteral("lengths typed into the %1-base table").arg(tableSize_ - 1);
        // The last base has no cell right of the diagonal, so its row is skipped. With a table
        // size of 4, row 1 fills columns 2 and 3 and row 2 fills column 3.
        for (int row = 1; row < tableSize_ - 1; ++row) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->CellRect(row + 1, row).center());
            for (int col = row + 1; col < tableSize_; ++col) {
                // One length in six is forced to 0, the rest lie between 1 and 30.
                const int length = Uniform(0, 5) == 0 ? 0 : Uniform(1, 30);
                // Focused is asked again for each event, since Enter moves the editing on and the
                // widget that takes the next digit need not be the same.
                QTest::keyClicks(Focused(), QString::number(length));
                QTest::keyClick(Focused(), Qt::Key_Return);
            }
            // If the editor is still open after the last column, one more Enter goes to it before
            // the next row is clicked.
            if (grid->EditorMode()) QTest::keyClick(Focused(), Qt::Key_Return);
        }
        if (Uniform(0, 3) == 0) {
            // Picks a cell strictly below the diagonal. The smallest table has size 3, where the
            // ranges shrink to row 2 and column 1 but never become empty.
            const int row = Uniform(2, tableSize_ - 1);
            const int col = Uniform(1, row - 1);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->CellRect(col, row).center());
            QTest::keyClicks(Focused(), QString::number(Uniform(1, 9)));
            QTest::keyClick(Focused(), Qt::Key_Return);
        }
    }

    void ClickCell() {
        auto* grid = form_->StringGrid1;
        const QRect view = grid->viewport()->rect();
        // The draw is limited to 14 columns past the leftmost one and, below, 12 rows past the top
        // one, so that most clicks in a huge table would not fall out of view. Column 0 and row 0,
        // the headings, are among the candidates.
        const int col = Uniform(0, std::min(grid->ColCount() - 1, grid->LeftCol() + 14));
        const int row = Uniform(0, std::min(grid->RowCount() - 1, grid->TopRow() + 12));
        // Cutting the cell down to the viewport keeps the click inside it for partly shown cells;
        // a cell scrolled out of view leaves nothing to click and the step does nothing.
        const QRect cell = grid->CellRect(col, row).intersected(view);
        if (cell.isEmpty()) return;
        action_ = QStringLiteral("click on cell (%1, %2)").arg(col).arg(row);
        const auto box = Answer([&] {
            // Drawn inside the action, after Answer has drawn how to close a box. That order is
            // fixed, so the drive stays repeatable.
            if (Uniform(0, 4) == 0) {
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            } else {
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            }
        });
        QVERIFY2(!box, qPrintable(Context("unexpected box " + Describe(box))));
    }

    void Wheel() {
        auto* grid = form_->StringGrid1;
        const QPoint at = grid->viewport()->rect().center();
        // 120 is Qt's angle delta for one notch of an ordinary wheel.
        const int delta = Uniform(0, 1) == 0 ? 120 : -120;
        const bool sideways = Uniform(0, 3) == 0;
        action_ =
            QStringLiteral("wheel %1%2").arg(delta).arg(QLatin1String(sideways ? " sideways" : ""));
        QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(),
                          sideways ? QPoint(delta, 0) : QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
    }

    void ClickControl() {
        const int pick = Uniform(0, 99);
        if (pick < 30) {
            action_ = QStringLiteral("click on Button2");
            const auto box = Answer([&] { QTest::mouseClick(form_->Button2, Qt::LeftButton); });
            // A disabled button must not open a box. For an enabled one no box is a valid result
            // too: the route found is then checked by CheckInvariants.
            if (!form_->Button2->isEnabled()) {
                QVERIFY2(!box, qPrintable(Context("a disabled button opened a box")));
            } else if (box) {
                CheckRouteBox(*box);
            }
        } else if (pick < 50) {
            action_ = QStringLiteral("click on Button1");
            const QString text = form_->Edit1->text();
            const auto box = Answer([&] { QTest::mouseClick(form_->Button1, Qt::LeftButton); });
            Confirmed(text, box);
        } else if (pick < 62) {
            action_ = QStringLiteral("click on Button4");
            const auto box = Answer([&] { QTest::mouseClick(form_->Button4, Qt::LeftButton); });
            // Has to come before the text is compared: on a missing box it leaves the function, so
            // the next check never reads an empty optional.
            QVERIFY2(box && box->icon == QMessageBox::Critical,
                     qPrintable(Context("save without an application: " + Describe(box))));
            QVERIFY2(box->text.startsWith(QStringLiteral("Недопустимая строка с указанием класса")),
                     qPrintable(Context(box->text)));
        } else if (pick < 72) {
            action_ = QStringLiteral("click on Edit2");
            // The field is expected to be disabled, so the click should change nothing; the
            // invariants after the step tell.
            QTest::mouseClick(form_->Edit2, Qt::LeftButton);
        } else if (pick < 82) {
            action_ = QStringLiteral("click on Edit1");
            QTest::mouseClick(form_->Edit1, Qt::LeftButton, {}, QPoint(Uniform(1, 100), 5));
        } else if (pick < 92) {
            action_ = QStringLiteral("click on a label");
            QTest::mouseClick(Uniform(0, 1) == 0 ? form_->Label1 : form_->Label2, Qt::LeftButton);
        } else if (pick < 96) {
            action_ = QStringLiteral("click on the window");
            QTest::mouseClick(form_.get(), Qt::LeftButton, {}, QPoint(10, 440));
        } else {
            // "Закрыть" closes the window; a new run of the program would show it again.
            action_ = QStringLiteral("click on Button3");
            // Closing hides the form without destroying it. The same object is shown again, so
            // tableSize_ and okPressed_ keep their values and must still match.
            QTest::mouseClick(form_->Button3, Qt::LeftButton);
            QVERIFY2(!form_->isVisible(), qPrintable(Context("the window stayed open")));
            ShowForm();
        }
    }

    // --- what the steps expect ---------------------------------------------------------------

    // "ОК" was pressed with the count field holding `text`.
    void Confirmed(const QString& text, const std::optional<ModalBox>& box) {
        // Set before the outcome is known, because Button2 is expected to be enabled after any
        // confirmation, even one with a rejected count.
        okPressed_ = true;
        const CountOutcome outcome = OutcomeOf(text);
        if (outcome.count) {
            QVERIFY2(!box, qPrintable(Context("unexpected box " + Describe(box))));
            // One more than the count for the heading row and column. A rejected count leaves the
            // old size, and CheckInvariants then requires the table to be unchanged.
            tableSize_ = *outcome.count + 1;
        } else {
            QVERIFY2(box && box->text == outcome.box,
                     qPrintable(Context("expected «" + outcome.box + "», got " + Describe(box))));
        }
    }

    // Enter in the count field: it either confirms the count as "ОК" does or only keeps the
    // focus; either way nothing else.
    void MaybeConfirmed(const QString& text, const std::optional<ModalBox>& box) {
        const CountOutcome outcome = OutcomeOf(text);
        const int size = form_->StringGrid1->ColCount();
        // Judged by the effects: either the predicted box opened, or there was no box, the table
        // has the size for the count and Button2 is enabled. With "5" in the field that means 6
        // columns. If the table had that size already, both readings agree and recording a
        // confirmation changes nothing.
        const bool confirmed =
            box ? box->text == outcome.box
                : (outcome.count && size == *outcome.count + 1 && form_->Button2->isEnabled());
        if (confirmed) {
            Confirmed(text, box);
        } else {
            // Not a confirmation, so any box that opened has the wrong text. Had the table changed
            // as well, the size check in CheckInvariants would catch it, as tableSize_ was left
            // alone.
            QVERIFY2(!box, qPrintable(Context("unexpected box " + Describe(box))));
        }
    }

    void CheckRouteBox(const ModalBox& box) {
        // Anchored at both ends, so added or missing words fail the match as well.
        static const QRegularExpression warning(
            QStringLiteral("^(Введите город!\\[\\d+,\\d+\\]|Количество баз должно быть от 2 до "
                           "2000!|Маршрут не найден: из базы \\d+ (нет дороги к новой базе|"
                           "кратчайшая дорога ведёт в уже пройденную базу \\d+)!)$"));
        static const QRegularExpression error(
            QStringLiteral("^'\\d*' is not a valid integer value\\.$"));
        if (box.icon == QMessageBox::Warning) {
            QCOMPARE(box.caption, QStringLiteral("Внимание"));
            QVERIFY2(warning.match(box.text).hasMatch(), qPrintable(Context(box.text)));
            // A warning goes with an emptied route field. The error branch makes no such demand,
            // as a conversion can fail halfway and leave the bases passed so far.
            QCOMPARE(form_->Edit2->text(), QString());
        } else {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.caption, QString::fromStdString(application_->Title()));
            QVERIFY2(error.match(box.text).hasMatch(), qPrintable(Context(box.text)));
        }
    }

    void CheckInvariants() {
        // Comes first, because a box still open would take the input of the steps that follow.
        QVERIFY2(QApplication::activeModalWidget() == nullptr,
                 qPrintable(Context("a box was left open")));
        QVERIFY2(form_->isVisible(), qPrintable(Context("the window closed")));
        QVERIFY2(!form_->Button5->isVisible(), qPrintable(Context("the load button shows")));
        QVERIFY2(!form_->Edit2->isEnabled(), qPrintable(Context("the route field is enabled")));
        // Compares both directions at once: enabled too early and disabled too late are equally
        // wrong.
        QVERIFY2(form_->Button2->isEnabled() == okPressed_,
                 qPrintable(Context("«Найти маршрут» enabled before «ОК» or disabled after")));

        const QString count = form_->Edit1->text();
        QVERIFY2(DigitsOnly(count.toStdString()),
                 qPrintable(Context("count field holds «" + count + "»")));

        auto* grid = form_->StringGrid1;
        QVERIFY2(grid->ColCount() == tableSize_ && grid->RowCount() == tableSize_,
                 qPrintable(Context(QStringLiteral("table %1 x %2, expected %3")
                                        .arg(grid->ColCount())
                                        .arg(grid->RowCount())
                                        .arg(tableSize_))));
        // The current cell may never be in row 0 or column 0, not even after a click on a heading
        // or after the table has shrunk.
        QVERIFY2(grid->Col() >= 1 && grid->Col() < tableSize_ && grid->Row() >= 1 &&
                     grid->Row() < tableSize_,
                 qPrintable(Context("current cell outside the table")));
        // Every cell in view, and the current one, holds what set-up writes or digits typed.
        const int lastCol = std::min(tableSize_ - 1, grid->LeftCol() + 14);
        const int lastRow = std::min(tableSize_ - 1, grid->TopRow() + 12);
        for (int row = 0; row <= lastRow; ++row) {
            // Row 0 is always checked, then the rows hidden above the view are skipped; the
            // columns are treated the same way.
            if (row != 0 && row < grid->TopRow()) continue;
            for (int col = 0; col <= lastCol; ++col) {
                if (col != 0 && col < grid->LeftCol()) continue;
                QVERIFY2(DigitsOnly(grid->Cells(col, row)),
                         qPrintable(Context(QStringLiteral("cell (%1, %2) holds «%3»")
                                                .arg(col)
                                                .arg(row)
                                                .arg(QString::fromUtf8(grid->Cells(col, row))))));
            }
        }
        // Checked on its own, since scrolling can take the current cell out of the range above.
        QVERIFY2(DigitsOnly(grid->Cells(grid->Col(), grid->Row())),
                 qPrintable(Context("the current cell holds more than digits")));
        // Text still in the editor may not have reached its cell yet, so it needs its own check.
        if (grid->InplaceEditor()->isVisible()) {
            QVERIFY2(DigitsOnly(grid->InplaceEditor()->text().toStdString()),
                     qPrintable(Context("the editor holds " + grid->InplaceEditor()->text())));
        }

        // The route field: empty, a route from base 1, or the bases passed before a failure.
        static const QRegularExpression route(QStringLiteral("^(|1(->\\d+)+|1->(\\d+->)*)$"));
        const QString text = form_->Edit2->text();
        QVERIFY2(route.match(text).hasMatch(), qPrintable(Context("route field «" + text + "»")));
        std::set<QString> bases;
        // Skipping empty parts drops the tail after a final arrow: "1->3->" gives 1 and 3.
        // Inserting into the set fails on a repeated base, which a route must not have.
        for (const QString& base : text.split(QStringLiteral("->"), Qt::SkipEmptyParts)) {
            QVERIFY2(bases.insert(base).second,
                     qPrintable(Context("base passed twice: «" + text + "»")));
        }
    }

    // --- helpers -----------------------------------------------------------------------------

    std::optional<ModalBox> Answer(const std::function<void()>& action) {
        // Drawn before the action runs and whether or not a box opens, so each call uses up one
        // number here.
        const Dismiss how = std::array{Dismiss::EnterKey, Dismiss::EscapeKey,
                                       Dismiss::ClickOk}[static_cast<std::size_t>(Uniform(0, 2))];
        ModalBoxWatcher watcher(how);
        const auto box = watcher.Run(action);
        // QVERIFY2 expands to a plain return, which a function returning a value cannot contain,
        // so it sits in a lambda called on the spot. The box is returned even after a failure, and
        // the caller's check of the failure flag ends the drive.
        [&] { QVERIFY2(!watcher.DismissedByForce(), qPrintable(Context("box not dismissed"))); }();
        return box;
    }

    void ShowForm() { QVERIFY(testing_support::ShowWindow(form_.get())); }

    // A key press and release, or input-method text, to the focused widget.
    void Deliver(const Typed& typed, QWidget* fallback) {
        // The receiver is chosen once, so press and release go to the same widget even if the
        // press moves the focus.
        QWidget* focus = QApplication::focusWidget();
        QWidget* to = focus != nullptr ? focus : fallback;
        if (typed.kind == Typed::Key) {
            const auto key = static_cast<Qt::Key>(typed.key);
            QTest::sendKeyEvent(QTest::Press, to, key, typed.text, typed.modifiers);
            QTest::sendKeyEvent(QTest::Release, to, key, typed.text, typed.modifiers);
            return;
        }
        // Input methods deliver finished text without a key press, so this path skips any
        // filtering done on key events.
        QInputMethodEvent event(QString(), {});
        event.setCommitString(typed.text);
        QCoreApplication::sendEvent(to, &event);
    }

    // Where typed keys go: the focused widget, or the table when the window has lost the focus.
    QWidget* Focused() const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : form_->StringGrid1;
    }

    // A focused child counts too, such as a cell editor inside the table.
    bool HasFocusIn(QWidget* widget) const {
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
    }

    // Both bounds are included and low must not exceed high. The standard fixes the numbers of
    // mt19937 but not how the distribution maps them, so a seed repeats its drive with the same
    // standard library.
    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }

    QString Context(const QString& what) const {
        // The last two texts are put in by one call, so a percent sign and digit inside action_
        // are not taken for a placeholder.
        return QStringLiteral("step %1, after %2: %3").arg(step_).arg(action_, what);
    }

    static QString Describe(const std::optional<ModalBox>& box) {
        return box ? QStringLiteral("box «%1» «%2»").arg(box->caption, box->text)
                   : QStringLiteral("no box");
    }

    // Declared before the form, so that it is destroyed after it.
    std::unique_ptr<vcl::TApplication> application_;
    std::unique_ptr<TForm1> form_;
    std::mt19937 random_;
    int step_ = 0;
    QString action_;
    // The expected number of columns and of rows, headings included: the last accepted count plus
    // one.
    int tableSize_ = 4;
    bool okPressed_ = false;
    // Counts the tables of 1990 bases and more in the current drive; reset for each seed.
    int largeTables_ = 0;
};

ROUTEFINDER_QTEST_MAIN(RandomDriveWindowTest)
#include "random_drive_window_test.moc"
