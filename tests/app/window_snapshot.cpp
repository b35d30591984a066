// Renders the main window on the offscreen platform into a PNG file, so that a person can look at
// it without a display:  window_snapshot out.png [count [row-lengths...]]
// With a count the window is set up as "ОК" would; lengths are typed into row 1 from column 2.
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <string>

#include "app/unit1.h"
#include "platform/vcl/application.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png [count [lengths...]]\n", argv[0]);
        return 2;
    }
    vcl::TApplication application(argc, argv);
    application.Initialize();
    application.CreateForm(Form1);
    Form1->show();
    Form1->activateWindow();
    if (!QTest::qWaitForWindowExposed(Form1)) return 1;
    if (argc >= 3) {
        Form1->Edit1->SetText(argv[2]);
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
        Form1->StringGrid1->setFocus();
        if (argc >= 4) {
            Form1->StringGrid1->SetCol(2);
            for (int i = 3; i < argc; ++i) {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLocal8Bit(argv[i]));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
        }
    }
    QApplication::processEvents();
    const bool saved = Form1->grab().save(QString::fromLocal8Bit(argv[1]), "PNG");
    if (!saved) std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return saved ? 0 : 1;
}
