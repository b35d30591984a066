// The main window through real key presses and clicks: its initial state, the set-up, typing
// lengths, the rejected keys, the error and warning boxes, closing.
#include <QAccessible>
#include <QClipboard>
#include <QCloseEvent>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "app/modal_box.h"
#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "qt_test_main.h"

using testing_support::Dismiss;
using testing_support::ModalBoxWatcher;

class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        application_ = std::make_unique<vcl::TApplication>();
        application_->Initialize();
        application_->CreateForm(Form1);
        Form1->show();
        Form1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }

    void cleanup() { application_.reset(); }

    void windowLayout() {
        QCOMPARE(Form1->windowTitle(),
                 QStringLiteral("Задача нахождения кротчайшего пути в транспортной сети!"));
        QCOMPARE(Form1->pos(), QPoint(267, 246));
        QCOMPARE(Form1->size(), QSize(873, 450));
        QCOMPARE(Form1->minimumSize(), Form1->maximumSize());
        QCOMPARE(Form1->palette().color(QPalette::Window), QColor(128, 128, 128));
        QVERIFY(!Form1->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!Form1->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(Form1->font().pixelSize(), 11);
        QVERIFY(!Form1->windowIcon().isNull());
    }

    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shown");
        auto row = [](const char* name, QRect bounds, const QString& text, bool bold, bool enabled,
                      bool shown) {
            QTest::newRow(name) << QString::fromLatin1(name) << bounds << text << bold << enabled
                                << shown;
        };
        row("Label1", {256, 16, 120, 16}, QStringLiteral("Количество баз"), true, true, true);
        row("Edit1", {376, 16, 121, 21}, QStringLiteral("2"), false, true, true);
        row("Button1", {496, 16, 33, 25}, QStringLiteral("\u041E\u041A"), false, true, true);
        row("StringGrid1", {16, 56, 841, 289}, QString(), false, true, true);
        row("Label2", {280, 368, 166, 16}, QStringLiteral("Наименьший маршрут "), true, true, true);
        row("Button2", {32, 384, 153, 33}, QStringLiteral("Найти маршрут"), true, false, true);
        row("Edit2", {272, 392, 185, 21}, QString(), false, false, true);
        row("Button3", {752, 384, 97, 33}, QStringLiteral("Закрыть"), true, true, true);
        row("Button4", {520, 384, 153, 33}, QStringLiteral("Записать в файл"), true, true, true);
        row("Button5", {520, 352, 153, 33}, QStringLiteral("Загрузка из файла"), true, true, false);
    }

    void controls() {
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
            QVERIFY(label->width() <= bounds.width() + 16);
        } else {
            QCOMPARE(control->geometry(), bounds);
        }
        QCOMPARE(control->font().bold(), bold);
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
        if (!text.isEmpty() && !qobject_cast<QLineEdit*>(control)) {
            QCOMPARE(accessible->text(QAccessible::Name), text);
        }
    }

    void fieldsAreNamedAfterTheirLabels() {
        QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Edit1)->text(QAccessible::Name),
                 QStringLiteral("Количество баз"));
        QCOMPARE(QAccessible::queryAccessibleInterface(Form1->Edit2)->text(QAccessible::Name),
                 QStringLiteral("Наименьший маршрут"));
    }

    void initialTable() {
        QCOMPARE(Form1->StringGrid1->ColCount(), 4);
        QCOMPARE(Form1->StringGrid1->RowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) QVERIFY(Form1->StringGrid1->Cells(col, row).empty());
        }
    }

    // Tab walks the enabled, shown controls in tab order and comes back round.
    void tabOrder() {
        QCOMPARE(QApplication::focusWidget(), Form1->StringGrid1);
        const QList<QWidget*> expected = {Form1->Edit1, Form1->Button1, Form1->Button3,
                                          Form1->Button4, Form1->StringGrid1};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        Form1->Button2->SetEnabled(true);
        Form1->Edit2->SetEnabled(true);
        const QList<QWidget*> all = {Form1->Edit1,   Form1->Button1, Form1->Button2,
                                     Form1->Button3, Form1->Edit2,   Form1->Button4};
        for (QWidget* next : all) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void setUpThroughTheWindow() {
        TypeCount("2");
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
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
    void typingAlongARow() {
        TypeCount("3");
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        auto* grid = Form1->StringGrid1;
        grid->setFocus();
        QCOMPARE(grid->Col(), 1);
        QCOMPARE(grid->Row(), 1);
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
    void setUpOverAnOpenEditor() {
        auto* grid = Form1->StringGrid1;
        grid->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), "5");
        QVERIFY(grid->EditorMode());
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        QCOMPARE(grid->Cells(1, 1), "0");
        grid->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(grid->Cells(1, 1), "0");
        QCOMPARE(grid->Col(), 2);
    }

    void rejectedKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("minus") << int(Qt::Key_Minus) << "-" << int(Qt::NoModifier);
        QTest::newRow("letter") << int(Qt::Key_A) << "a" << int(Qt::NoModifier);
        QTest::newRow("space") << int(Qt::Key_Space) << " " << int(Qt::NoModifier);
        QTest::newRow("comma") << int(Qt::Key_Comma) << "," << int(Qt::NoModifier);
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << "\x16" << int(Qt::ControlModifier);
    }

    void rejectedKeys() {
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(int, modifiers);
        QApplication::clipboard()->setText(QStringLiteral("-12"));
        const auto mods = Qt::KeyboardModifiers(modifiers);

        // The count field.
        Form1->Edit1->setFocus();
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
        if (mods == Qt::NoModifier) QVERIFY(grid->EditorMode());
        // And with the editor already open.
        if (!grid->EditorMode()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QVERIFY(grid->EditorMode());
        SendKey(QApplication::focusWidget(), key, text, mods);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(grid->Cells(1, 1), "0");
    }

    void enterInCountFieldKeepsFocusAndText() {
        Form1->Edit1->setFocus();
        QTest::keyClick(Form1->Edit1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
        QCOMPARE(Form1->Edit1->text(), QStringLiteral("2"));
        QCOMPARE(Form1->StringGrid1->ColCount(), 4);
    }

    // Backspace empties the count; "ОК" then shows the conversion's error box.
    void emptyCountShowsErrorBox() {
        Form1->Edit1->setFocus();
        QTest::keyClick(Form1->Edit1, Qt::Key_End);
        QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
        QCOMPARE(Form1->Edit1->text(), QString());
        Form1->StringGrid1->SetCells(2, 2, "keep");
        ModalBoxWatcher watcher(Dismiss::EnterKey);
        const auto box = watcher.Run([] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); });
        QVERIFY(box.has_value());
        QVERIFY(!watcher.DismissedByForce());
        QCOMPARE(box->caption, QString::fromStdString(vcl::Application->Title()));
        QCOMPARE(box->caption, QStringLiteral("main_window_tests"));
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->text, QStringLiteral("'' is not a valid integer value."));
        QVERIFY(Form1->Button2->Enabled());
        QCOMPARE(Form1->StringGrid1->ColCount(), 4);
        QCOMPARE(Form1->StringGrid1->Cells(2, 2), "keep");
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void countOutOfRangeShowsWarning_data() {
        QTest::addColumn<QString>("count");
        QTest::newRow("0") << "0";
        QTest::newRow("1") << "1";
        QTest::newRow("2001") << "2001";
        QTest::newRow("huge") << "2147483647";
    }

    void countOutOfRangeShowsWarning() {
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
        QCOMPARE(Form1->StringGrid1->Cells(1, 0), "");
    }

    // "Закрыть" and the window's close box both end the main loop.
    void closingEndsTheMainLoop_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Закрыть") << false;
        QTest::newRow("close box") << true;
    }

    void closingEndsTheMainLoop() {
        QFETCH(bool, closeBox);
        Form1->hide();
        QTimer::singleShot(50, Form1, [closeBox] {
            if (closeBox) {
                QCloseEvent request;
                QCoreApplication::sendEvent(Form1->windowHandle(), &request);
            } else {
                QTest::mouseClick(Form1->Button3, Qt::LeftButton);
            }
        });
        bool watchdogFired = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, this, [&] {
            watchdogFired = true;
            Form1->hide();
            QCoreApplication::exit(1);
        });
        watchdog.start(5000);
        vcl::Application->Run();
        QVERIFY(!watchdogFired);
        QVERIFY(!Form1->isVisible());
        QVERIFY(!Form1->Button5->isVisible());
    }

  private:
    // Replaces the count field's text by typing: select all, then the digits.
    static void TypeCount(const QString& count) {
        Form1->Edit1->setFocus();
        QTest::keyClick(Form1->Edit1, Qt::Key_End);
        while (!Form1->Edit1->text().isEmpty()) {
            QTest::keyClick(Form1->Edit1, Qt::Key_Backspace);
        }
        QTest::keyClicks(Form1->Edit1, count);
        QCOMPARE(Form1->Edit1->text(), count);
    }

    static void SendKey(QWidget* target, int key, const QString& text,
                        Qt::KeyboardModifiers modifiers) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }

    std::unique_ptr<vcl::TApplication> application_;
};

ROUTEFINDER_QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
