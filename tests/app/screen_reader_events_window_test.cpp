// What a screen reader is told while a user works the window from the keyboard: the events the
// window sends, caught where Qt hands them to the platform's bridge, with the object each one names
// read at the moment it is sent.
#include <QAccessible>
#include <QMessageBox>
#include <QtTest>
#include <memory>
#include <optional>
#include <vector>

#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "platform/vcl/message_boxes.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"

namespace {

// One event as a screen reader receives it.
struct Heard {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject* object = nullptr;
    int child = -1;
    QAccessible::Id id = 0;  // the named object's identity for the tools
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString description;
    QString message;  // an announcement's text
    // The table cell it is or stands for, with its headers' texts; -1 when none.
    int col = -1;
    int row = -1;
    QString colHeader;
    QString rowHeader;
    // The cell it lies in, when its parent is a cell.
    int parentCol = -1;
    int parentRow = -1;
};

std::vector<Heard> heard;
bool listening = false;

QString HeaderText(const QList<QAccessibleInterface*>& headers) {
    return headers.size() == 1 ? headers.first()->text(QAccessible::Name) : QStringLiteral("?");
}

void Listen(QAccessibleEvent* event) {
    if (!listening) return;
    Heard h;
    h.type = event->type();
    h.object = event->object();
    h.child = event->child();
    QAccessibleInterface* iface = event->accessibleInterface();
    if (iface != nullptr) {
        h.id = QAccessible::uniqueId(iface);
        h.role = iface->role();
        h.name = iface->text(QAccessible::Name);
        h.description = iface->text(QAccessible::Description);
        if (QAccessibleTableCellInterface* cell = iface->tableCellInterface()) {
            h.col = cell->columnIndex();
            h.row = cell->rowIndex();
            h.colHeader = HeaderText(cell->columnHeaderCells());
            h.rowHeader = HeaderText(cell->rowHeaderCells());
        }
        QAccessibleInterface* parent = iface->parent();
        if (QAccessibleTableCellInterface* cell =
                parent != nullptr ? parent->tableCellInterface() : nullptr) {
            h.parentCol = cell->columnIndex();
            h.parentRow = cell->rowIndex();
        }
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement) {
        h.message = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
    }
#endif
    heard.push_back(h);
}

std::vector<Heard> Of(QAccessible::Event type) {
    std::vector<Heard> found;
    for (const Heard& h : heard) {
        if (h.type == type) found.push_back(h);
    }
    return found;
}

}  // namespace

class ScreenReaderEventsWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        application_ = testing_support::StartApplication();
        QAccessible::installUpdateHandler(&Listen);
        // On once the platform has found the accessibility bus (with_accessibility_bus.sh).
        QVERIFY(QTest::qWaitFor([] { return QAccessible::isActive(); }));
    }
    void cleanupTestCase() {
        listening = false;
        QAccessible::installUpdateHandler(nullptr);
        application_.reset();
    }

    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(testing_support::ShowWindow(form_.get()));
        listening = true;
    }
    void cleanup() {
        listening = false;
        heard.clear();
        form_.reset();
    }

    // Every key that moves the current cell tells it: the table's active descendant and a focus
    // event, both for the table with the cell's child index, as item views send them. On a
    // 30-base table, a page is the rows the view shows in full.
    void EveryMoveTellsTheCell_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QPoint>("to");
        const int none = Qt::NoModifier;
        const int control = Qt::ControlModifier;
        QTest::newRow("Right") << QPoint(2, 3) << int(Qt::Key_Right) << none << QPoint(3, 3);
        QTest::newRow("Left") << QPoint(2, 3) << int(Qt::Key_Left) << none << QPoint(1, 3);
        QTest::newRow("Down") << QPoint(2, 3) << int(Qt::Key_Down) << none << QPoint(2, 4);
        QTest::newRow("Up") << QPoint(2, 3) << int(Qt::Key_Up) << none << QPoint(2, 2);
        QTest::newRow("Home") << QPoint(5, 3) << int(Qt::Key_Home) << none << QPoint(1, 3);
        QTest::newRow("End") << QPoint(5, 3) << int(Qt::Key_End) << none << QPoint(30, 3);
        QTest::newRow("Ctrl+Home") << QPoint(5, 7) << int(Qt::Key_Home) << control << QPoint(1, 1);
        QTest::newRow("Ctrl+End") << QPoint(5, 7) << int(Qt::Key_End) << control << QPoint(30, 30);
        QTest::newRow("Page Down")
            << QPoint(4, 1) << int(Qt::Key_PageDown) << none << QPoint(4, -1);
        QTest::newRow("Page Up") << QPoint(4, 30) << int(Qt::Key_PageUp) << none << QPoint(4, -1);
    }
    void EveryMoveTellsTheCell() {
        QFETCH(QPoint, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QPoint, to);
        SetUp("30");
        auto* grid = form_->StringGrid1;
        grid->setFocus();
        grid->Store().MoveCurrent(from.x(), from.y(), false);
        QCoreApplication::processEvents();
        heard.clear();

        QTest::keyClick(grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
        // A page's length depends on the font: the row is where the grid went, away from the start.
        if (to.y() < 0) {
            QVERIFY(grid->Row() != from.y());
            to.setY(grid->Row());
        }
        QCOMPARE(QPoint(grid->Col(), grid->Row()), to);
        ExpectCellTold(to);
    }

    // A click on a cell, Tab into the table and Escape out of an editor tell the cell too; the
    // table's own focus event, which Qt sends when it takes the focus, comes first.
    void ClickTellsTheCell() {
        SetUp("4");
        auto* grid = form_->StringGrid1;
        heard.clear();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 2).center());
        QCoreApplication::processEvents();
        ExpectCellTold(QPoint(3, 2));
    }
    void TabIntoTheTableTellsTheCell() {
        SetUp("4");
        auto* grid = form_->StringGrid1;
        grid->Store().MoveCurrent(2, 3, false);
        form_->Edit1->setFocus();
        QCoreApplication::processEvents();
        heard.clear();
        QTest::keyClick(form_->Edit1, Qt::Key_Backtab, Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), grid);
        ExpectCellTold(QPoint(2, 3));
    }
    void EscapeOutOfTheEditorTellsTheCell() {
        SetUp("4");
        auto* grid = form_->StringGrid1;
        ClickCell(3, 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        QVERIFY(grid->EditorMode());
        QCoreApplication::processEvents();
        heard.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!grid->EditorMode());
        ExpectCellTold(QPoint(3, 2));
        // The cell lost its child: the editor's object is gone from it.
        const auto gone = Of(QAccessible::ObjectDestroyed);
        QCOMPARE(gone.size(), std::size_t{1});
        QCOMPARE(gone[0].object, grid->InplaceEditor());
        QCOMPARE(QPoint(gone[0].parentCol, gone[0].parentRow), QPoint(3, 2));
    }

    // Each time the editor opens it is a new object, created as the child of the cell it edits,
    // its parent changed to that cell, then focused; its description names the row and column
    // by their bases. The object of the cell it left is destroyed, which removes it from there.
    // Rows: how the editor comes to the cell.
    void EditorNamesTheCellItEdits_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QPoint>("before");  // the cell edited before
        QTest::addColumn<QPoint>("cell");
        QTest::newRow("Enter moves it right") << "enter" << QPoint(2, 1) << QPoint(3, 1);
        QTest::newRow("typing after another cell was edited")
            << "down, left, type" << QPoint(4, 1) << QPoint(3, 2);
        QTest::newRow("F2 after a click") << "click, F2" << QPoint(4, 3) << QPoint(2, 1);
    }
    void EditorNamesTheCellItEdits() {
        QFETCH(QString, how);
        QFETCH(QPoint, before);
        QFETCH(QPoint, cell);
        SetUp("4");
        auto* grid = form_->StringGrid1;
        auto* editor = grid->InplaceEditor();
        ClickCell(before.x(), before.y());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
        QVERIFY(grid->EditorMode());
        QCoreApplication::processEvents();
        const QAccessible::Id previous =
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(editor));
        heard.clear();

        if (how == "enter") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else if (how == "down, left, type") {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_7);
        } else {
            ClickCell(cell.x(), cell.y());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        }
        QCoreApplication::processEvents();
        QVERIFY(grid->EditorMode());
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(QPoint(grid->Col(), grid->Row()), cell);

        const auto gone = Of(QAccessible::ObjectDestroyed);
        QCOMPARE(gone.size(), std::size_t{1});
        QCOMPARE(gone[0].id, previous);
        QCOMPARE(QPoint(gone[0].parentCol, gone[0].parentRow), before);

        const auto created = Of(QAccessible::ObjectCreated);
        const auto moved = Of(QAccessible::ParentChanged);
        QCOMPARE(created.size(), std::size_t{1});
        QCOMPARE(moved.size(), std::size_t{1});
        for (const Heard& h : {created[0], moved[0]}) {
            QCOMPARE(h.object, editor);
            QVERIFY(h.id != previous);
            QCOMPARE(QPoint(h.parentCol, h.parentRow), cell);
        }

        // The last focus event: the new object, answering its cell's place and headers.
        const auto focus = Of(QAccessible::Focus);
        QVERIFY(!focus.empty());
        const Heard& told = focus.back();
        QCOMPARE(told.object, editor);
        QCOMPARE(told.id, created[0].id);
        QCOMPARE(told.role, QAccessible::EditableText);
        QCOMPARE(QPoint(told.col, told.row), cell);
        QCOMPARE(QPoint(told.parentCol, told.parentRow), cell);
        QCOMPARE(told.colHeader, QString::number(cell.x()));
        QCOMPARE(told.rowHeader, QString::number(cell.y()));
        QCOMPARE(told.description,
                 QStringLiteral("строка %1, столбец %2").arg(cell.y()).arg(cell.x()));
        // What the cells say now: the old one has no child, the new one the editor.
        QAccessibleInterface* left = CellOf(before.x(), before.y());
        QAccessibleInterface* edited = CellOf(cell.x(), cell.y());
        QVERIFY(left != nullptr && edited != nullptr);
        QCOMPARE(left->childCount(), 0);
        QCOMPARE(edited->childCount(), 1);
        QCOMPARE(edited->child(0), QAccessible::queryAccessibleInterface(editor));
    }

    // "Найти маршрут" says the route on the button, every time it is pressed; the route field
    // stays disabled. A route not found keeps its box and says nothing on the button.
    void RouteIsSaidOnTheButton() {
        SetUp("4");
        TypeLengths({"3 1 6", "2 2", "5"});
        form_->Button2->setFocus();
        for (int press = 0; press < 2; ++press) {
            Remember(form_->Button2);
            heard.clear();
            QTest::keyClick(form_->Button2, Qt::Key_Space);
            QCOMPARE(form_->Edit2->text(), QStringLiteral("1->3->4"));
            ExpectSaid(form_->Button2, QStringLiteral("Маршрут: 1->3->4"));
        }
        QVERIFY(!form_->Edit2->isEnabled());

        // A search that ends in a warning leaves no route said on the button.
        TypeCount("5");
        QTest::keyClick(form_->Edit1, Qt::Key_Return);
        form_->Button2->setFocus();
        QTimer::singleShot(
            0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Return); });
        QTest::keyClick(form_->Button2, Qt::Key_Space);
        QCOMPARE(form_->Edit2->text(), QString());
        QCOMPARE(form_->Button2->accessibleDescription(), QString());
    }

    // "ОК" and Enter in the count field say the table's new size on the control the user is on.
    void SetUpIsSaid_data() {
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("said");
        QTest::newRow("Enter, 4") << "4" << true << "Таблица: 4 базы";
        QTest::newRow("ОК, 21") << "21" << false << "Таблица: 21 база";
        QTest::newRow("Enter, 2000") << "2000" << true << "Таблица: 2000 баз";
    }
    void SetUpIsSaid() {
        QFETCH(QString, count);
        QFETCH(bool, byEnter);
        QFETCH(QString, said);
        TypeCount(count);
        QWidget* on = byEnter ? static_cast<QWidget*>(form_->Edit1) : form_->Button1;
        if (!byEnter) form_->Button1->setFocus();  // as a click gives it
        Remember(on);
        heard.clear();
        if (byEnter) {
            QTest::keyClick(form_->Edit1, Qt::Key_Return);
        } else {
            QTest::mouseClick(form_->Button1, Qt::LeftButton);
        }
        QCOMPARE(form_->StringGrid1->RowCount(), count.toInt() + 1);
        QCOMPARE(QApplication::focusWidget(), on);
        ExpectSaid(on, said);

        // The same set-up again is said again.
        Remember(on);
        heard.clear();
        if (byEnter) {
            QTest::keyClick(form_->Edit1, Qt::Key_Return);
        } else {
            QTest::keyClick(form_->Button1, Qt::Key_Space);
        }
        ExpectSaid(on, said, true);
    }

    // Every box reaches a screen reader with its message: from Qt 6.8 as the box's description
    // (the alert is announced by its title alone otherwise), before it through the message's
    // label, which is read with the alert.
    void BoxesAreReadWithTheirText_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("count warning") << "count" << "Количество баз должно быть от 2 до 2000!";
        QTest::newRow("route warning") << "route" << "Введите город![2,1]";
        QTest::newRow("error") << "error" << "'' is not a valid integer value.";
        QTest::newRow("Готово!") << "done" << "Готово!";
    }
    void BoxesAreReadWithTheirText() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        std::optional<QString> description;
        QStringList labels;
        QTimer poll;
        poll.setInterval(5);
        connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) return;
            poll.stop();
            QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(modal);
            QCOMPARE(alert->role(), QAccessible::AlertMessage);
            description = alert->text(QAccessible::Description);
            for (int i = 0; i < alert->childCount(); ++i) {
                QAccessibleInterface* child = alert->child(i);
                if (child->role() == QAccessible::StaticText)
                    labels << child->text(QAccessible::Name);
            }
            QTest::keyClick(modal, Qt::Key_Return);
        });
        poll.start();
        if (box == "count") {
            TypeCount("1");
            QTest::keyClick(form_->Edit1, Qt::Key_Return);
        } else if (box == "route") {
            SetUp("3");
            QTest::mouseClick(form_->Button2, Qt::LeftButton);
        } else if (box == "error") {
            SetUp("3");
            TypeCount("");
            QTest::mouseClick(form_->Button2, Qt::LeftButton);
        } else {
            vcl::ShowMessage("Готово!");  // the box "Записать в файл" shows after its save
        }
        QVERIFY(description.has_value());
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QCOMPARE(*description, text);
#else
        QVERIFY2(labels.contains(text), qPrintable(labels.join(" | ")));
        QVERIFY(description->isEmpty());
