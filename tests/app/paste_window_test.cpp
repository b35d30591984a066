// Text pasted or dropped into the main window meets the key hooks as typed text does: into an
// open cell editor and into the count field, by Shift+Insert, the Paste key, the context menu's
// «Вставить», the middle button's X selection and drag and drop, only what the hooks let through
// goes in, up to what the field holds.
#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QtTest>
#include <memory>

#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"

using testing_support::Dismiss;
using testing_support::ModalBoxWatcher;

class PasteWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        application_ = testing_support::StartApplication();
        application_->CreateForm(Form1);
        QVERIFY(testing_support::ShowWindow(Form1));
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { application_.reset(); }

    // The count field holds "1", cell (3, 1) of a 3-base table is empty; the cursor stands at
    // the end of either. A field holds as much as a line edit does by default (32,767
    // characters); the rest of a long paste is cut.
    void PastedTextMeetsTheHooks_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("cell");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        const QString mixed = QStringLiteral("x-1\r\n2\t3 ").repeated(1 << 17).left(1 << 20);
        const QString digits = QStringLiteral("123").repeated(1 << 17).left(kFieldHolds);
        for (const char* way :
             {"shift+insert", "paste key", "context menu", "middle button", "drop"}) {
            const QString name = QString::fromLatin1(way);
            QTest::addRow("%s, cell, sign and letter", way) << name << true << "-5x" << "5";
            QTest::addRow("%s, cell, letter and sign", way) << name << true << "q-18" << "18";
            QTest::addRow("%s, cell, cyrillic", way) << name << true << "абв" << "";
            QTest::addRow("%s, cell, spaces and separators", way) << name << true << " 1 000,5\n"
                                                                  << "10005";
            QTest::addRow("%s, count field", way) << name << false << "9xyz" << "19";
            QTest::addRow("%s, count field, sign", way) << name << false << "-3" << "13";
            QTest::addRow("%s, cell, 1 MiB", way) << name << true << mixed << digits;
            QTest::addRow("%s, count field, 1 MiB", way)
                << name << false << mixed << QStringLiteral("1") + digits.left(kFieldHolds - 1);
        }
    }

    void PastedTextMeetsTheHooks() {
        QFETCH(QString, way);
        QFETCH(bool, cell);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        auto* grid = Form1->StringGrid1;
        SetUp(3);
        grid->SetCells(1, 1, "marker");
        vcl::HookedEdit* target = Form1->Edit1;
        if (cell) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 1).center());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            QVERIFY(grid->EditorMode());
            target = grid->InplaceEditor();
            QCOMPARE(QApplication::focusWidget(), target);
        } else {
            TypeCount("1");
        }
        const QString before = target->text();

        // No box may open: an Enter getting through would press "ОК" and write "0" over the
        // marker.
        ModalBoxWatcher watcher(Dismiss::EnterKey);
        const auto box = watcher.Run([&] { Paste(way, target, pasted); });
        QVERIFY(!box.has_value());

        QCOMPARE(target->text().size(), expected.size());
        QVERIFY(target->text() == expected);
        if (cell) {
            QVERIFY(QString::fromStdString(std::string(grid->Cells(3, 1))) == expected);
            QVERIFY(grid->EditorMode());
            QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(3, 1));
        } else {
            QVERIFY(Form1->Edit1->text() == before + expected.mid(before.size()));
        }
        QCOMPARE(grid->Cells(1, 1), "marker");
    }

    // Shift+Insert or the Paste key on the table with no editor open pastes as typing does: the
    // first character that goes in opens the editor and replaces the cell's text.
    void PasteIntoTheTableWithNoEditor_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("editing");
        for (const char* way : {"shift+insert", "paste key"}) {
            const QString name = QString::fromLatin1(way);
            QTest::addRow("%s, digits among letters", way) << name << "x-42y" << "42" << true;
            QTest::addRow("%s, no digit", way) << name << "-x" << "" << true;
            QTest::addRow("%s, nothing", way) << name << "" << "7" << false;
            QTest::addRow("%s, 1 MiB", way) << name << QStringLiteral("4-x\n").repeated(1 << 18)
                                            << QStringLiteral("4").repeated(kFieldHolds) << true;
        }
    }
    void PasteIntoTheTableWithNoEditor() {
        QFETCH(QString, way);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        QFETCH(bool, editing);
        auto* grid = Form1->StringGrid1;
        SetUp(3);
        grid->SetCells(2, 1, "7");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 1).center());
        QVERIFY(!grid->EditorMode());
        QGuiApplication::clipboard()->setText(pasted);
        if (way == QStringLiteral("paste key")) {
            PressPasteKey(grid);
        } else {
            QTest::keyClick(grid, Qt::Key_Insert, Qt::ShiftModifier);
        }
        // A printable character opens the editor and meets the hook; letters and signs do
        // not go in, so the cell's whole text stays, selected.
        const QString shown = expected.isEmpty() ? QStringLiteral("7") : expected;
        const QString cellText = QString::fromStdString(std::string(grid->Cells(2, 1)));
        QCOMPARE(cellText.size(), shown.size());
        QVERIFY(cellText == shown);
        QCOMPARE(grid->EditorMode(), editing);
        QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(2, 1));
    }

    // Undo takes a long paste back at once, and redo brings it back through the hook, into the
    // cell as well.
    void UndoAndRedoOfALongPaste() {
        auto* grid = Form1->StringGrid1;
        SetUp(3);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 1).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        auto* editor = grid->InplaceEditor();
        QGuiApplication::clipboard()->setText(QStringLiteral("5a").repeated(1 << 19));
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        const QString pasted = QStringLiteral("5").repeated(kFieldHolds);
        QVERIFY(editor->text() == pasted);
        ChooseFromContextMenu(editor, QStringLiteral("Отменить действие"));
        QCOMPARE(editor->text(), QString());
        QCOMPARE(grid->Cells(3, 1), "");
        ChooseFromContextMenu(editor, QStringLiteral("Повторить действие"));
        QVERIFY(editor->text() == pasted);
        QVERIFY(QString::fromStdString(std::string(grid->Cells(3, 1))) == pasted);
    }

    // A sign pasted into a cell never reaches the route: with (2, 1) = 1, (3, 2) = 1 and "-5"
    // pasted into (3, 1), the walk takes the road of 1 first (a length of -5 would have sent
    // it straight to base 3).
    void PastedSignNeverReachesTheRoute() {
        auto* grid = Form1->StringGrid1;
        SetUp(3);
        grid->SetCells(2, 1, "1");
        grid->SetCells(3, 2, "1");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 1).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QGuiApplication::clipboard()->setText(QStringLiteral("-5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert, Qt::ShiftModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(grid->Cells(3, 1), "5");
        QTest::mouseClick(Form1->Button2, Qt::LeftButton);
        QCOMPARE(Form1->Edit2->text(), QStringLiteral("1->2->3"));
    }

    // Undo (the context menu's «Отменить действие») brings back only what the hook lets
    // through: a count typed over is restored, a cell's letters written by the program are not.
    void UndoBringsBackOnlyWhatTheHookTakes_data() {
        QTest::addColumn<bool>("cell");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expected");
        QTest::newRow("count field") << false << "2" << "2";
        QTest::newRow("cell with letters") << true << "ab-1" << "1";
    }
    void UndoBringsBackOnlyWhatTheHookTakes() {
        QFETCH(bool, cell);
        QFETCH(QString, before);
        QFETCH(QString, expected);
        auto* grid = Form1->StringGrid1;
        SetUp(3);
        vcl::HookedEdit* target = Form1->Edit1;
        if (cell) {
            grid->SetCells(3, 1, before.toStdString());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 1).center());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            target = grid->InplaceEditor();
        } else {
            Form1->Edit1->SetText(before.toStdString());
            Form1->Edit1->setFocus();
            Form1->Edit1->selectAll();
        }
        QVERIFY(target->hasSelectedText());
        QTest::keyClick(target, Qt::Key_7);
        QCOMPARE(target->text(), QStringLiteral("7"));
        QVERIFY(target->isUndoAvailable());
        ChooseFromContextMenu(target, QStringLiteral("Отменить действие"));
        // The undone "7" gave way to what the hook took of the text it had.
        QCOMPARE(target->text(), expected);
        if (cell) QCOMPARE(QString::fromStdString(std::string(grid->Cells(3, 1))), expected);
    }

  private:
    // What a line edit holds by default.
    static constexpr int kFieldHolds = 32767;

    static void SetUp(int count) {
        TypeCount(QString::number(count));
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QCOMPARE(Form1->StringGrid1->ColCount(), count + 1);
    }

    static void TypeCount(const QString& count) {
        Form1->Edit1->setFocus();
        QTest::keyClick(Form1->Edit1, Qt::Key_End);
        while (!Form1->Edit1->text().isEmpty()) QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
        QTest::keyClicks(Form1->Edit1, count);
        QCOMPARE(Form1->Edit1->text(), count);
    }

    // Right of the text, where a click or a drop leaves the cursor after it.
    static QPoint AfterText(const QWidget* field) {
        return {field->width() - 3, field->height() / 2};
    }

    // A key without a character: sent as the platform sends it, with no text.
    static void PressPasteKey(QWidget* target) {
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_Paste, QString(), Qt::NoModifier);
    }

    static void ChooseFromContextMenu(QWidget* field, const QString& item) {
        const QPoint at = AfterText(field);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, field->mapToGlobal(at));
        QCoreApplication::sendEvent(field, &request);
        QVERIFY(QTest::qWaitFor(
            [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text().section(u'\t', 0, 0).remove(u'&') == item) chosen = action;
        }
        QVERIFY2(chosen != nullptr && chosen->isEnabled(), qPrintable(item));
        // Chosen by keys: a click straight after the menu opened counts differently across Qt
        // versions (a release where the mouse has not moved only closes the menu).
        for (qsizetype step = 0; menu->activeAction() != chosen && step < menu->actions().size();
             ++step) {
            QTest::keyClick(menu, Qt::Key_Down);
        }
        QCOMPARE(menu->activeAction(), chosen);
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    static void Paste(const QString& way, vcl::HookedEdit* field, const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (way == QStringLiteral("shift+insert")) {
            clipboard->setText(text);
            QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == QStringLiteral("paste key")) {
            clipboard->setText(text);
            PressPasteKey(field);
        } else if (way == QStringLiteral("context menu")) {
            clipboard->setText(text);
            ChooseFromContextMenu(field, QStringLiteral("Вставить"));
        } else if (way == QStringLiteral("middle button")) {
            // The clipboard holds a digit that must not be what goes in.
            clipboard->setText(QStringLiteral("4"));
            if (clipboard->supportsSelection()) {
                clipboard->setText(text, QClipboard::Selection);
                QTest::mouseClick(field, Qt::MiddleButton, {}, AfterText(field));
            } else {
                // The offscreen platform has no X selection: the real click pastes nothing,
                // and its text is pasted as the release pastes the selection's.
                const QString before = field->text();
                QTest::mouseClick(field, Qt::MiddleButton, {}, AfterText(field));
                QCOMPARE(field->text(), before);
                field->PasteText(text);
            }
        } else if (way == QStringLiteral("drop")) {
            QMimeData data;
            data.setText(text);
            const QPoint at = AfterText(field);
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &enter);
            QVERIFY(enter.isAccepted());
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &move);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &drop);
            QVERIFY(drop.isAccepted());
        } else {
            QFAIL(qPrintable(way));
        }
    }

    std::unique_ptr<vcl::TApplication> application_;
};

ROUTEFINDER_QTEST_MAIN(PasteWindowTest)
#include "paste_window_test.moc"
