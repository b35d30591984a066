// The window against the real spreadsheet application: "Записать в файл" writes a workbook into
// the home directory, the load handler reads it back, and the route is found on what came back.
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <string_view>
#include <tuple>

#include "app/unit1.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/application.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"
#include "table/table_setup.h"
#include "workbook/save_grid_to_workbook.h"

using testing_support::ModalBoxWatcher;

class WorkbookRoundTripWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // Drive C: of the fixed workbook path is the home directory: keep the test's files apart.
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        application_ = testing_support::StartApplication();
        QVERIFY(automation::Succeeded(automation::CoInitialize()));
        spreadsheet::RegisterSpreadsheetApplication(
            std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER));
    }
    void cleanupTestCase() {
        automation::UnregisterClass(spreadsheet::kProgId);
        automation::CoUninitialize();
        application_.reset();
    }
    void init() {
        QFile::remove(WorkbookPath());
        form_ = std::make_unique<TForm1>();
        QVERIFY(testing_support::ShowWindow(form_.get(), testing_support::Until::Exposed));
    }
    void cleanup() { form_.reset(); }

    void SavedTableComesBackAndGivesTheSameRoute() {
        SetUpFourBasesWithLengths();
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QCOMPARE(form_->Edit2->Text(), std::string("1->3->4"));

        const auto saved =
            ModalBoxWatcher().Run([&] { QTest::mouseClick(form_->Button4, Qt::LeftButton); });
        QVERIFY(saved.has_value());
        QCOMPARE(saved->text, QStringLiteral("Готово!"));
        QVERIFY(QFileInfo(WorkbookPath()).isFile());

        // A fresh window: set up 2 bases, then load what was saved. The count field stays "2".
        form_ = std::make_unique<TForm1>();
        QVERIFY(testing_support::ShowWindow(form_.get(), testing_support::Until::Exposed));
        const auto loaded = ModalBoxWatcher().Run([&] { form_->Button5Click(form_->Button5); });
        QVERIFY(loaded.has_value());
        QCOMPARE(loaded->text, QStringLiteral("Готово"));
        QVERIFY(form_->Button2->Enabled());
        QCOMPARE(form_->Edit1->Text(), std::string("2"));

        const auto& grid = form_->StringGrid1->Store();
        QCOMPARE(grid.ColCount(), 5);
        QCOMPARE(grid.RowCount(), 7);
        const char* expected[5][5] = {{"", "1", "2", "3", "4"},
                                      {"1", "0", "3", "1", "6"},
                                      {"2", "0", "0", "2", "2"},
                                      {"3", "0", "0", "0", "5"},
                                      {"4", "0", "0", "0", "0"}};
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 5; ++col) {
                QCOMPARE(QString::fromUtf8(grid.Cells(col, row)),
                         QString::fromUtf8(expected[row][col]));
            }
        }

        // The route search reads the count field, not the loaded size.
        Retype(form_->Edit1, "4");
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QCOMPARE(form_->Edit2->Text(), std::string("1->3->4"));
    }

    void SaveOntoAFolderReportsTheFileAndLeavesTheFolder() {
        QVERIFY(QDir(home_.path()).mkdir("MyExcelFile.xls"));
        const auto box =
            ModalBoxWatcher().Run([&] { QTest::mouseClick(form_->Button4, Qt::LeftButton); });
        QVERIFY(box.has_value());
        QCOMPARE(box->icon, QMessageBox::Critical);
        // Said once: the program's name for the file, where it is here, then the reason.
        QCOMPARE(box->text, QStringLiteral("Не удалось сохранить таблицу в файл "
                                           "«c:\\MyExcelFile.xls» (на этом компьютере «%1»): "
                                           "под этим именем уже есть папка.")
                                .arg(WorkbookPath()));
        QVERIFY(QFileInfo(WorkbookPath()).isDir());
        QVERIFY(QDir(home_.path()).rmdir("MyExcelFile.xls"));
    }

    // Only a loaded workbook can head a column with something that is not a number. The walk
    // reads a header only when it takes the column: base 2's road back to base 1 is longer than
    // its road on, so column 1's header "x" is never read.
    void RouteOverALoadedTableWithAHeaderThatIsNoNumber() {
        vcl::StringGridStore made;
        table::SetUpTable(made, 3);
        for (const auto& [col, row, text] :
             {std::tuple{1, 0, "x"}, std::tuple{2, 1, "1"}, std::tuple{3, 1, "5"},
              std::tuple{1, 2, "9"}, std::tuple{3, 2, "1"}}) {
            made.SetCells(col, row, text);
        }
        QVERIFY(SaveGridToWorkbook(made, "c:\\MyExcelFile.xls"));
        const auto loaded = ModalBoxWatcher().Run([&] { form_->Button5Click(form_->Button5); });
        QVERIFY(loaded.has_value());
        QCOMPARE(loaded->text, QStringLiteral("Готово"));
        QCOMPARE(form_->StringGrid1->Store().Cells(1, 0), std::string_view("x"));

        Retype(form_->Edit1, "3");
        const auto box =
            ModalBoxWatcher().Run([&] { QTest::mouseClick(form_->Button2, Qt::LeftButton); });
        QVERIFY2(!box.has_value(), box ? qPrintable(box->text) : "");
        QCOMPARE(form_->Edit2->Text(), std::string("1->2->3"));
    }

    void LoadingWithoutAWorkbookShowsTheErrorAndKeepsTheTable() {
        const auto before = std::string(form_->StringGrid1->Store().Cells(1, 1));
        form_->StringGrid1->Store().SetCells(2, 1, "9");
        const auto box = ModalBoxWatcher().Run([&] {
            // Called as the button would call it: through the handler guard.
            vcl::InvokeGuarded([&] { form_->Button5Click(form_->Button5); });
        });
        QVERIFY(box.has_value());
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY2(box->text != QStringLiteral("Готово"), qPrintable(box->text));
        QCOMPARE(form_->StringGrid1->Store().Cells(2, 1), std::string_view("9"));
        QCOMPARE(form_->StringGrid1->Store().ColCount(), 4);
        QCOMPARE(std::string(form_->StringGrid1->Store().Cells(1, 1)), before);
    }

  private:
    [[nodiscard]] QString WorkbookPath() const { return home_.filePath("MyExcelFile.xls"); }

    static void Retype(QWidget* field, const char* text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);  // discarded by the key rule
        QTest::keyClick(field, Qt::Key_End);
        for (int i = 0; i < 8; ++i) QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QString::fromUtf8(text));
    }

    // Count 4, then the six lengths typed row by row with Enter moving right.
    void SetUpFourBasesWithLengths() {
        Retype(form_->Edit1, "4");
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        auto* grid = form_->StringGrid1;
        grid->setFocus();
        const struct {
            int row;
            const char* lengths;
        } rows[] = {{1, "316"}, {2, "22"}, {3, "5"}};
        for (const auto& r : rows) {
            grid->Store().MoveCurrent(r.row + 1, r.row, false);
            for (const char* c = r.lengths; *c != '\0'; ++c) {
                QTest::keyClicks(grid, QString(QChar(*c)));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            if (grid->EditorMode()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
    }

    QTemporaryDir home_;
    std::unique_ptr<vcl::TApplication> application_;
    std::unique_ptr<TForm1> form_;
};

ROUTEFINDER_QTEST_MAIN(WorkbookRoundTripWindowTest)
#include "workbook_round_trip_window_test.moc"
