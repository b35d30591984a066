// The grid's in-place editor driven through real key presses and mouse clicks on a shown window:
// how it opens and closes, typed keys through it to the grid's key hook, Escape putting back the
// cell's text, where it lies, and how it follows the grid's store.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QtTest>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "grid_window_fixture.h"
#include "support/qt_test_main.h"

using grid_testing::Handler;
using grid_testing::MakeHandler;
using vcl::Char;

// Each test here sends Qt key and mouse events to a freshly shown grid and then reads the result
// from the grid's cells, its current column and row, and its in-place editor. Keys go to whatever
// Focused() returns, so the same call reaches the grid while the editor is closed and the editor
// once it has taken the focus. Many tests rely on the starting state, in which the current cell is
// column 1, row 1 and no key hook is installed. Cell coordinates are given column first.
class InplaceEditTest : public grid_testing::GridWindowFixture {
    Q_OBJECT

  private slots:
    // QtTest runs init() and cleanup() around every test function and every data row, so no cell
    // text, hook or open editor carries over from one row to the next.
    void init() { ShowGridWindow(); }
    void cleanup() { CloseGridWindow(); }

    void TypedKeys_data() {
        QTest::addColumn<Handler>("handler");
        QTest::addColumn<bool>("startEditing");
        QTest::addColumn<QTestEventList>("keys");
        QTest::addColumn<QString>("expected");

        // Both helpers only record key clicks; nothing is sent until TypedKeys() replays the list
        // on the shown grid.
        const auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> k) {
            QTestEventList list;
            for (const auto& [key, modifiers] : k) list.addKeyClick(key, modifiers);
            return list;
        };
        const auto text = [](const char* typed) {
            QTestEventList list;
            list.addKeyClicks(QString::fromLatin1(typed));
            return list;
        };
        const auto rule = Handler::DigitsAndEnterMovesRight;
        QTest::newRow("digit replaces whole text") << rule << false << text("4") << "4";
        QTest::newRow("digits append after first") << rule << false << text("456") << "456";
        // Opening by a key selects the whole text, so Backspace empties "123" instead of leaving
        // "12".
        QTest::newRow("backspace clears selected text")
            << rule << false << keys({{Qt::Key_Backspace, {}}}) << "";
        QTest::newRow("letter dropped") << rule << false << text("a") << "123";
        QTest::newRow("minus dropped") << rule << false << text("-") << "123";
        QTest::newRow("space dropped") << rule << false << text(" ") << "123";
        QTest::newRow("comma dropped") << rule << false << text(",") << "123";
        // The 4 replaces "123", the dropped keys leave the text and cursor alone, and 5 and 6
        // append, giving "456".
        QTest::newRow("dropped keys between digits") << rule << false << text("4a-5 ,6") << "456";
        // The hook turns both letters into 1; the first replaces "123" and the second appends,
        // hence "11".
        QTest::newRow("handler replaces key")
            << Handler::LettersBecomeOne << false << text("ab") << "11";
        QTest::newRow("ctrl+v dropped by rule")
            << rule << true << keys({{Qt::Key_V, Qt::ControlModifier}}) << "123";
        QTest::newRow("ctrl+v pastes nothing when handler keeps it")
            << Handler::PassAll << true << keys({{Qt::Key_V, Qt::ControlModifier}}) << "123";
        QTest::newRow("f2 opens with whole text selected") << rule << true << text("8") << "8";
    }

    void TypedKeys() {
        QFETCH(Handler, handler);
        QFETCH(bool, startEditing);
        QFETCH(QTestEventList, keys);
        QFETCH(QString, expected);
        // The clipboard differs from the cell's "123", so a paste by either Ctrl+V row would show
        // in the result.
        QGuiApplication::clipboard()->setText(QStringLiteral("999"));
        grid_->OnKeyPress = MakeHandler(handler, grid_);
        grid_->SetCells(1, 1, "123");
        if (startEditing) {
            QTest::keyClick(Focused(), Qt::Key_F2);
            QVERIFY(grid_->EditorMode());
            QCOMPARE(grid_->InplaceEditor()->selectedText(), QStringLiteral("123"));
        }

        // Focused() is evaluated once, so the whole list goes to the widget that had the focus
        // before the first key, even if that key opens the editor.
        keys.simulate(Focused());

        // Cell and editor are compared separately because typing must reach the store at once, not
        // only when editing ends.
        QCOMPARE(QString::fromStdString(Cell(1, 1)), expected);
        QCOMPARE(grid_->InplaceEditor()->text(), expected);
        QVERIFY(grid_->EditorMode());  // even a dropped character opens the editor
        QCOMPARE(grid_->Col(), 1);
    }

    void EscapeRestoresTextOfWhenEditorOpened() {
        grid_->OnKeyPress = MakeHandler(Handler::DigitsAndEnterMovesRight, grid_);
        grid_->SetCells(1, 1, "12");
        std::vector<std::string> seenByHandler;
        auto rule = grid_->OnKeyPress;
        // The wrapper holds its own copy of the rule, since calling through OnKeyPress would now
        // call the wrapper itself. It records the cell before passing the key on, so each entry is
        // the text as it stood before that key took effect.
        grid_->OnKeyPress = [&, rule](vcl::TObject* sender, Char& key) {
            seenByHandler.emplace_back(grid_->Cells(1, 1));
            rule(sender, key);
        };

        QTest::keyClicks(Focused(), QStringLiteral("345"));
        QCOMPARE(Cell(1, 1), "345");  // written through while the editor is open
        QTest::keyClick(Focused(), Qt::Key_Escape);

        QCOMPARE(Cell(1, 1), "12");
        QVERIFY(!grid_->EditorMode());
        // The handler saw the typed text grow, then Escape after the restore.
        const std::vector<std::string> expected{"12", "3", "34", "12"};
        QCOMPARE(seenByHandler, expected);
    }

    void MovingKeysEndEditingKeepingText_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        // From column 2, row 2 of a 10 by 10 grid, each key should land on the column and row
        // given; Page Down reaches row 9, the last one.
        QTest::newRow("down") << int(Qt::Key_Down) << 2 << 3;
        QTest::newRow("up") << int(Qt::Key_Up) << 2 << 1;
        // After typing "42" the cursor stands behind the 2, so Right has no text left to cross and
        // leaves the cell.
        QTest::newRow("right at end of text") << int(Qt::Key_Right) << 3 << 2;
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 2 << 9;
    }

    void MovingKeysEndEditingKeepingText() {
        QFETCH(int, key);
        QFETCH(int, col);
        QFETCH(int, row);
        grid_->SetColCount(10);
        grid_->SetRowCount(10);
        grid_->Store().MoveCurrent(2, 2, false);
        QTest::keyClicks(Focused(), QStringLiteral("42"));
        QVERIFY(grid_->EditorMode());

        QTest::keyClick(Focused(), static_cast<Qt::Key>(key));

        QCOMPARE(grid_->Col(), col);
        QCOMPARE(grid_->Row(), row);
        QVERIFY(!grid_->EditorMode());
        QCOMPARE(Cell(2, 2), "42");
        QVERIFY(grid_->hasFocus());
    }

    void EnterAndF2OpenEditorWithoutTyping() {
        grid_->SetCells(1, 1, "77");
        // With no hook installed Enter toggles the editor: the first press opens it, the second
        // closes it, and the text stays as it was.
        QTest::keyClick(Focused(), Qt::Key_Return);
        QVERIFY(grid_->EditorMode());
        QCOMPARE(grid_->InplaceEditor()->selectedText(), QStringLiteral("77"));
        QTest::keyClick(Focused(), Qt::Key_Return);
        QVERIFY(!grid_->EditorMode());
        QTest::keyClick(Focused(), Qt::Key_F2);
        QVERIFY(grid_->EditorMode());
        QCOMPARE(Cell(1, 1), "77");
    }

    // The editor shows the text where the cell paints it, so nothing moves when editing starts
    // or ends.
    void EditorTextLiesWhereTheCellPaintsIt_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << "4807";
        QTest::newRow("one digit") << "1";
    }

    void EditorTextLiesWhereTheCellPaintsIt() {
        QFETCH(QString, text);
        grid_->SetCells(2, 2, text.toStdString());
        grid_->Store().MoveCurrent(2, 2, false);
        const QRect cell = grid_->CellRect(2, 2);
        const QRect painted = InkBounds(Render(), cell);
        QVERIFY(!painted.isEmpty());
        // InkBounds() starts scanning one pixel inside the cell, so these two checks require the
        // first scanned column and row to be free of ink; the box then measures text, not a
        // border.
        QVERIFY(painted.left() >= cell.left() + 2);
        QVERIFY(painted.top() >= cell.top() + 2);

        QTest::keyClick(Focused(), Qt::Key_F2);
        // F2 selects the whole text, and a selection's highlight could change which pixels count
        // as dark.
        QTest::keyClick(Focused(), Qt::Key_End);  // no selection
        QVERIFY(grid_->EditorMode());
        QVERIFY(!grid_->InplaceEditor()->hasSelectedText());
        // Moving the focus to the line edit leaves the editor open, which the check after the wait
        // confirms before the second rendering.
        next_->setFocus();  // no blinking cursor
        QVERIFY(QTest::qWaitFor([&] { return !grid_->GridFocused(); }));
        QVERIFY(grid_->EditorMode());

        QCOMPARE(InkBounds(Render(), cell), painted);
    }

    void DoubleClickOpensEditor() {
        grid_->SetCells(2, 2, "5");
        const QPoint at = grid_->CellRect(2, 2).center();
        QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(grid_->EditorMode());
        QCOMPARE(grid_->InplaceEditor()->geometry(), grid_->CellRect(2, 2));
        // The double click also selects the whole text, so 8 replaces the 5 rather than making
        // "58" or "85".
        QTest::keyClicks(Focused(), QStringLiteral("8"));
        QCOMPARE(Cell(2, 2), "8");
    }

    void ShrinkingWhileEditingClosesEditorAndKeepsText() {
        grid_->SetColCount(6);
        grid_->SetRowCount(6);
        grid_->Store().MoveCurrent(4, 4, false);
        QTest::keyClicks(Focused(), QStringLiteral("77"));
        QVERIFY(grid_->EditorMode());

        grid_->SetColCount(3);
        grid_->SetRowCount(3);

        QVERIFY(!grid_->EditorMode());
        QVERIFY(!grid_->InplaceEditor()->isVisible());
        // The current cell is pulled back from 4 to the last remaining index, 2, in both
        // directions.
        QCOMPARE(grid_->Col(), 2);
        QCOMPARE(grid_->Row(), 2);
        // Text outside the shrunken grid stays in the store: it can still be read here, and is
        // there again after the grid grows back.
        QCOMPARE(Cell(4, 4), "77");
        QTest::keyClicks(Focused(), QStringLiteral("5"));
        QCOMPARE(Cell(2, 2), "5");
        grid_->SetColCount(6);
        grid_->SetRowCount(6);
        QCOMPARE(Cell(4, 4), "77");
    }

    void WritingEditedCellUpdatesEditor() {
        QTest::keyClicks(Focused(), QStringLiteral("1"));
        grid_->SetCells(1, 1, "250");
        QCOMPARE(grid_->InplaceEditor()->text(), QStringLiteral("250"));
        // Escape goes back to the text from when the editor opened, here empty, not to the "250"
        // written by the program meanwhile.
        QTest::keyClick(Focused(), Qt::Key_Escape);
        QCOMPARE(Cell(1, 1), "");
    }

    void FixedCellsAreNeverEdited() {
        grid_->SetColCount(1);  // the fixed column goes, the current cell moves to column 0
        QCOMPARE(grid_->Store().FixedCols(), 0);
        QTest::keyClicks(Focused(), QStringLiteral("6"));
        // Only the column count changed, so the current cell keeps row 1 and the key lands in
        // column 0, row 1.
        QCOMPARE(Cell(0, 1), "6");

        grid_->SetColCount(4);
        grid_->SetRowCount(4);
        grid_->SetCells(0, 0, "corner");
        QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, grid_->CellRect(0, 0).center());
        QCOMPARE(Cell(0, 0), "corner");
    }

  private:
    // The box around the dark pixels inside a cell, leaving out its outermost pixels (the focus
    // rectangle).
    static QRect InkBounds(const QImage& image, const QRect& cell) {
        QRect bounds;
        // For a cell covering pixels 0 to 9, this leaves 1 to 8; QRect's right() and bottom() are
        // the last pixels inside, so the loops include them.
        const QRect inside = cell.adjusted(1, 1, -1, -1);
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                // Grey levels of 128 and above count as background, so faint edges of smoothed
                // glyphs do not widen the box. Uniting with the initial null rectangle yields just
                // the new pixel.
                if (qGray(image.pixel(x, y)) < 128) bounds |= QRect(x, y, 1, 1);
            }
        }
        return bounds;
    }
};

ROUTEFINDER_QTEST_MAIN(InplaceEditTest)
#include "inplace_edit_test.moc"
