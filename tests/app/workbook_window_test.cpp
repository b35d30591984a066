// "Записать в файл" and the hidden load handler, driven through the window against a recording
// stand-in for the spreadsheet application.
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/unit1.h"
#include "platform/automation/com.h"
#include "platform/vcl/application.h"
#include "platform/vcl/events.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/recording_application.h"
#include "support/window_start.h"

using automation::Variant;
using testing_support::ModalBox;
using testing_support::ModalBoxWatcher;
using workbook_test::RecordingApplication;

// Each test gets a new recorder and a new window. A test stages the spreadsheet's answers or a
// failure through Log(), works the window, then checks the message box, the recorded calls and the
// grid. The observer set in init() notes calls made without the busy cursor.
class WorkbookWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        application_ = testing_support::StartApplication();
        QVERIFY(automation::Succeeded(automation::CoInitialize()));
    }
    void cleanupTestCase() {
        automation::CoUninitialize();
        application_.reset();
    }

    void init() {
        // The recorder has to exist before Log() is used below, since Log() dereferences the
        // optional.
        spreadsheet_.emplace();
        form_ = std::make_unique<TForm1>();
        QVERIFY(testing_support::ShowWindow(form_.get(), testing_support::Until::Exposed));
        // Every call the window makes must happen under the busy cursor.
        Log().observer = [this](const std::string& call) {
            // overrideCursor() gives null when no override is set, so that case is tested before
            // the shape is read.
            const QCursor* cursor = QApplication::overrideCursor();
            if (cursor == nullptr || cursor->shape() != Qt::WaitCursor) {
                callsWithoutBusyCursor_.push_back(call);
            }
        };
        // The list belongs to the test object, which outlives each single test, so entries of an
        // earlier test are dropped here.
        callsWithoutBusyCursor_.clear();
    }
    void cleanup() {
        // The window goes before the recorder. Resetting the recorder again does no harm in the
        // row that has already emptied it.
        form_.reset();
        spreadsheet_.reset();
    }

    void SavingShowsDoneAndWritesTheWholeTable() {
        SetUpFourBases();
        // The click does not return while the modal box is open, so the watcher has to read and
        // close the box during the click.
        const auto box =
            ModalBoxWatcher().Run([&] { QTest::mouseClick(form_->Button4, Qt::LeftButton); });

        QVERIFY(box.has_value());
        QCOMPARE(box->text, QStringLiteral("Готово!"));
        QCOMPARE(box->caption, QString::fromStdString(application_->Title()));
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        QVERIFY(box->centredOnScreen);

        const auto& calls = Log().calls;
        // Four bases and a header line each way give 5 x 5 = 25 cell writes, headers and empty
        // cells included.
        QCOMPARE(
            std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.starts_with("put Sheet.Cells("); }),
            25);
        QVERIFY(std::find(calls.begin(), calls.end(),
                          "call Workbook.SaveAs(&String \"c:\\MyExcelFile.xls\")") != calls.end());
        // Quit has to be the last call, and no object may still be held after it.
        QCOMPARE(calls.back(), std::string("call App.Quit()"));
        QCOMPARE(Log().liveObjects, 0);
        QVERIFY2(callsWithoutBusyCursor_.empty(), FirstCallWithoutBusyCursor());
        // A leftover override would keep the wait cursor over the whole application after the
        // handler ends.
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void FailedSaveShowsTheReasonInTheErrorBox_data() {
        QTest::addColumn<int>("failAt");  // -1: no application registered
        QTest::addColumn<QString>("message");
        // The default 4 x 4 table: 6 calls before the 16 cell writes, then the workbook lookup.
        QTest::newRow("save") << 6 + 16 + 1
                              << QStringLiteral(
                                     "Не удалось сохранить таблицу в файл "
                                     "«c:\\MyExcelFile.xls»: Сбой, заданный тестом.");
        // Call 0 fails before the save is reached, and the message is then the bare reason without
        // the file name.
        QTest::newRow("hiding the application") << 0 << QStringLiteral("Сбой, заданный тестом.");
        QTest::newRow("no application") << -1
                                        << QStringLiteral(
                                               "Недопустимая строка с указанием класса "
                                               "«Excel.Application»: такой класс не "
                                               "зарегистрирован.");
    }
    void FailedSaveShowsTheReasonInTheErrorBox() {
        QFETCH(int, failAt);
        QFETCH(QString, message);
        if (failAt < 0) {
            // Without the recorder no spreadsheet class is registered, which gives the "no
            // application" message. Log() must not be used from here on.
            spreadsheet_.reset();
        } else {
            Log().failAt = static_cast<std::size_t>(failAt);
        }
        const std::string before = std::string(form_->StringGrid1->Store().Cells(1, 0));

        const auto box =
            ModalBoxWatcher().Run([&] { QTest::mouseClick(form_->Button4, Qt::LeftButton); });

        QVERIFY(box.has_value());
        QCOMPARE(box->text, message);
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->caption, QString::fromStdString(application_->Title()));
        // In the "no application" row the optional is empty and there is no log to read. In the
        // other rows the application has to be quit even when its very first call failed.
        if (spreadsheet_) {
            QCOMPARE(Log().calls.back(), std::string("call App.Quit()"));
            QCOMPARE(Log().liveObjects, 0);
        }
        QCOMPARE(std::string(form_->StringGrid1->Store().Cells(1, 0)), before);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(form_->isVisible());
    }

    void LoadingShowsDoneEnablesRouteSearchAndKeepsTheCount() {
        Log().usedRows = Variant(5);
        Log().usedCols = Variant(5);
        // The values fill the array row by row. The first five are the header row (empty, 1, 2, 3,
        // 4), the next three begin row 1 with 1, 0, 7, so the 7 lands in column 2 of row 1, where
        // it is checked below.
        Log().values =
            workbook_test::ArrayOf(5, 5,
                                   {Variant{}, Variant(1.0), Variant(2.0), Variant(3.0),
                                    Variant(4.0), Variant(1.0), Variant(0.0), Variant(7.0)});
        // Checked before the load, so that finding the button enabled afterwards shows that the
        // handler did it.
        QVERIFY(!form_->Button2->Enabled());
        QVERIFY(!form_->Button5->isVisible());

        // The button is hidden and cannot be clicked, so its handler is called directly.
        const auto box = ModalBoxWatcher().Run([&] { form_->Button5Click(form_->Button5); });

        QVERIFY(box.has_value());
        QCOMPARE(box->text, QStringLiteral("Готово"));
        QCOMPARE(box->caption, QString::fromStdString(application_->Title()));
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        QVERIFY(form_->Button2->Enabled());
        // The count field still says 2 although the loaded table has room for 4 bases.
        QCOMPARE(form_->Edit1->Text(), std::string("2"));
        const auto& grid = form_->StringGrid1->Store();
        QCOMPARE(grid.ColCount(), 5);
        // The grid ends up with two rows more than the 5 used rows of the sheet.
        QCOMPARE(grid.RowCount(), 7);
        QCOMPARE(std::string(grid.Cells(1, 0)), std::string("1"));
        QCOMPARE(std::string(grid.Cells(2, 1)), std::string("7"));
        QVERIFY(!form_->Button5->isVisible());
        QVERIFY2(callsWithoutBusyCursor_.empty(), FirstCallWithoutBusyCursor());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void LoadingAnOversizedSheetIsRefusedWithTheTableKept() {
        Log().usedRows = Variant(3000);
        Log().usedCols = Variant(4);

        // The refusal leaves the handler as an exception, so the call goes through the guard,
        // which shows it in the error box.
        const auto box = ModalBoxWatcher().Run(
            [&] { vcl::InvokeGuarded([&] { form_->Button5Click(form_->Button5); }); });

        QVERIFY(box.has_value());
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY2(box->text.contains(QStringLiteral("«C:\\MyExcelFile.xls»")),
                 qPrintable(box->text));
        QVERIFY2(box->text.contains(QStringLiteral("3000 строк")), qPrintable(box->text));
        QVERIFY(form_->Button2->Enabled());  // enabled before the load, as the handler does
        // These are the sizes of the default table, so nothing of the 3000 rows has reached the
        // grid.
        QCOMPARE(form_->StringGrid1->Store().ColCount(), 4);
        QCOMPARE(form_->StringGrid1->Store().RowCount(), 4);
        QCOMPARE(Log().calls.back(), std::string("call App.Quit()"));
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

  private:
    [[nodiscard]] const char* FirstCallWithoutBusyCursor() const {
        // front() on an empty list is undefined, hence the empty text. The pointer stays valid
        // only while the list is unchanged.
        return callsWithoutBusyCursor_.empty() ? "" : callsWithoutBusyCursor_.front().c_str();
    }
    workbook_test::Recording& Log() { return spreadsheet_->Log(); }

    // Types 4 into the count field and presses "ОК": a 5 x 5 table.
    void SetUpFourBases() {
        QTest::keyClick(form_->Edit1, Qt::Key_End);
        // One Backspace is enough because the field starts with the single character "2".
        QTest::keyClick(form_->Edit1, Qt::Key_Backspace);
        QTest::keyClicks(form_->Edit1, QStringLiteral("4"));
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        // A failed QCOMPARE returns from this helper only. The test is marked as failed, but its
        // caller runs on.
        QCOMPARE(form_->StringGrid1->Store().ColCount(), 5);
        QCOMPARE(form_->StringGrid1->Store().RowCount(), 5);
    }

    // Members are destroyed in reverse order, so the window goes before the recorder and the
    // application even if cleanup() has not run.
    std::unique_ptr<vcl::TApplication> application_;
    std::optional<RecordingApplication> spreadsheet_;
    std::unique_ptr<TForm1> form_;
    std::vector<std::string> callsWithoutBusyCursor_;
};

ROUTEFINDER_QTEST_MAIN(WorkbookWindowTest)
#include "workbook_window_test.moc"