#endif
    }

  private:
    void TypeCount(const QString& count) {
        form_->Edit1->setFocus();
        QTest::keyClick(form_->Edit1, Qt::Key_End);
        while (!form_->Edit1->text().isEmpty()) QTest::keyClick(form_->Edit1, Qt::Key_Backspace);
        QTest::keyClicks(form_->Edit1, count);
    }
    void SetUp(const QString& count) {
        TypeCount(count);
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        QCOMPARE(form_->StringGrid1->RowCount(), count.toInt() + 1);
    }
    void ClickCell(int col, int row) {
        auto* grid = form_->StringGrid1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(col, row).center());
    }
    // Each row's lengths, right of the diagonal, typed with Enter between them.
    void TypeLengths(const QStringList& rows) {
        for (int row = 0; row < rows.size(); ++row) {
            ClickCell(row + 2, row + 1);
            for (const QString& length : rows[row].split(' ')) {
                QTest::keyClicks(QApplication::focusWidget(), length);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
        }
    }

    QAccessibleInterface* CellOf(int col, int row) const {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(form_->StringGrid1);
        QAccessibleTableInterface* cells = table != nullptr ? table->tableInterface() : nullptr;
        return cells != nullptr ? cells->cellAt(row, col) : nullptr;
    }

    // The cell told as item views tell their current cell, and as the last focus event.
    void ExpectCellTold(QPoint cell) {
        auto* grid = form_->StringGrid1;
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(table != nullptr && table->tableInterface() != nullptr);
        QAccessibleInterface* expected = CellOf(cell.x(), cell.y());
        QVERIFY(expected != nullptr);
        for (const auto type : {QAccessible::ActiveDescendantChanged, QAccessible::Focus}) {
            const auto events = Of(type);
            QVERIFY2(!events.empty(), qPrintable(QString::number(type, 16)));
            const Heard& told = events.back();
            QCOMPARE(told.object, grid);
            QVERIFY(told.child >= 0);
            QCOMPARE(table->child(told.child), expected);
            QCOMPARE(told.id, QAccessible::uniqueId(expected));
            QCOMPARE(told.role, QAccessible::Cell);
            QCOMPARE(QPoint(told.col, told.row), cell);
            QCOMPARE(told.colHeader, QString::number(cell.x()));
            QCOMPARE(told.rowHeader, QString::number(cell.y()));
            QCOMPARE(told.name,
                     QString::fromStdString(std::string(grid->Cells(cell.x(), cell.y()))));
        }
    }

    // The control's description is the text, changed with a description-changed event; the
    // same text again is announced where Qt has announcements. Before them the control is also
    // told again as a new object, with the text as its description.
    void ExpectSaid(QWidget* control, const QString& text, bool again = false) {
        QCOMPARE(control->accessibleDescription(), text);
        // A route search clears the old route first, which says nothing.
        std::vector<Heard> changed;
        for (const Heard& h : Of(QAccessible::DescriptionChanged)) {
            if (!h.description.isEmpty()) changed.push_back(h);
        }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        const auto announced = Of(QAccessible::Announcement);
        QCOMPARE(changed.size(), again ? std::size_t{0} : std::size_t{1});
        QCOMPARE(announced.size(), again ? std::size_t{1} : std::size_t{0});
        const Heard& said = again ? announced[0] : changed[0];
        QCOMPARE(said.object, control);
        QCOMPARE(again ? said.message : said.description, text);
#else
        (void)again;
        QCOMPARE(changed.size(), std::size_t{1});
        QCOMPARE(changed[0].object, control);
        QCOMPARE(changed[0].description, text);
        const auto focus = Of(QAccessible::Focus);
        QCOMPARE(focus.size(), std::size_t{1});
        QCOMPARE(focus[0].object, control);
        QCOMPARE(focus[0].description, text);
        QVERIFY(focus[0].id != toldBefore_);
#endif
    }
    // The control's accessible identity before the action, to see that it is told anew.
    void Remember(QWidget* control) {
        toldBefore_ = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(control));
    }

    std::unique_ptr<vcl::TApplication> application_;
    std::unique_ptr<TForm1> form_;
    QAccessible::Id toldBefore_ = 0;
};

ROUTEFINDER_QTEST_MAIN(ScreenReaderEventsWindowTest)
#include "screen_reader_events_window_test.moc"
