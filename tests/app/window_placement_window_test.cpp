// The main window on the screen the offscreen platform is given (ctest runs this suite on a
// 1024 x 768 screen, on a 1280 x 1024 one, and on that one at scale factor 1.5): at its designed
// place where it fits, otherwise moved just far enough to lie wholly on the screen.
#include <QScreen>
#include <QtTest>
#include <memory>

#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "support/qt_test_main.h"
#include "support/window_start.h"

class WindowPlacementWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        application_ = testing_support::StartApplication();
        application_->CreateForm(Form1);
        QVERIFY(testing_support::ShowWindow(Form1, testing_support::Until::Exposed));
    }
    void cleanup() { application_.reset(); }

    // Along each axis the frame lies on the screen; where the window is larger than the
    // screen (1.5 times 875 pixels is wider than 1280), it starts at the screen's edge.
    void WindowLiesOnTheScreen() {
        const QRect area = Form1->screen()->availableGeometry();
        const QRect frame = Form1->frameGeometry();
        const QString where = QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height())
                                  .arg(area.width())
                                  .arg(area.height());
        // The frame is part of the window.
        QVERIFY(frame.width() > Form1->width() && frame.height() > Form1->height());
        if (frame.width() <= area.width()) {
            QVERIFY2(frame.left() >= area.left() && frame.right() <= area.right(),
                     qPrintable(where));
        } else {
            QVERIFY2(frame.left() == area.left(), qPrintable(where));
        }
        if (frame.height() <= area.height()) {
            QVERIFY2(frame.top() >= area.top() && frame.bottom() <= area.bottom(),
                     qPrintable(where));
        } else {
            QVERIFY2(frame.top() == area.top(), qPrintable(where));
        }
    }

    // Where the frame stands, by the screen (in logical pixels) this run was given.
    void WindowStandsAtItsDesignedPlaceOrAsNearAsFits() {
        const QSize area = Form1->screen()->availableGeometry().size();
        const QRect frame = Form1->frameGeometry();
        QPoint expected;
        if (area == QSize(1280, 1024)) {
            expected = QPoint(267, 246);  // fits: the designed place
        } else if (area == QSize(1024, 768)) {
            expected = QPoint(1024 - frame.width(), 246);  // against the right edge only
        } else if (area == QSize(960, 540)) {
            // 1920 x 1080 at scale 2: against the right and bottom edges, by the real frame.
            expected = QPoint(960 - frame.width(), 540 - frame.height());
        } else if (area == QSize(853, 683)) {
            // 1280 x 1024 at scale 1.5: wider than the screen, so at its left edge; up until
            // the bottom of the frame meets the screen's.
            expected = QPoint(0, 683 - frame.height());
        } else {
            QFAIL(qPrintable(QStringLiteral("no expectation for a %1 x %2 screen")
                                 .arg(area.width())
                                 .arg(area.height())));
        }
        QCOMPARE(frame.topLeft(), expected);
        QCOMPARE(Form1->pos(), expected);
        QCOMPARE(QPoint(Form1->Left(), Form1->Top()), expected);
    }

    // "Закрыть" can be reached wherever the window fits on the screen.
    void CloseButtonIsOnTheScreen() {
        const QRect area = Form1->screen()->availableGeometry();
        if (Form1->frameGeometry().width() > area.width())
            QSKIP("the window is wider than this screen");
        const QRect button(Form1->Button3->mapToGlobal(QPoint(0, 0)), Form1->Button3->size());
        QVERIFY(area.contains(button));
    }

  private:
    std::unique_ptr<vcl::TApplication> application_;
};

ROUTEFINDER_QTEST_MAIN(WindowPlacementWindowTest)
#include "window_placement_window_test.moc"
