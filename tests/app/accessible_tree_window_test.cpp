// The window's accessible tree as an assistive tool walks it: at the largest table, and while a
// cell is edited.
#include <QAccessible>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"

class AccessibleTreeWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { application_ = testing_support::StartApplication(); }
    void cleanupTestCase() { application_.reset(); }

    void WholeTreeAtTwoThousandBasesIsSmall() {
        TForm1 form;
        QVERIFY(testing_support::ShowWindow(&form, testing_support::Until::Exposed));
        form.Edit1->setFocus();
        QTest::keyClick(form.Edit1, Qt::Key_Backspace);
        QTest::keyClicks(form.Edit1, QStringLiteral("2000"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.StringGrid1->RowCount(), 2001);
        QCOMPARE(form.StringGrid1->ColCount(), 2001);

        // Every node once, as a screen reader builds its view of the window.
        int nodes = 0;
        int cells = 0;
        QAccessibleInterface* table = nullptr;
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            ++nodes;
            if (node->role() == QAccessible::Table) table = node;
            if (node->tableCellInterface() != nullptr) ++cells;
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                QVERIFY(child != nullptr);
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(&form));

        QVERIFY(table != nullptr);
        QCOMPARE(table->object(), static_cast<QObject*>(form.StringGrid1));
        // The 841 x 289 table shows at most 14 columns and 12 rows of its cells.
        QVERIFY2(cells > 0 && cells <= 14 * 12, qPrintable(QString::number(cells)));
        QCOMPARE(cells, table->childCount());
        QVERIFY2(nodes < cells + 50, qPrintable(QString::number(nodes)));

        // The far corner is still reachable through the table.
        QAccessibleInterface* corner = table->tableInterface()->cellAt(2000, 2000);
        QVERIFY(corner != nullptr);
        QCOMPARE(corner->text(QAccessible::Value), QStringLiteral("0"));
        QCOMPARE(table->tableInterface()->cellAt(0, 2000)->text(QAccessible::Value),
                 QStringLiteral("2000"));
    }

    // Typing into a cell opens its editor, which takes the focus: a screen reader is told of an
    // editable text named as the cell, the cell's child, answering the cell's row, column and
    // header cells.
    void EditorIsAnnouncedAsItsCell() {
        TForm1 form;
        QVERIFY(testing_support::ShowWindow(&form));
        form.Edit1->setFocus();
        QTest::keyClick(form.Edit1, Qt::Key_Backspace);
        QTest::keyClicks(form.Edit1, QStringLiteral("3"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        auto* grid = form.StringGrid1;
        grid->SetCells(3, 1, "12");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 1).center());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
        QVERIFY(grid->EditorMode());
        QCOMPARE(QApplication::focusWidget(), grid->InplaceEditor());

        QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(grid->InplaceEditor());
        QVERIFY(editor != nullptr);
        // The window's focus child, as a tool that follows the focus finds it (the offscreen
        // platform has no accessibility bridge to send focus events through).
        QCOMPARE(QAccessible::queryAccessibleInterface(&form)->focusChild(), editor);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        QAccessibleInterface* cell = table->tableInterface()->cellAt(1, 3);
        QCOMPARE(editor->role(), QAccessible::EditableText);
        QCOMPARE(editor->text(QAccessible::Value), QStringLiteral("4"));
        QCOMPARE(editor->text(QAccessible::Name), cell->text(QAccessible::Name));
        QVERIFY(!editor->text(QAccessible::Name).isEmpty());
        QVERIFY(editor->state().focused && editor->state().editable);
        QCOMPARE(editor->textInterface()->characterCount(), 1);

        // Its place in the tree is the cell's: no unnamed layer between the table and it.
        QCOMPARE(editor->parent(), cell);
        QCOMPARE(cell->childCount(), 1);
        QCOMPARE(cell->child(0), editor);
        QCOMPARE(cell->indexOfChild(editor), 0);
        QCOMPARE(table->indexOfChild(editor), -1);

        QAccessibleTableCellInterface* place = editor->tableCellInterface();
        QVERIFY(place != nullptr);
        QCOMPARE(place->rowIndex(), 1);
        QCOMPARE(place->columnIndex(), 3);
        QCOMPARE(place->table(), table);
        QCOMPARE(place->columnHeaderCells().size(), 1);
        QCOMPARE(place->columnHeaderCells().first()->text(QAccessible::Name), QStringLiteral("3"));
        QCOMPARE(place->rowHeaderCells().size(), 1);
        QCOMPARE(place->rowHeaderCells().first()->text(QAccessible::Name), QStringLiteral("1"));

        // Text an assistive tool inserts is typed through the key hook.
        editor->editableTextInterface()->insertText(1, QStringLiteral("-5x"));
        QCOMPARE(grid->Cells(3, 1), "45");

        // Closed, the cell has no child again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!grid->EditorMode());
        QCOMPARE(cell->childCount(), 0);
        QVERIFY(cell->child(0) == nullptr);
    }

  private:
    std::unique_ptr<vcl::TApplication> application_;
};

ROUTEFINDER_QTEST_MAIN(AccessibleTreeWindowTest)
#include "accessible_tree_window_test.moc"
