// The grid driven through real key presses and mouse clicks on a shown window: moving, selecting,
// scrolling, painting, leaving by Tab, its hook's failures, the accessible table. Its in-place
// editor has its own file (inplace_edit_test.cpp).
#include "platform/vcl/string_grid.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "grid_window_fixture.h"
#include "support/qt_test_main.h"

using grid_testing::Handler;
using grid_testing::MakeHandler;
using vcl::Char;
using vcl::GridRect;
using vcl::TStringGrid;

// Qt Test runs each private slot as a test and, where a slot of the same name ending in _data
// exists, once per row of that table. Only slots are run, so the helper Fill sits in a plain
// private section.
class StringGridTest : public grid_testing::GridWindowFixture {
    Q_OBJECT

  private slots:
    // Runs before each test and again before each data row, as cleanup runs after each, so sizes,
    // texts and handlers set on the grid by one row do not reach the next.
    void init() { ShowGridWindow(); }
    void cleanup() { CloseGridWindow(); }

    void TypingAlongRowWithEnterMovingRight() {
        grid_->OnKeyPress = MakeHandler(Handler::DigitsAndEnterMovesRight, grid_);
        // The old texts prove that a typed digit replaces what the cell held: the first cell must
        // end as "5", not "115" or "511".
        grid_->SetCells(1, 1, "11");
        grid_->SetCells(2, 1, "22");
        grid_->SetCells(3, 1, "33");

        QTest::keyClick(Focused(), Qt::Key_5);
        QVERIFY(grid_->EditorMode());
        QTest::keyClick(Focused(), Qt::Key_Return);
        QCOMPARE(grid_->Col(), 2);
        QVERIFY(grid_->EditorMode());
        QTest::keyClick(Focused(), Qt::Key_7);
        QTest::keyClick(Focused(), Qt::Key_Return);
        QTest::keyClick(Focused(), Qt::Key_9);
        // Column 3 is the last of four, so this third Enter has nowhere to go: the current cell
        // stays and the editor closes, where the two before it moved right.
        QTest::keyClick(Focused(), Qt::Key_Return);

        QCOMPARE(Cell(1, 1), "5");
        QCOMPARE(Cell(2, 1), "7");
        QCOMPARE(Cell(3, 1), "9");
        QCOMPARE(grid_->Col(), 3);
        QCOMPARE(grid_->Row(), 1);
        QVERIFY(!grid_->EditorMode());
    }

    // The test makes the grid 10 x 10 with row 0 and column 0 fixed, so the current cell can be
    // anywhere from 1 to 9 each way. The rows that stop start on one of those limits.
    void Navigation_data() {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QPoint>("current");
        QTest::addColumn<QRect>("selection");  // left, top, right, bottom as x, y, w, h

        const auto keys = [](Qt::Key key, Qt::KeyboardModifiers modifiers, int times = 1) {
            QTestEventList list;
            for (int i = 0; i < times; ++i) list.addKeyClick(key, modifiers);
            return list;
        };
        QTest::newRow("right") << QPoint(2, 2) << keys(Qt::Key_Right, {}) << QPoint(3, 2)
                               << QRect(3, 2, 3, 2);
        QTest::newRow("left stops at fixed column")
            << QPoint(1, 2) << keys(Qt::Key_Left, {}) << QPoint(1, 2) << QRect(1, 2, 1, 2);
        QTest::newRow("up stops at fixed row")
            << QPoint(4, 1) << keys(Qt::Key_Up, {}) << QPoint(4, 1) << QRect(4, 1, 4, 1);
        QTest::newRow("down stops at last row")
            << QPoint(4, 9) << keys(Qt::Key_Down, {}) << QPoint(4, 9) << QRect(4, 9, 4, 9);
        // One page has to span at least the seven rows from 8 to 1 for this to hold, with the
        // fixed row stopping it there.
        QTest::newRow("page up") << QPoint(4, 8) << keys(Qt::Key_PageUp, {}) << QPoint(4, 1)
                                 << QRect(4, 1, 4, 1);
        QTest::newRow("home") << QPoint(5, 5) << keys(Qt::Key_Home, {}) << QPoint(1, 5)
                              << QRect(1, 5, 1, 5);
        QTest::newRow("end") << QPoint(5, 5) << keys(Qt::Key_End, {}) << QPoint(9, 5)
                             << QRect(9, 5, 9, 5);
        QTest::newRow("ctrl+home") << QPoint(5, 5) << keys(Qt::Key_Home, Qt::ControlModifier)
                                   << QPoint(1, 1) << QRect(1, 1, 1, 1);
        QTest::newRow("ctrl+end") << QPoint(5, 5) << keys(Qt::Key_End, Qt::ControlModifier)
                                  << QPoint(9, 9) << QRect(9, 9, 9, 9);
        QTest::newRow("shift+right twice extends")
            << QPoint(2, 2) << keys(Qt::Key_Right, Qt::ShiftModifier, 2) << QPoint(4, 2)
            << QRect(2, 2, 4, 2);
        // The anchor stays at row 4 while the current cell climbs to row 2. The selection is still
        // given with the smaller row as its top, so it reads 2 to 4.
        QTest::newRow("shift+up extends upwards")
            << QPoint(3, 4) << keys(Qt::Key_Up, Qt::ShiftModifier, 2) << QPoint(3, 2)
            << QRect(3, 2, 3, 4);
    }

