// What assistive tools see of a large grid: the cells in view as the table's children, any cell
// through the table interface.
#include <QAccessible>
#include <QtTest>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/vcl/string_grid.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"

using vcl::TStringGrid;

class GridAccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(873, 450);
        grid_ = new TStringGrid(window_.get());
        grid_->setGeometry(16, 56, 841, 289);
        // The largest table the program sets up: 2000 bases and their headers.
        grid_->SetColCount(2001);
        grid_->SetRowCount(2001);
        grid_->SetCells(2000, 2000, "far");
        grid_->SetCells(1, 1, "near");
        QVERIFY(testing_support::ShowWindow(window_.get(), testing_support::Until::Exposed));
    }
    void cleanup() { window_.reset(); }

    // Where the view stands: the current cell moved there scrolls it into view.
    void ChildrenAreTheCellsInView_data() {
        QTest::addColumn<QPoint>("current");
        QTest::newRow("top left") << QPoint(1, 1);
        QTest::newRow("middle") << QPoint(1000, 1200);
        QTest::newRow("bottom right") << QPoint(2000, 2000);
    }
    void ChildrenAreTheCellsInView() {
        QFETCH(QPoint, current);
        grid_->Store().MoveCurrent(current.x(), current.y(), false);
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_);
        QVERIFY(table != nullptr);

        // The cells the viewport shows, found from their rectangles.
        std::vector<int> cols;
        std::vector<int> rows;
        for (int i = 0; i < grid_->ColCount(); ++i) {
            if (InView(i, 0)) cols.push_back(i);
        }
        for (int i = 0; i < grid_->RowCount(); ++i) {
            if (InView(0, i)) rows.push_back(i);
        }
        QVERIFY(cols.size() > 2 && rows.size() > 2);
        QCOMPARE(table->childCount(), static_cast<int>(cols.size() * rows.size()));

        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < table->childCount(); ++i) {
            QAccessibleInterface* child = table->child(i);
            QVERIFY(child != nullptr);
            const auto* cell = child->tableCellInterface();
            QVERIFY(cell != nullptr);
            QVERIFY(InView(cell->columnIndex(), cell->rowIndex()));
            QVERIFY(!child->state().offscreen);
            QCOMPARE(table->indexOfChild(child), i);
            seen.emplace(cell->columnIndex(), cell->rowIndex());
        }
        QCOMPARE(seen.size(), cols.size() * rows.size());
        QVERIFY(table->child(table->childCount()) == nullptr);
        QVERIFY(table->child(-1) == nullptr);

        // The current cell is among them and is the focus child.
        QAccessibleInterface* focus = table->focusChild();
        QVERIFY(focus != nullptr);
        QCOMPARE(focus->tableCellInterface()->columnIndex(), current.x());
        QVERIFY(table->indexOfChild(focus) >= 0);
    }

    void TableInterfaceReachesCellsOutOfView() {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_);
        QAccessibleTableInterface* cells = table->tableInterface();
        QVERIFY(cells != nullptr);
        QCOMPARE(cells->rowCount(), 2001);
        QCOMPARE(cells->columnCount(), 2001);

        QAccessibleInterface* far = cells->cellAt(2000, 2000);
        QVERIFY(far != nullptr);
        QCOMPARE(far->text(QAccessible::Value), QStringLiteral("far"));
        QVERIFY(far->state().offscreen);
        QCOMPARE(table->indexOfChild(far), -1);
        QCOMPARE(far->parent(), table);
        // Where the far cell would be drawn if the view were larger, there is no child.
        const QRect beyond = grid_->CellRect(15, 1);
        QVERIFY(!beyond.isEmpty() && !beyond.intersects(grid_->viewport()->rect()));
        const QPoint beyondOnScreen = grid_->viewport()->mapToGlobal(beyond.center());
        QVERIFY(table->childAt(beyondOnScreen.x(), beyondOnScreen.y()) == nullptr);

        // Scrolled into view, the same cell becomes a child, and the near one stops being one.
        QAccessibleInterface* near = cells->cellAt(1, 1);
        QVERIFY(table->indexOfChild(near) >= 0);
        grid_->Store().MoveCurrent(2000, 2000, false);
        QCOMPARE(cells->cellAt(2000, 2000), far);
        QVERIFY(!far->state().offscreen);
        const int index = table->indexOfChild(far);
        QVERIFY(index >= 0);
        QCOMPARE(table->child(index), far);
        QCOMPARE(table->indexOfChild(near), -1);
        QCOMPARE(near->text(QAccessible::Value), QStringLiteral("near"));
    }

    // Every cell answers the header cells of its column and row, a header cell itself. The
    // AT-SPI bridge answers Table.GetColumnHeader(c) from the cell in row 0 of column c, and
    // GetRowHeader(r) from the cell in column 0 of row r.
    void CellsAnswerTheirHeaders_data() {
        QTest::addColumn<QPoint>("cell");
        QTest::newRow("ordinary") << QPoint(3, 1);
        QTest::newRow("far, out of view") << QPoint(2000, 1999);
        QTest::newRow("column header") << QPoint(7, 0);
        QTest::newRow("row header") << QPoint(0, 5);
        QTest::newRow("corner") << QPoint(0, 0);
    }
    void CellsAnswerTheirHeaders() {
        QFETCH(QPoint, cell);
        for (int i = 0; i <= 2000; ++i) {
            grid_->SetCells(i, 0, std::to_string(i));
            grid_->SetCells(0, i, std::to_string(i));
        }
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_);
        QAccessibleTableInterface* cells = table->tableInterface();
        QVERIFY(table != nullptr && cells != nullptr);
        QAccessibleInterface* asked = cells->cellAt(cell.y(), cell.x());
        QVERIFY(asked != nullptr);
        QAccessibleTableCellInterface* at = asked->tableCellInterface();
        QVERIFY(at != nullptr);

        const QList<QAccessibleInterface*> columnHeaders = at->columnHeaderCells();
        QCOMPARE(columnHeaders.size(), 1);
        QCOMPARE(columnHeaders.first(), cells->cellAt(0, cell.x()));
        QCOMPARE(columnHeaders.first()->role(), QAccessible::ColumnHeader);
        QCOMPARE(columnHeaders.first()->text(QAccessible::Name), QString::number(cell.x()));
        const QList<QAccessibleInterface*> rowHeaders = at->rowHeaderCells();
        QCOMPARE(rowHeaders.size(), 1);
        QCOMPARE(rowHeaders.first(), cells->cellAt(cell.y(), 0));
        QCOMPARE(rowHeaders.first()->text(QAccessible::Name), QString::number(cell.y()));
        if (cell.y() > 0) QCOMPARE(rowHeaders.first()->role(), QAccessible::RowHeader);

        // As the bridge asks.
        QAccessibleInterface* top = cells->cellAt(0, cell.x());
        QAccessibleInterface* left = cells->cellAt(cell.y(), 0);
        QVERIFY(top != nullptr && left != nullptr);
        QAccessibleInterface* columnHeader =
            top->tableCellInterface()->columnHeaderCells().value(0);
        QVERIFY(columnHeader != nullptr);
        QCOMPARE(columnHeader->text(QAccessible::Name), QString::number(cell.x()));
        QAccessibleInterface* rowHeader = left->tableCellInterface()->rowHeaderCells().value(0);
        QVERIFY(rowHeader != nullptr);
        QCOMPARE(rowHeader->text(QAccessible::Name), QString::number(cell.y()));
    }

  private:
    [[nodiscard]] bool InView(int col, int row) const {
        return grid_->CellRect(col, row).intersects(grid_->viewport()->rect());
    }

    std::unique_ptr<QWidget> window_;
    TStringGrid* grid_ = nullptr;
};

ROUTEFINDER_QTEST_MAIN(GridAccessibilityTest)
#include "grid_accessibility_test.moc"
