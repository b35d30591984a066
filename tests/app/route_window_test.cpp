// "Найти маршрут" through the window: counts and lengths typed with real keys, the button
// clicked with the mouse, the route field read back; the warning and error boxes it opens.
#include <QMessageBox>
#include <QtTest>
#include <memory>

#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"

using testing_support::Dismiss;
using testing_support::ModalBoxWatcher;

// Each test follows one path: SetUp types the count and presses Button1, TypeLengths fills the
// cells, and FindRouteWithoutBox or ExpectWarning presses Button2 and judges the result. The
// application lives for the whole run, while init and cleanup give every data row its own form, so
// no table or route carries over.
class RouteWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { application_ = testing_support::StartApplication(); }
    void cleanupTestCase() { application_.reset(); }

    void init() {
        // The application from initTestCase must already exist. Qt Test calls init before each
        // data row, not just before each function.
        form_ = std::make_unique<TForm1>();
        QVERIFY(testing_support::ShowWindow(form_.get()));
    }
    void cleanup() { form_.reset(); }

    // Each row lists the lengths right of the diagonal, from the cell next to it onwards.
    void Routes_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("route");
        QTest::newRow("two bases") << "2" << QStringList{"7"} << "1->2";
        QTest::newRow("direct road") << "3" << QStringList{"5 2", "4"} << "1->3";
        QTest::newRow("through the middle") << "3" << QStringList{"1 5", "1"} << "1->2->3";
        // From base 1 the nearest is base 2 at 1, and from there base 3 costs 10. The expected
        // route totals 11 although the direct road is 2, because the walk picks the nearest base
        // at each step.
        QTest::newRow("nearest, not shortest") << "3" << QStringList{"1 2", "10"} << "1->2->3";
        // Bases 2 and 3 are both 4 away; the later one wins, and as it is the last base the walk
        // ends there.
        QTest::newRow("tie to the higher base") << "3" << QStringList{"4 4", "1"} << "1->3";
        // From base 1 the lengths are 3, 1 and 6, so base 3 is next, then base 4 at 5. Base 2 is
        // never visited: the route ends at the last base, not when all have been passed.
        QTest::newRow("four bases") << "4" << QStringList{"3 1 6", "2 2", "5"} << "1->3->4";
        // "00" counts as a length of zero, shorter than 5, so the walk goes straight to base 3.
        // Just "0", as in the next row, means no road.
        QTest::newRow("00 and 05 are lengths") << "3" << QStringList{"05 00", "1"} << "1->3";
        QTest::newRow("no road to base 2") << "3" << QStringList{"0 4", "1"} << "1->3";
    }

    void Routes() {
        QFETCH(QString, count);
        QFETCH(QStringList, rows);
        QFETCH(QString, route);
        SetUp(count);
        TypeLengths(rows);
        QCOMPARE(FindRouteWithoutBox(), route);
    }

    void PressingTwiceGivesTheSameRoute() {
        SetUp("4");
        TypeLengths({"3 1 6", "2 2", "5"});
        QCOMPARE(FindRouteWithoutBox(), QStringLiteral("1->3->4"));
        // The second search must start afresh: text added to the old route, or bases still marked
        // as passed, would change the result.
        QCOMPARE(FindRouteWithoutBox(), QStringLiteral("1->3->4"));
    }

    void Warnings_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("warning");
        // The brackets hold the column, then the row. Row 1 is complete here, so the blank cell is
        // column 3 of row 2.
        QTest::newRow("empty cell") << "3" << QStringList{"5 2"} << "Введите город![3,2]";
        // With no rows given TypeLengths does nothing, and the first blank cell is column 2 of row
        // 1.
        QTest::newRow("nothing typed") << "3" << QStringList{} << "Введите город![2,1]";
        QTest::newRow("no road on from base 2")
            << "4" << QStringList{"1 5 6", "0 0", "1"}
            << "Маршрут не найден: из базы 2 нет дороги к новой базе!";
    }

    void Warnings() {
        QFETCH(QString, count);
        QFETCH(QStringList, rows);
        QFETCH(QString, warning);
        SetUp(count);
        TypeLengths(rows);
        ExpectWarning(warning);
    }

    // The count is read from the field each time, confirmed with "ОК" or not.
    void CountFromTheField_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("warning");
        QTest::newRow("as set up") << "3"
                                   << "1->3"
                                   << "";
        // The table still has three bases, so column 1, row 4 lies outside it and is reported as
        // blank.
        QTest::newRow("one more") << "4"
                                  << ""
                                  << "Введите город![1,4]";
        // With the count 2 the walk ends at base 2, though the table still has a third base.
        QTest::newRow("one less") << "2"
                                  << "1->2"
                                  << "";
        QTest::newRow("one") << "1"
                             << ""
                             << "Количество баз должно быть от 2 до 2000!";
        QTest::newRow("0") << "0"
                           << ""
                           << "Количество баз должно быть от 2 до 2000!";
        QTest::newRow("2001") << "2001"
                              << ""
                              << "Количество баз должно быть от 2 до 2000!";
    }

    void CountFromTheField() {
        QFETCH(QString, count);
        QFETCH(QString, route);
        QFETCH(QString, warning);
        SetUp("3");
        TypeLengths({"5 2", "4"});
        // Proves that the table is good before the count changes, and leaves a route in the field,
        // so ExpectWarning can see it being cleared.
        QCOMPARE(FindRouteWithoutBox(), QStringLiteral("1->3"));
        TypeCount(count);
        // An empty warning column marks the rows that expect a route.
        if (warning.isEmpty()) {
            QCOMPARE(FindRouteWithoutBox(), route);
        } else {
            ExpectWarning(warning);
        }
    }

    // A failed conversion goes to the error box; the route field keeps what was written before.
    void ErrorBoxes_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("route");
        // The field holds "1->2" from the earlier search, yet it is expected to be empty: the old
        // route goes before the count is converted.
        QTest::newRow("empty count") << ""
                                     << "'' is not a valid integer value."
                                     << "";
        // The walk goes from base 1 to base 2 over the length 1 and fails on the oversized length
        // in row 2. By then the field holds "1->", base 2 not yet added.
        QTest::newRow("length too large") << "4"
                                          << "'99999999999' is not a valid integer value."
                                          << "1->";
    }

    void ErrorBoxes() {
        QFETCH(QString, count);
        QFETCH(QString, message);
        QFETCH(QString, route);
        SetUp("4");
        TypeLengths({"1 5 6", "1 99999999999", "2"});
        // With the count 2 the oversized length in row 2 does not matter, so this search succeeds
        // and puts a route in the field.
        TypeCount("2");
        QCOMPARE(FindRouteWithoutBox(), QStringLiteral("1->2"));
        TypeCount(count);
        ModalBoxWatcher watcher(Dismiss::EnterKey);
        const auto box = watcher.Run([this] { ClickFindRoute(); });
        // Ends the test when no box opened, before the optional is read below.
        QVERIFY(box.has_value());
        QVERIFY(!watcher.DismissedByForce());
        QCOMPARE(box->caption, QString::fromStdString(application_->Title()));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->text, message);
        QCOMPARE(form_->Edit2->text(), route);
    }

    // A length typed below the diagonal is a road back, one on the diagonal a road from a base to
    // itself; when it is the shortest road out of a base the walk cannot go on, and the warning
    // names the case rather than saying that no road exists.
    void ShortestRoadBackHasItsOwnWarning_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QPoint>("back");  // the cell (column, row) of the road back
        QTest::addColumn<QString>("warning");
        // The road back is always given the length 4. From base 2 it beats the 5 to base 3, so the
        // shortest road leads to base 1, already passed.
        QTest::newRow("to base 1")
            << "3" << QStringList{"1 9", "5"} << QPoint(1, 2)
            << "Маршрут не найден: из базы 2 кратчайшая дорога ведёт в уже пройденную базу 1!";
        // The walk goes 1, 2, 3 over lengths of 1; from base 3 the way back costs 4 and the way on
        // 8.
        QTest::newRow("to base 2 from base 3")
            << "4" << QStringList{"1 9 9", "1 9", "8"} << QPoint(2, 3)
            << "Маршрут не найден: из базы 3 кратчайшая дорога ведёт в уже пройденную базу 2!";
        // The "0" removes the road to base 3, so the road back is the shortest because it is the
        // only one.
        QTest::newRow("only road out of base 2 leads back")
            << "3" << QStringList{"1 5", "0"} << QPoint(1, 2)
            << "Маршрут не найден: из базы 2 кратчайшая дорога ведёт в уже пройденную базу 1!";
        QTest::newRow("to itself on the diagonal")
            << "3" << QStringList{"1 9", "5"} << QPoint(2, 2)
            << "Маршрут не найден: из базы 2 кратчайшая дорога ведёт в неё саму!";
    }

    void ShortestRoadBackHasItsOwnWarning() {
        QFETCH(QString, count);
        QFETCH(QStringList, rows);
        QFETCH(QPoint, back);
        QFETCH(QString, warning);
        SetUp(count);
        TypeLengths(rows);
        auto* grid = form_->StringGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->CellRect(back.x(), back.y()).center());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Makes sure the digit replaced what the cell held before; a longer number would change
        // which road is shortest.
        QCOMPARE(QString::fromUtf8(grid->Cells(back.x(), back.y())), QStringLiteral("4"));
        ExpectWarning(warning);
    }

  private:
    void TypeCount(const QString& count) {
        // Changes the field without confirming it, which CountFromTheField and ErrorBoxes rely on
        // to keep the table at its old size.
        form_->Edit1->setFocus();
        QTest::keyClick(form_->Edit1, Qt::Key_End);
        while (!form_->Edit1->text().isEmpty()) QTest::keyClick(form_->Edit1, Qt::Key_Backspace);
        QTest::keyClicks(form_->Edit1, count);
        QCOMPARE(form_->Edit1->text(), count);
    }

    void SetUp(const QString& count) {
        TypeCount(count);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        // The button is disabled in a new form, so this shows that the count was accepted far
        // enough to search.
        QVERIFY(form_->Button2->Enabled());
    }

    // Clicks the cell right of the diagonal in each row, then types each length and Enter,
    // which moves the editor on to the next cell of the row.
    void TypeLengths(const QStringList& rows) {
        auto* grid = form_->StringGrid1;
        for (int row = 1; row <= rows.size(); ++row) {
            const QStringList lengths = rows[row - 1].split(' ');
            const QRect cell = grid->CellRect(row + 1, row);
            // A cell out of view has an empty rectangle and could not be clicked, so the tables
            // used here must fit the window.
            QVERIFY(!cell.isEmpty());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            for (int i = 0; i < lengths.size(); ++i) {
                QTest::keyClicks(QApplication::focusWidget(), lengths[i]);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                // Compares the text as typed, so "05" must stay "05". It also catches an Enter
                // that did not move on to the next column: in row 2 the first length belongs in
                // column 3, the second in column 4.
                QCOMPARE(QString::fromUtf8(grid->Cells(row + 1 + i, row)), lengths[i]);
            }
        }
    }

    void ClickFindRoute() { QTest::mouseClick(form_->Button2, Qt::LeftButton); }

    // Clicks "Найти маршрут", fails if a box opens, and returns the route field's text.
    QString FindRouteWithoutBox() {
        const auto box = ModalBoxWatcher().Run([this] { ClickFindRoute(); });
        if (box) qWarning() << "unexpected box:" << box->caption << box->text;
        // "<box>" can never equal a route, so the caller's comparison fails when a box opened, and
        // the log line above tells which one it was.
        return box ? QStringLiteral("<box>") : form_->Edit2->text();
    }

    void ExpectWarning(const QString& warning) {
        ModalBoxWatcher watcher(Dismiss::ClickOk);
        const auto box = watcher.Run([this] { ClickFindRoute(); });
        QVERIFY(box.has_value());
        // The click on the box's button has to be what closed it; a box the watcher had to force
        // shut fails the test.
        QVERIFY(!watcher.DismissedByForce());
        QCOMPARE(box->caption, QStringLiteral("Внимание"));
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->text, warning);
        QCOMPARE(box->owner, static_cast<QWidget*>(form_.get()));
        // The route field must be empty after a warning, even if an earlier search had filled it.
        QCOMPARE(form_->Edit2->text(), QString());
    }

    std::unique_ptr<vcl::TApplication> application_;
    std::unique_ptr<TForm1> form_;
};

ROUTEFINDER_QTEST_MAIN(RouteWindowTest)
#include "route_window_test.moc"