    void Navigation() {
        QFETCH(QPoint, start);
        QFETCH(QTestEventList, keys);
        QFETCH(QPoint, current);
        QFETCH(QRect, selection);
        grid_->SetColCount(10);
        grid_->SetRowCount(10);
        // The last argument says whether the selection is extended. With false the anchor moves
        // too, so each row starts from a single selected cell.
        grid_->Store().MoveCurrent(start.x(), start.y(), false);

        keys.simulate(Focused());

        QCOMPARE(QPoint(grid_->Col(), grid_->Row()), current);
        const GridRect s = grid_->Store().Selection();
        // The QRect only carries four numbers here: right and bottom sit where width and height
        // belong, as in the data rows, so its own right() and contains() would mean nothing.
        QCOMPARE(QRect(s.left, s.top, s.right, s.bottom), selection);
        QVERIFY(!grid_->EditorMode());
    }

    void TabLeavesGrid_data() {
        QTest::addColumn<bool>("editing");
        QTest::newRow("editor closed") << false;
        QTest::newRow("editor open") << true;
    }

    void TabLeavesGrid() {
        QFETCH(bool, editing);
        grid_->SetEditorMode(editing);
        // Makes sure the mode was really taken; otherwise the "editor open" row could pass with
        // the editor closed.
        QCOMPARE(grid_->EditorMode(), editing);

        QTest::keyClick(Focused(), Qt::Key_Tab);

        // Waits with the event loop running, since the focus may change only after the key click
        // returns.
        QVERIFY(QTest::qWaitFor([&] { return next_->hasFocus(); }));
        // Tab goes to the next control and is not a move within the grid, so the current cell must
        // be where it started.
        QCOMPARE(grid_->Col(), 1);
        QCOMPARE(grid_->Row(), 1);
    }

    void MouseSelection_data() {
        QTest::addColumn<QPoint>("pressCell");
        QTest::addColumn<QPoint>("releaseCell");
        QTest::addColumn<QPoint>("current");
        QTest::addColumn<QRect>("selection");  // left, top, right, bottom
        QTest::addColumn<int>("clicks");
        QTest::newRow("click") << QPoint(3, 2) << QPoint(3, 2) << QPoint(3, 2) << QRect(3, 2, 3, 2)
                               << 1;
        QTest::newRow("drag down right")
            << QPoint(2, 1) << QPoint(4, 3) << QPoint(4, 3) << QRect(2, 1, 4, 3) << 1;
        // The pressed cell (4, 3) is the anchor and the current cell ends at (2, 2), so the
        // selection comes out ordered as 2, 2, 4, 3.
        QTest::newRow("drag up left")
            << QPoint(4, 3) << QPoint(2, 2) << QPoint(2, 2) << QRect(2, 2, 4, 3) << 1;
        // Column 0 cannot be selected, so a release over it counts as column 1 and the selection
        // spans columns 1 to 3.
        QTest::newRow("drag onto fixed column stops at first ordinary")
            << QPoint(3, 3) << QPoint(0, 3) << QPoint(1, 3) << QRect(1, 3, 3, 3) << 1;
        // A press on a fixed cell leaves the current cell at its start, (1, 1), and does not call
        // OnClick.
        QTest::newRow("fixed row does nothing")
            << QPoint(2, 0) << QPoint(2, 0) << QPoint(1, 1) << QRect(1, 1, 1, 1) << 0;
        QTest::newRow("fixed column does nothing")
            << QPoint(0, 3) << QPoint(0, 3) << QPoint(1, 1) << QRect(1, 1, 1, 1) << 0;
    }

