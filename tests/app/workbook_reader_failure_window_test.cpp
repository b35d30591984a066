// The load handler against a reader process that fails as a file library can (a crash, endless
// work, nonsense on its output): the window shows why in its error box and keeps its table.
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/unit1.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/application.h"
#include "platform/vcl/events.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"

using testing_support::ModalBoxWatcher;

// The mode word is the whole content of the workbook file, so it is the only input that differs
// between the data rows. Each row drives a new window through the same steps, while the
// application, the registered reader and the home directory are set up once for all rows.
class WorkbookReaderFailureWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // Drive C: of the fixed workbook path is the home directory.
        QVERIFY(home_.isValid());
        // The test writes the workbook under home_, so HOME has to point there or the load handler
        // would look in another directory.
        qputenv("HOME", home_.path().toUtf8());
        application_ = testing_support::StartApplication();
        QVERIFY(automation::Succeeded(automation::CoInitialize()));
        spreadsheet::ReaderLimits limits;
        // The "endless work" row expects this very number in its message ("больше 1 с"), so the
        // two change together. The wall time is far larger, so that the processor limit is the one
        // that ends a spinning read.
        limits.processorSeconds = 1;
        limits.wallTime = std::chrono::seconds(120);
        spreadsheet::RegisterSpreadsheetApplication(
            std::make_shared<spreadsheet::IsolatedWorkbookSource>(MISBEHAVING_READER, limits));
    }
    void cleanupTestCase() {
        // Undone in the reverse order of initTestCase.
        automation::UnregisterClass(spreadsheet::kProgId);
        automation::CoUninitialize();
        application_.reset();
    }

    void FailedReadIsReportedAndTheTableKept_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("reason");
        QTest::newRow("crash") << QByteArray("segfault")
                               << QStringLiteral("файл повреждён или слишком велик для чтения");
        QTest::newRow("endless work")
            << QByteArray("spin") << QStringLiteral("больше 1 с процессорного времени");
        QTest::newRow("nonsense output")
            << QByteArray("garbage") << QStringLiteral("прислала неверные данные");
        QTest::newRow("cut-off output")
            << QByteArray("truncated") << QStringLiteral("прислала неверные данные");
    }
    // Sets up a table for 3 bases, marks two cells, lets the load fail, then compares the table
    // with a copy taken before it.
    void FailedReadIsReportedAndTheTableKept() {
        QFETCH(QByteArray, mode);
        QFETCH(QString, reason);
        QFile file(home_.filePath("MyExcelFile.xls"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(mode);
        file.close();

        TForm1 form;
        QVERIFY(testing_support::ShowWindow(&form, testing_support::Until::Exposed));
        form.Edit1->setFocus();
        QTest::keyClick(form.Edit1, Qt::Key_End);
        for (int i = 0; i < 8; ++i) QTest::keyClick(form.Edit1, Qt::Key_Backspace);
        QTest::keyClicks(form.Edit1, QStringLiteral("3"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        auto& grid = form.StringGrid1->Store();
        // With these two values in place, a table that was emptied or built anew would no longer
        // match the copy.
        grid.SetCells(2, 1, "12");
        grid.SetCells(3, 2, "7");
        const auto before = Snapshot(grid);
        QCOMPARE(grid.ColCount(), 4);

        // The error box is modal, so the handler call returns only once the watcher has dismissed
        // it. The guard is what turns the handler's exception into that box.
        const auto box = ModalBoxWatcher(testing_support::Dismiss::EnterKey, 60000).Run([&] {
            vcl::InvokeGuarded([&] { form.Button5Click(form.Button5); });
        });

        QVERIFY(box.has_value());
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY2(box->text.startsWith(QStringLiteral("Не удалось открыть книгу «")),
                 qPrintable(box->text));
        QVERIFY2(box->text.contains(reason), qPrintable(box->text));
        QCOMPARE(Snapshot(grid), before);
    }

  private:
    // The sizes and every stored cell the table can show.
    static std::vector<std::string> Snapshot(const vcl::StringGridStore& grid) {
        // The counts come first, so a change of size shows even where all the cells are empty. A 4
        // x 4 table gives 2 + 6 x 6 = 38 strings.
        std::vector<std::string> cells{std::to_string(grid.ColCount()),
                                       std::to_string(grid.RowCount())};
        // Going two past each count also catches text written just outside the table.
        for (int row = 0; row < grid.RowCount() + 2; ++row) {
            for (int col = 0; col < grid.ColCount() + 2; ++col) {
                cells.emplace_back(grid.Cells(col, row));
            }
        }
        return cells;
    }

    QTemporaryDir home_;
    std::unique_ptr<vcl::TApplication> application_;
};

ROUTEFINDER_QTEST_MAIN(WorkbookReaderFailureWindowTest)
#include "workbook_reader_failure_window_test.moc"
