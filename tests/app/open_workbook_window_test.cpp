// A workbook opened from outside the window: named on the command line, or dropped on the table
// or the count field. Against the real spreadsheet application, its reader process and the
// workbook fixtures that other spreadsheet programs made.
#include <sys/stat.h>

#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/program_identity.h"
#include "app/unit1.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/application.h"
#include "support/fixtures.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"

using testing_support::ModalBox;
using testing_support::ModalBoxWatcher;

namespace {

// route4.ods under names a user's files may have.
constexpr const char* kOddNames[] = {"route4.table", "route4", "r\xff\xfe.ods", "a\\b.ods"};

// Counts the message boxes shown, to wait for one an action has queued.
class BoxCounter : public QObject {
  public:
    BoxCounter() { qApp->installEventFilter(this); }
    ~BoxCounter() override { qApp->removeEventFilter(this); }
    BoxCounter(const BoxCounter&) = delete;
    BoxCounter& operator=(const BoxCounter&) = delete;
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) != nullptr) {
            ++shown;
        }
        return false;
    }
};

// Runs an action whose box opens later, from the main loop, and returns that box.
std::optional<ModalBox> BoxAfter(const std::function<void()>& action) {
    BoxCounter boxes;
    return ModalBoxWatcher().Run([&] {
        action();
        QVERIFY(QTest::qWaitFor([&] { return boxes.shown > 0; }));
    });
}

}  // namespace

class OpenWorkbookWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("HOME", home_.path().toUtf8());
        app::SetProgramIdentity();
        for (const char* name : {"route4.xlsx", "route4.ods", "route4.xls", "two-sheets.xlsx",
                                 "text-cells.xlsx", "values.xlsx", "encrypted.ods"}) {
            QVERIFY(QFile::copy(Fixture(name), home_.filePath(QString::fromLatin1(name))));
        }
        for (const char* name : kOddNames) {
            std::filesystem::copy_file(testing_support::FixturesFolder() / "route4.ods",
                                       Home(QByteArray(name)).toStdString());
        }
        application_ = testing_support::StartApplication();
        QVERIFY(automation::Succeeded(automation::CoInitialize()));
        spreadsheet::RegisterSpreadsheetApplication(
            std::make_shared<spreadsheet::IsolatedWorkbookSource>(ROUTEFINDER_READER));
    }
    void cleanupTestCase() {
        // Qt's removal of the folder cannot name a file whose name is no UTF-8.
        for (const char* name : kOddNames) {
            std::filesystem::remove(Home(QByteArray(name)).toStdString());
        }
        automation::UnregisterClass(spreadsheet::kProgId);
        automation::CoUninitialize();
        application_.reset();
    }
    void init() {
        form_ = std::make_unique<TForm1>();
        QVERIFY(testing_support::ShowWindow(form_.get(), testing_support::Until::Exposed));
    }
    void cleanup() {
        form_.reset();
        QDir::setCurrent(startFolder_);
    }

    // Started as `Project1 FILE`, with "5" typed into the count field first: each workbook comes
    // in whole; the count field follows a table as the program saves it (header row and column
    // 1..N) and keeps "5" for any other sheet.
    void StartWithAWorkbook_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("cols");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("route");
        QTest::newRow("xlsx") << QByteArray("route4.xlsx") << 5 << "4" << "1->3->4";
        QTest::newRow("ods") << QByteArray("route4.ods") << 5 << "4" << "1->3->4";
        QTest::newRow("xls") << QByteArray("route4.xls") << 5 << "4" << "1->3->4";
        QTest::newRow("first of two sheets") << QByteArray("two-sheets.xlsx") << 4 << "3" << "1->3";
        QTest::newRow("numbers stored as text")
            << QByteArray("text-cells.xlsx") << 4 << "3" << "1->3";
        // Names taken as given: another extension, none, bytes that are no UTF-8, a backslash.
        for (const char* name : kOddNames) {
            QTest::addRow("named %s", QByteArray(name).toPercentEncoding().constData())
                << QByteArray(name) << 5 << "4" << "1->3->4";
        }
        // One column of assorted values: no table.
        QTest::newRow("no table") << QByteArray("values.xlsx") << 1 << "5" << "";
    }
    void StartWithAWorkbook() {
        QFETCH(QByteArray, file);
        QFETCH(int, cols);
        QFETCH(QString, count);
        QFETCH(QString, route);
        QVERIFY(!form_->Button2->Enabled());
        TypeCount("5");

        const auto box = StartWith(Home(file));
        QVERIFY(box.has_value());
        QCOMPARE(box->text, QStringLiteral("Готово"));
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        QVERIFY(form_->Button2->Enabled());
        QCOMPARE(form_->Edit1->text(), count);
        QCOMPARE(form_->StringGrid1->ColCount(), cols);

        if (route.isEmpty()) return;
        QCOMPARE(std::string(form_->StringGrid1->Cells(cols - 1, 0)), std::to_string(cols - 1));
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QCOMPARE(form_->Edit2->text(), route);
    }

    // The day before: a table typed and saved with "Записать в файл"; today `routefinder
    // ~/MyExcelFile.xls`, or the name relative to the folder the program starts in.
    void StartWithYesterdaysSavedTable_data() {
        QTest::addColumn<bool>("relative");
        QTest::newRow("absolute") << false;
        QTest::newRow("relative") << true;
    }
    void StartWithYesterdaysSavedTable() {
        QFETCH(bool, relative);
        TypeCount("3");
        QTest::mouseClick(form_->Button1, Qt::LeftButton);
        form_->StringGrid1->SetCells(2, 1, "4");
        form_->StringGrid1->SetCells(3, 1, "9");
        form_->StringGrid1->SetCells(3, 2, "1");
        const auto saved =
            ModalBoxWatcher().Run([&] { QTest::mouseClick(form_->Button4, Qt::LeftButton); });
        QVERIFY(saved.has_value());
        QCOMPARE(saved->text, QStringLiteral("Готово!"));

        form_ = std::make_unique<TForm1>();
        QVERIFY(testing_support::ShowWindow(form_.get(), testing_support::Until::Exposed));
        if (relative) QVERIFY(QDir::setCurrent(home_.path()));
        const auto box = StartWith(relative ? QByteArray("MyExcelFile.xls")
                                            : Home(QByteArray("MyExcelFile.xls")));
        QVERIFY(box.has_value());
        QCOMPARE(box->text, QStringLiteral("Готово"));
        QCOMPARE(form_->Edit1->text(), QStringLiteral("3"));
        QTest::mouseClick(form_->Button2, Qt::LeftButton);
        QCOMPARE(form_->Edit2->text(), QStringLiteral("1->2->3"));
    }

    // A file that cannot be read: the error box names it, and the table, the count field and
    // «Найти маршрут» stay as they were.
    void StartWithAFileThatDoesNotOpen_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("damaged") << "damaged.xlsx";
        QTest::newRow("encrypted") << "encrypted.ods";
        QTest::newRow("missing") << "missing.xlsx";
        QTest::newRow("folder") << "folder.xls";
        QTest::newRow("pipe") << "pipe.ods";  // would hold the reader waiting for a writer
    }
    void StartWithAFileThatDoesNotOpen() {
        QFETCH(QString, file);
        QFile damaged(home_.filePath("damaged.xlsx"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("PK\x03\x04 not a workbook at all");
        damaged.close();
        QDir(home_.path()).mkdir("folder.xls");
        if (file == QStringLiteral("pipe.ods") && !QFileInfo::exists(home_.filePath(file))) {
            QCOMPARE(::mkfifo(QFile::encodeName(home_.filePath(file)).constData(), 0600), 0);
        }
        const QString path = home_.filePath(file);
        QCOMPARE(Home(file), QFile::encodeName(path));

        auto* grid = form_->StringGrid1;
        grid->SetCells(2, 1, "marker");
        TypeCount("7");
        const auto box = StartWith(Home(file));
        QVERIFY(box.has_value());
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY2(box->text.contains(QStringLiteral("«%1»").arg(path)), qPrintable(box->text));
        QCOMPARE(grid->ColCount(), 4);
        QCOMPARE(grid->RowCount(), 4);
        QCOMPARE(std::string(grid->Cells(2, 1)), std::string("marker"));
        QCOMPARE(form_->Edit1->text(), QStringLiteral("7"));
        QVERIFY(!form_->Button2->Enabled());
    }

    // The command line as the program reads it.
    void CommandLine_data() {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QByteArray>("file");  // relative to the current folder
        QTest::addColumn<QString>("text");     // a part of what is printed
        using Action = app::CommandLine::Action;
        using Bytes = QList<QByteArray>;
        QTest::newRow("nothing") << Bytes{} << int(Action::Run) << QByteArray() << "";
        QTest::newRow("a file") << Bytes{"1.xlsx"} << int(Action::Run) << QByteArray("1.xlsx")
                                << "";
        QTest::newRow("any name") << Bytes{"таблица без расширения"} << int(Action::Run)
                                  << QByteArray("таблица без расширения") << "";
        QTest::newRow("a name that is no UTF-8")
            << Bytes{"r\xff\xfe.xlsx"} << int(Action::Run) << QByteArray("r\xff\xfe.xlsx") << "";
        QTest::newRow("a name like an option")
            << Bytes{"--", "-1.ods"} << int(Action::Run) << QByteArray("-1.ods") << "";
        QTest::newRow("--help") << Bytes{"--help"} << int(Action::Help) << QByteArray() << "[файл]";
        QTest::newRow("-h") << Bytes{"-h"} << int(Action::Help) << QByteArray() << ".xlsx, .ods";
        QTest::newRow("--version") << Bytes{"--version"} << int(Action::Version) << QByteArray()
                                   << "routefinder " ROUTEFINDER_VERSION "\n";
        QTest::newRow("unknown option")
            << Bytes{"--bogus", "1.xlsx"} << int(Action::Refuse) << QByteArray() << "bogus";
        QTest::newRow("two files") << Bytes{"1.xlsx", "2.xlsx"} << int(Action::Refuse)
                                   << QByteArray() << "только одну книгу";
        QTest::newRow("two names alike") << Bytes{"r\xff.xlsx", "r\xfe.xlsx"} << int(Action::Refuse)
                                         << QByteArray() << "только одну книгу";
        QTest::newRow("empty name")
            << Bytes{""} << int(Action::Refuse) << QByteArray() << "пустое имя файла";
    }
    void CommandLine() {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(int, action);
        QFETCH(QByteArray, file);
        QFETCH(QString, text);
        const auto line = app::ParseCommandLine(QList<QByteArray>{"Project1"} + arguments);
        QCOMPARE(int(line.action), action);
        QVERIFY2(line.text.contains(text), qPrintable(line.text));
        if (file.isEmpty()) {
            QVERIFY(!line.file.has_value());
        } else {
            QVERIFY(line.file.has_value());
            QCOMPARE(QByteArray::fromStdString(*line.file),
                     QFile::encodeName(QDir::currentPath()) + '/' + file);
        }
    }

    // A file dragged from a file manager onto the table, the count field or an open cell
    // editor opens; nothing of its name is typed.
    void DroppedWorkbookOpens_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("host");
        const QByteArray route4("route4.ods");
        QTest::newRow("table") << "table" << route4 << QByteArray();
        QTest::newRow("count field") << "count field" << route4 << QByteArray();
        QTest::newRow("cell editor") << "cell editor" << route4 << QByteArray();
        for (const char* name : kOddNames) {
            QTest::addRow("table, named %s", QByteArray(name).toPercentEncoding().constData())
                << "table" << QByteArray(name) << QByteArray();
        }
        QTest::newRow("this computer by name") << "table" << route4 << QByteArray("localhost");
    }
    void DroppedWorkbookOpens() {
        QFETCH(QString, target);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, host);
        QWidget* on = DropTarget(target);
        QMimeData data;
        // What file managers offer: the URL list, its bytes percent-encoded, and the path as text.
        const QUrl url = QUrl::fromEncoded("file://" + host + Home(name).toPercentEncoding("/"));
        QVERIFY(url.isValid());
        data.setUrls({url});
        data.setText(QFile::decodeName(Home(name)));
        const auto box = BoxAfter([&] { Drop(on, data); });
        QVERIFY(box.has_value());
        QCOMPARE(box->text, QStringLiteral("Готово"));
        QCOMPARE(form_->StringGrid1->ColCount(), 5);
        QCOMPARE(form_->Edit1->text(), QStringLiteral("4"));
        QVERIFY(form_->Button2->Enabled());
        QCOMPARE(std::string(form_->StringGrid1->Cells(1, 1)), std::string("0"));
        // An editor left open over (2, 1) shows what the workbook put there.
        QCOMPARE(std::string(form_->StringGrid1->Cells(2, 1)), std::string("3"));
        if (target == QStringLiteral("cell editor")) {
            QVERIFY(form_->StringGrid1->EditorMode());
            QCOMPARE(form_->StringGrid1->InplaceEditor()->text(), QStringLiteral("3"));
        }
    }

    // A real drag from another window, carried by the window system's drag and drop (XDND under
    // X), onto the table or the count field (which leaves it to the window): the file opens. The
    // offscreen platform's drags end at once; ctest runs this one under Xvfb.
    void DraggedFromAnotherWindowOpens_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("table") << "table";
        QTest::newRow("count field") << "count field";
    }
    void DraggedFromAnotherWindowOpens() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            QSKIP("no drag and drop on the offscreen platform: run with QT_QPA_PLATFORM=xcb");
        }
        QFETCH(QString, target);
        QWidget* on = DropTarget(target);
        QWidget source;
        source.setGeometry(0, 0, 40, 40);
        source.show();
        QVERIFY(QTest::qWaitForWindowExposed(&source));
        auto* drag = new QDrag(&source);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(home_.filePath("route4.xlsx"))});
        data->setText(home_.filePath("route4.xlsx"));
        drag->setMimeData(data);
        QWindow* window = form_->windowHandle();
        const QPoint at = on->mapTo(form_.get(), QPoint(on->width() / 2, on->height() / 2));
        Qt::DropAction done = Qt::IgnoreAction;
        const auto box = BoxAfter([&] {
            QTimer::singleShot(20, [&] {
                QTest::mouseMove(window, at - QPoint(5, 0));
                QTest::mouseMove(window, at);
                QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            });
            done = drag->exec(Qt::CopyAction);
        });
        QCOMPARE(done, Qt::CopyAction);
        QVERIFY(box.has_value());
        QCOMPARE(box->text, QStringLiteral("Готово"));
        QCOMPARE(form_->Edit1->text(), QStringLiteral("4"));
        QCOMPARE(form_->StringGrid1->ColCount(), 5);
    }

    // Several files, a URL of another computer, another host's file, or a file URL that names
    // no file here in full: refused with the reason, nothing typed, nothing opened.
    void DroppedOtherUrlsAreRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("message");
        const QUrl file = QUrl::fromLocalFile(home_.filePath("route4.xlsx"));
        const QUrl web(QStringLiteral("https://example.org/1.xlsx"));
        const QUrl remote(QStringLiteral("file://server/share/1.xlsx"));
        // A zero byte would end the name at "route4.xlsx", a file the drop does not name.
        const QUrl zero = QUrl::fromEncoded(
            "file://" + QFile::encodeName(home_.filePath("route4.xlsx")) + "%00.evil");
        const QUrl relative = QUrl::fromEncoded("file:route4.xlsx");
        const QUrl longWeb(QStringLiteral("https://example.org/") + QString(300, u'x'));
        const QString several =
            QStringLiteral("Открыть можно только одну книгу за раз, а перетащено файлов: 2.");
        const QString notHere = QStringLiteral(
            "«%1» — не файл на этом компьютере: открыть можно только книгу, сохранённую на "
            "диске.");
        for (const char* target : {"table", "count field"}) {
            QTest::addRow("%s, two files", target) << target << QList<QUrl>{file, file} << several;
            QTest::addRow("%s, web", target)
                << target << QList<QUrl>{web} << notHere.arg(web.toString());
            QTest::addRow("%s, another host", target)
                << target << QList<QUrl>{remote} << notHere.arg(remote.toString());
            QTest::addRow("%s, zero byte", target)
                << target << QList<QUrl>{zero}
                << notHere.arg(QString::fromLatin1(zero.toEncoded()));
            QTest::addRow("%s, relative", target)
                << target << QList<QUrl>{relative} << notHere.arg("file:route4.xlsx");
            QTest::addRow("%s, long address cut short", target)
                << target << QList<QUrl>{longWeb}
                << notHere.arg(longWeb.toString().left(200) + QStringLiteral("…"));
        }
    }
    void DroppedOtherUrlsAreRefused() {
        QFETCH(QString, target);
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, message);
        QWidget* on = DropTarget(target);
        form_->StringGrid1->SetCells(2, 1, "marker");
        QMimeData data;
        data.setUrls(urls);
        data.setText(QStringLiteral("12"));  // not typed either
        const auto box = BoxAfter([&] { Drop(on, data); });
        QVERIFY(box.has_value());
        QCOMPARE(box->icon, QMessageBox::Critical);
        QCOMPARE(box->text, message);
        QCOMPARE(form_->StringGrid1->ColCount(), 4);
        QCOMPARE(std::string(form_->StringGrid1->Cells(2, 1)), std::string("marker"));
        QCOMPARE(form_->Edit1->text(), QStringLiteral("2"));
        QVERIFY(!form_->Button2->Enabled());
    }

  private:
    // A file in the home folder, as bytes of its name.
    [[nodiscard]] QByteArray Home(const QByteArray& name) const {
        return QFile::encodeName(home_.path()) + '/' + name;
    }
    [[nodiscard]] QByteArray Home(const QString& name) const {
        return Home(QFile::encodeName(name));
    }

    static QString Fixture(const char* name) {
        return QString::fromStdString((testing_support::FixturesFolder() / name).string());
    }

    // What `Project1 ARGUMENTS` does once its window shows; the box it ends with.
    std::optional<ModalBox> StartWith(const QByteArray& file) {
        const auto line = app::ParseCommandLine({"Project1", file});
        if (line.action != app::CommandLine::Action::Run || !line.file) return std::nullopt;
        return BoxAfter([&] { app::OpenWhenShown(line, *form_); });
    }

    void TypeCount(const QString& count) {
        auto* field = form_->Edit1;
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        while (!field->text().isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, count);
        QCOMPARE(field->text(), count);
    }

    // The widget under the cursor where the drop lands.
    QWidget* DropTarget(const QString& target) {
        auto* grid = form_->StringGrid1;
        if (target == QStringLiteral("count field")) return form_->Edit1;
        if (target == QStringLiteral("cell editor")) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 1).center());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            if (!grid->EditorMode()) return nullptr;
            return grid->InplaceEditor();
        }
        return grid->viewport();
    }

    // A drag entering `on`, moving over it and dropped there, as the window system delivers
    // them: a control that leaves the drag alone passes it to its parents.
    static void Drop(QWidget* on, const QMimeData& data) {
        QVERIFY(on != nullptr);
        const QPoint at(on->width() / 2, on->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &drop);
        QVERIFY(drop.isAccepted());
    }

    QTemporaryDir home_;
    QString startFolder_ = QDir::currentPath();
    std::unique_ptr<vcl::TApplication> application_;
    std::unique_ptr<TForm1> form_;
};

ROUTEFINDER_QTEST_MAIN(OpenWorkbookWindowTest)
#include "open_workbook_window_test.moc"