    void MouseSelection() {
        QFETCH(QPoint, pressCell);
        QFETCH(QPoint, releaseCell);
        QFETCH(QPoint, current);
        QFETCH(QRect, selection);
        QFETCH(int, clicks);
        grid_->SetColCount(6);
        grid_->SetRowCount(6);
        int clicked = 0;
        grid_->OnClick = [&](vcl::TObject* sender) {
            // A failing QCOMPARE records the failure but returns from this lambda only, so the
            // test itself goes on.
            QCOMPARE(sender, grid_);
            ++clicked;
        };
        QWidget* view = grid_->viewport();
        const QPoint from = grid_->CellRect(pressCell.x(), pressCell.y()).center();
        const QPoint to = grid_->CellRect(releaseCell.x(), releaseCell.y()).center();

        QTest::mousePress(view, Qt::LeftButton, {}, from);
        // Goes through a point halfway, so a drag is seen as movement with the button down. For a
        // plain click both points are equal and the mouse stays in the pressed cell.
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);

        QCOMPARE(QPoint(grid_->Col(), grid_->Row()), current);
        const GridRect s = grid_->Store().Selection();
        QCOMPARE(QRect(s.left, s.top, s.right, s.bottom), selection);
        QCOMPARE(clicked, clicks);
        QVERIFY(!grid_->EditorMode());
    }

    // Held past an edge of the scrolling cells, a drag selection keeps scrolling on its own
    // until the button goes up or the mouse comes back into view.
    void DragPastAnEdgeKeepsScrolling_data() {
        QTest::addColumn<QPoint>("direction");    // -1, 0 or 1 across and down
        QTest::addColumn<bool>("overFixedPart");  // past the edge into the fixed row or column
        QTest::addColumn<bool>("comesBack");      // ends by coming back rather than letting go
        QTest::newRow("below") << QPoint(0, 1) << false << false;
        QTest::newRow("right") << QPoint(1, 0) << false << false;
        QTest::newRow("above the view") << QPoint(0, -1) << false << false;
        QTest::newRow("left of the view") << QPoint(-1, 0) << false << true;
        QTest::newRow("over the fixed row") << QPoint(0, -1) << true << false;
        QTest::newRow("over the fixed column") << QPoint(-1, 0) << true << true;
        QTest::newRow("below and right") << QPoint(1, 1) << false << true;
    }

    void DragPastAnEdgeKeepsScrolling() {
        QFETCH(QPoint, direction);
        QFETCH(bool, overFixedPart);
        QFETCH(bool, comesBack);
        grid_->SetColCount(80);
        grid_->SetRowCount(80);
        // Starts away from all four edges, so there is room to scroll whichever way the row asks.
        grid_->horizontalScrollBar()->setValue(30);
        grid_->verticalScrollBar()->setValue(30);
        QWidget* view = grid_->viewport();
        // A scroll bar value of 30 makes 31 the first scrolling column and row, so this is cell
        // (33, 33), clear of the top and left edges.
        const QPoint pressCell(grid_->LeftCol() + 2, grid_->TopRow() + 2);
        const QPoint from = grid_->CellRect(pressCell.x(), pressCell.y()).center();
        // Gives one coordinate of the point the mouse is dragged to. Towards the right or bottom
        // it is 15 pixels outside the view. Towards the left or top it is 15 outside, or 10
        // inside, which falls within the fixed column (64 wide) or row (24 high). With no
        // direction the pressed coordinate is kept.
        const auto past = [&](int towards, int inside, int extent) {
            if (towards > 0) return extent + 15;
            if (towards < 0) return overFixedPart ? 10 : -15;
            return inside;
        };
        const QPoint out(past(direction.x(), from.x(), view->width()),
                         past(direction.y(), from.y(), view->height()));
        // How far the view has scrolled the way the mouse went.
        const auto scrolled = [&](QPoint start) {
            const QPoint now(grid_->LeftCol(), grid_->TopRow());
            // An axis that is not dragged yields 99, so the minimum ignores it. On a diagonal the
            // slower axis decides: 5 columns right and 3 rows down count as 3.
            return std::min(direction.x() != 0 ? (now.x() - start.x()) * direction.x() : 99,
                            direction.y() != 0 ? (now.y() - start.y()) * direction.y() : 99);
        };

        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, out);
        // Taken after the move, so scrolling done by the move event itself does not count towards
        // the five cells awaited next.
        const QPoint afterMove(grid_->LeftCol(), grid_->TopRow());
        // The mouse stands still; the view goes on scrolling cell after cell.
        QVERIFY(QTest::qWaitFor([&] { return scrolled(afterMove) >= 5; }));
        // The selection reaches from the pressed cell to the cells scrolled into view.
        const GridRect s = grid_->Store().Selection();
        // Here the corners are given as two points, which QRect treats as inclusive, so contains()
        // also accepts a cell on the right or bottom border of the selection.
        QVERIFY(QRect(QPoint(s.left, s.top), QPoint(s.right, s.bottom)).contains(pressCell));
        const auto visible = grid_->VisibleRange();
        const QPoint current(grid_->Col(), grid_->Row());
        // The current cell has to follow the scrolling; if it stayed behind, the selection would
        // not reach the cells that have come into view.
        QVERIFY(
            QRect(QPoint(visible.leftCol, visible.topRow), QPoint(visible.lastCol, visible.lastRow))
                .contains(current));
        // The column changes only when dragging sideways, and the row only when dragging up or
        // down. For "below", the column stays the pressed one and the row must differ.
        QCOMPARE(current.x() == pressCell.x(), direction.x() == 0);
        QCOMPARE(current.y() == pressCell.y(), direction.y() == 0);

        // Coming back keeps the button down, so it shows that the position alone ends the
        // scrolling. In the other rows the release has to end it while the mouse is still outside.
        if (comesBack) {
            QTest::mouseMove(view, view->rect().center());
        } else {
            QTest::mouseRelease(view, Qt::LeftButton, {}, out);
        }
        const QPoint stopped(grid_->LeftCol(), grid_->TopRow());
        // Events are handled during the wait, so a scroll timer left running would move the view
        // and fail the comparison.
        QTest::qWait(300);
        QCOMPARE(QPoint(grid_->LeftCol(), grid_->TopRow()), stopped);
        // The button is still down in this case and has to be let go before the test ends.
        if (comesBack) QTest::mouseRelease(view, Qt::LeftButton, {}, view->rect().center());
    }

    void FarCellIsScrolledIntoViewWithFixedPartInPlace() {
        QVERIFY(!grid_->horizontalScrollBar()->isVisible());  // 4 x 4 fits
        Fill(2001, 2001);
        // Both scroll bars appear once the cells outgrow the control.
        QVERIFY(QTest::qWaitFor([&] { return grid_->horizontalScrollBar()->isVisible(); }));
        QVERIFY(QTest::qWaitFor([&] { return grid_->verticalScrollBar()->isVisible(); }));

        QTest::keyClick(Focused(), Qt::Key_End, Qt::ControlModifier);

        QCOMPARE(grid_->Col(), 2000);
        QCOMPARE(grid_->Row(), 2000);
        const QRect current = grid_->CellRect(2000, 2000);
        QVERIFY(!current.isEmpty());
        QVERIFY(grid_->viewport()->rect().contains(current));
        // A cell scrolled out of view has an empty rectangle, which other tests here use to tell
        // hidden cells from shown ones.
        QVERIFY(grid_->CellRect(1, 1).isEmpty());
        // The headers of the far cell stay at the top and left edges.
        QCOMPARE(grid_->CellRect(2000, 0), QRect(current.left(), 0, 64, 24));
        // The row header shares the far cell's top but keeps x at 0, just as the column header
        // above shares its left edge and keeps y at 0.
        QCOMPARE(grid_->CellRect(0, 2000), QRect(0, current.top(), 64, 24));
        const QImage image = Render();
        // CellRect only tells where the headers should be. The pixels show that they are really
        // painted there and not covered by scrolled cells.
        QCOMPARE(image.pixelColor(QPoint(current.left() + 40, 12)),
                 QColor(TStringGrid::kFixedColor));
        QCOMPARE(image.pixelColor(QPoint(32, current.top() + 18)),
                 QColor(TStringGrid::kFixedColor));

        // Typing there edits the far cell.
        QTest::keyClicks(Focused(), QStringLiteral("3"));
        // Fill left "4000" here, so this also shows that typing replaces the old text.
        QCOMPARE(Cell(2000, 2000), "3");
    }

    void ScrollBarMovesWholeCellsAndKeepsFixedPart() {
        Fill(2001, 2001);
        grid_->horizontalScrollBar()->setValue(100);
        grid_->verticalScrollBar()->setValue(500);

        // Scroll values count columns past the fixed one: value 0 shows column 1 first, so 100
        // shows column 101.
        QCOMPARE(grid_->LeftCol(), 101);
        QCOMPARE(grid_->TopRow(), 501);
        // The first scrolling cell starts one pixel after the fixed part: 64 + 1 across and 24 + 1
        // down.
        QCOMPARE(grid_->CellRect(101, 501), QRect(65, 25, 64, 24));
        QCOMPARE(grid_->CellRect(0, 0), QRect(0, 0, 64, 24));
        QCOMPARE(grid_->CellRect(0, 501), QRect(0, 25, 64, 24));
        // Row 501 is in view but column 50 is not, and one of the two being hidden is enough for
        // an empty rectangle.
        QVERIFY(grid_->CellRect(50, 501).isEmpty());
        // The current cell stays where it was.
        QCOMPARE(grid_->Col(), 1);
        QCOMPARE(grid_->Row(), 1);
    }

    void PaintsOnlyCellsInViewAndNotCellUnderEditor() {
        Fill(2001, 2001);
        // A set, so a cell painted more than once still counts as one.
        std::set<std::pair<int, int>> drawn;
        grid_->OnDrawCell = [&](vcl::TObject*, int col, int row, const vcl::TRect& rect,
                                vcl::TGridDrawState state) {
            drawn.emplace(col, row);
            const bool fixed = col == 0 || row == 0;
            // QFAIL returns from the lambda only. The failure is recorded and painting goes on
            // with the next cell.
            if (fixed != ((state & vcl::gdFixed) != 0)) QFAIL("fixed state");
            const QRect expected = grid_->CellRect(col, row);
            // QRect's right() and bottom() are the last pixel inside, while TRect's are one past
            // it. For cell (0, 0), 64 pixels wide, right() is 63 and rect.right is 64.
            if (rect.left != expected.left() || rect.top != expected.top() ||
                rect.right != expected.right() + 1 || rect.bottom != expected.bottom() + 1) {
                QFAIL("rectangle");
            }
        };
        grid_->SetEditorMode(true);
        // Forgets cells painted up to now, among them perhaps cell (1, 1) from before the editor
        // covered it.
        drawn.clear();

        Render();

        const auto view = grid_->VisibleRange();
        // Both ends are inclusive, which adds one, and the fixed column adds another: columns 1 to
        // 5 in view make 5 - 1 + 2 = 6.
        const auto cols = view.lastCol - view.leftCol + 2;  // the fixed column too
        const auto rows = view.lastRow - view.topRow + 2;
        // The one cell left out is the current one, (1, 1), which lies under the open editor.
        QCOMPARE(static_cast<int>(drawn.size()), cols * rows - 1);
        QVERIFY(!drawn.contains({1, 1}));
        QVERIFY(drawn.contains({0, 0}));
        QVERIFY(drawn.contains({view.lastCol, view.lastRow}));
        QVERIFY(!drawn.contains({view.lastCol + 1, 1}));
    }

    // A cell of megabytes paints exactly as the start of its text that fills the cell would:
    // only what the cell can show is laid out, and none of what it shows is lost.
    void ALongTextPaintsAsTheStartThatFillsTheCell_data() {
        // Each piece is repeated until the text reaches 4 MiB. The pieces differ in how characters
        // and bytes map to width: marks take no room of their own, and line breaks and tabs are
        // not ordinary glyphs.
        QTest::addColumn<QString>("piece");
        QTest::newRow("latin") << QString("W");
        QTest::newRow("cyrillic and punctuation") << QString("Привет, мир! ");
        QTest::newRow("combining marks") << QString("e\u0301\u0302");
        QTest::newRow("line breaks and tabs") << QString("a\n\tb ");
    }
    void ALongTextPaintsAsTheStartThatFillsTheCell() {
        QFETCH(QString, piece);
        const std::string unit = piece.toStdString();
        std::string text;
        while (text.size() < (4u << 20)) text += unit;
        grid_->SetColCount(6);
        grid_->SetRowCount(6);
        // Moves the current cell away, so that (2, 1) is painted as an ordinary cell and only its
        // text can change the picture.
        grid_->Store().MoveCurrent(5, 5, false);
        grid_->SetCells(2, 1, text);
        const QImage whole = Render();
        // As many characters as the cell is wide in pixels: more than it can show.
        const int width = grid_->CellRect(2, 1).width();
        // left() counts UTF-16 units, so a cell 64 pixels wide gets 64 of them. All the pieces use
        // characters of one unit each, so the cut cannot split a surrogate pair.
        const QString start = QString::fromStdString(text).left(width);
        grid_->SetCells(2, 1, start.toStdString());
        QCOMPARE(Render(), whole);
        grid_->SetCells(2, 1, "");
        QVERIFY(Render() != whole);  // the text is painted at all
    }

    void CellColours() {
        grid_->SetColCount(6);
        grid_->SetRowCount(6);
        grid_->Store().MoveCurrent(4, 3, false);
        grid_->Store().MoveCurrent(2, 2, true);  // selection 2..4 x 2..3, current (2, 2)
        const QImage image = Render();
        const auto colourAt = [&](int col, int row) {
            // A point well inside the 64 x 24 cell, away from its borders.
            return image.pixelColor(grid_->CellRect(col, row).topLeft() + QPoint(40, 15));
        };
        const QColor highlight = grid_->palette().color(QPalette::Highlight);
        QCOMPARE(colourAt(0, 0), QColor(TStringGrid::kFixedColor));
        QCOMPARE(colourAt(3, 0), QColor(TStringGrid::kFixedColor));
        QCOMPARE(colourAt(0, 4), QColor(TStringGrid::kFixedColor));
        QCOMPARE(colourAt(5, 5), QColor(TStringGrid::kCellColor));
        QCOMPARE(colourAt(4, 3), highlight);
        QCOMPARE(colourAt(2, 2), QColor(TStringGrid::kCellColor));  // current while focused

        next_->setFocus();
        // The colour of the current cell depends on the focus, so the next picture must wait until
        // the grid has lost it.
        QVERIFY(QTest::qWaitFor([&] { return !grid_->GridFocused(); }));
        // Without the focus the current cell is painted like the rest of the selection.
        QCOMPARE(Render().pixelColor(grid_->CellRect(2, 2).topLeft() + QPoint(40, 15)), highlight);
    }

    void FailingHandlerIsReportedAndGridGoesOn() {
        std::vector<std::string> reported;
        vcl::SetExceptionHandler(
            [&](const std::exception& error) { reported.emplace_back(error.what()); });
        // Throws without changing the key, so the "4" is still typed into the cell after the
        // failure is reported.
        grid_->OnKeyPress = [](vcl::TObject*, Char&) { throw std::runtime_error("broken"); };

        QTest::keyClicks(Focused(), QStringLiteral("4"));
        // The handler refers to the local vector, so it has to be removed before the vector goes.
        // This comes ahead of the checks because a failing QCOMPARE leaves the function at once.
        vcl::SetExceptionHandler({});

        QCOMPARE(reported, std::vector<std::string>{"broken"});
        QCOMPARE(Cell(1, 1), "4");
    }

    void AccessibleTable() {
        grid_->SetColCount(5);
        grid_->SetRowCount(4);
        grid_->SetCells(2, 0, "2");
        grid_->SetCells(0, 3, "3");
        grid_->SetCells(2, 3, "17");
        grid_->Store().MoveCurrent(2, 3, false);

        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid_);
        QVERIFY(table != nullptr);
        QCOMPARE(table->role(), QAccessible::Table);
        QAccessibleTableInterface* tableIface = table->tableInterface();
        QVERIFY(tableIface != nullptr);
        QCOMPARE(tableIface->columnCount(), 5);
        QCOMPARE(tableIface->rowCount(), 4);
        // Fixed cells are children too: 5 columns by 4 rows make 20.
        QCOMPARE(table->childCount(), 20);
        QCOMPARE(tableIface->columnDescription(2), QStringLiteral("2"));
        QCOMPARE(tableIface->rowDescription(3), QStringLiteral("3"));

        // Qt's table interface takes row, then column, the reverse of the grid's own order: this
        // is the cell the grid calls (2, 3).
        QAccessibleInterface* cell = tableIface->cellAt(3, 2);
        QVERIFY(cell != nullptr);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("17"));
        QCOMPARE(cell->role(), QAccessible::Cell);
        // Children are numbered row by row, so row 3, column 2 of five columns is 3 * 5 + 2 = 17.
        QCOMPARE(table->indexOfChild(cell), 17);
        // This compares pointers: however a cell is reached, the table must hand out the same
        // interface object.
        QCOMPARE(table->child(17), cell);
        QCOMPARE(table->focusChild(), cell);
        QVERIFY(cell->state().focused);
        QVERIFY(cell->state().selected);
        QCOMPARE(cell->parent(), table);
        const auto headers = cell->tableCellInterface()->columnHeaderCells();
        QCOMPARE(headers.size(), 1);
        QCOMPARE(headers.first()->role(), QAccessible::ColumnHeader);
        QCOMPARE(headers.first()->text(QAccessible::Name), QStringLiteral("2"));
        QCOMPARE(cell->tableCellInterface()->rowHeaderCells().first()->text(QAccessible::Name),
                 QStringLiteral("3"));
        // Accessible rectangles and childAt() use screen coordinates, so the cell's place in the
        // viewport has to be mapped first.
        const QRect onScreen(grid_->viewport()->mapToGlobal(grid_->CellRect(2, 3).topLeft()),
                             QSize(64, 24));
        QCOMPARE(cell->rect(), onScreen);
        QCOMPARE(table->childAt(onScreen.center().x(), onScreen.center().y()), cell);

        // Typed text is what the tools read; a shrunk table no longer has the cell.
        QTest::keyClicks(Focused(), QStringLiteral("9"));
        QCOMPARE(cell->text(QAccessible::Value), QStringLiteral("9"));
        grid_->SetRowCount(3);
        QCOMPARE(tableIface->rowCount(), 3);
        // Three rows leave only 0 to 2. The interface obtained earlier may still be held by a
        // tool, so it must answer that it is no longer valid, while asking for the cell anew gives
        // null.
        QVERIFY(!cell->isValid());
        QVERIFY(tableIface->cellAt(3, 2) == nullptr);
    }

  private:
    // Gives each cell the sum of its column and row as text, headers included. At 2001 x 2001 that
    // is about four million cells, the last one holding "4000".
    void Fill(int cols, int rows) {
        grid_->SetColCount(cols);
        grid_->SetRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) grid_->SetCells(c, r, std::to_string(c + r));
        }
    }
};

// Q_OBJECT in a .cpp file needs the moc output included after the class; without it the
// meta-object that lists the test slots would be undefined.
ROUTEFINDER_QTEST_MAIN(StringGridTest)
#include "string_grid_test.moc"
