// The windowing layer on real widgets: the characters key presses deliver, readable disabled
// text, the edit's texts, the application's title rule, its general error handler and main loop,
// the message boxes, the form's border, the icon's pixels. The edit's key hook has its own file
// (hooked_edit_test.cpp).
#include <QKeyEvent>
#include <QTimer>
#include <QtTest>
#include <stdexcept>

#include "platform/vcl/application.h"
#include "platform/vcl/busy_cursor.h"
#include "platform/vcl/button.h"
#include "platform/vcl/edit.h"
#include "platform/vcl/form.h"
#include "platform/vcl/icon_pixels.h"
#include "platform/vcl/message_boxes.h"
#include "platform/vcl/text_contrast.h"
#include "support/modal_box.h"
#include "support/qt_test_main.h"
#include "support/watchdog.h"
#include "support/window_start.h"

using testing_support::Dismiss;
using testing_support::ModalBoxWatcher;
using testing_support::ShowWindow;
using testing_support::Until;

// Checks the windowing layer's functions against tables of input and expected output, and its
// widgets by clicking, closing and reading them back. Qt Test runs a slot once for each row that
// the slot of the same name ending in _data adds, and QFETCH reads that row's columns by name. The
// message boxes are modal, so the call that opens one is made inside a ModalBoxWatcher's Run, and
// the record Run returns is compared once the box has gone. Forms and the application are built
// afresh inside the tests that use them. Declaring the modifiers as a metatype lets a column hold
// them.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

class WindowingLayerTest : public QObject {
    Q_OBJECT

  private slots:
    // The rows fall into groups: plain characters come from the text, Ctrl with a letter gives its
    // control code (A is 1, Z is 26), and keys that type nothing give 0. The values in a row must
    // follow the order and the exact types of the columns, which is why keys are cast to int.
    void KeyEventChar_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // Wrapped as Qt::KeyboardModifiers because a bare Qt::NoModifier is of the enum type,
        // which does not match the column's type.
        const auto none = Qt::KeyboardModifiers(Qt::NoModifier);
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        QTest::newRow("digit") << int(Qt::Key_7) << none << "7" << int(u'7');
        QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << int(u'a');
        QTest::newRow("capital") << int(Qt::Key_A) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                 << "A" << int(u'A');
        // The key itself is unknown here, so the character can come from the text alone.
        QTest::newRow("cyrillic") << int(Qt::Key_unknown) << none << "ж" << int(u'ж');
        QTest::newRow("space") << int(Qt::Key_Space) << none << " " << int(u' ');
        QTest::newRow("minus") << int(Qt::Key_Minus) << none << "-" << int(u'-');
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b" << 8;
        QTest::newRow("return") << int(Qt::Key_Return) << none << "\r" << 13;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << none << "\r" << 13;
        QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << 27;
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << ctrl << "\x01" << 1;
        QTest::newRow("ctrl+c") << int(Qt::Key_C) << ctrl << "\x03" << 3;
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << ctrl << "\x16" << 22;
        QTest::newRow("ctrl+x") << int(Qt::Key_X) << ctrl << "\x18" << 24;
        QTest::newRow("ctrl+z") << int(Qt::Key_Z) << ctrl << "\x1a" << 26;
        QTest::newRow("ctrl+digit") << int(Qt::Key_5) << ctrl << "" << 0;
        QTest::newRow("ctrl+h is backspace") << int(Qt::Key_H) << ctrl << "\x08" << 8;
        // Backspace alone gives 8, but with Ctrl it gives 127, so the two stay distinct; Ctrl with
        // H, above, shares the 8.
        QTest::newRow("ctrl+backspace") << int(Qt::Key_Backspace) << ctrl << "\x7f" << 127;
        QTest::newRow("ctrl+return") << int(Qt::Key_Return) << ctrl << "\n" << 10;
        QTest::newRow("ctrl+keypad enter")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::KeypadModifier)
            << "\n"
            << 10;
        QTest::newRow("keypad digit")
            << int(Qt::Key_5) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "5" << int(u'5');
        // With Alt held the answer is 0 although the event carries a text; the next two rows hold
        // the same for Backspace, and for Ctrl and Alt together.
        QTest::newRow("alt+letter")
            << int(Qt::Key_F) << Qt::KeyboardModifiers(Qt::AltModifier) << "f" << 0;
        QTest::newRow("alt+backspace")
            << int(Qt::Key_Backspace) << Qt::KeyboardModifiers(Qt::AltModifier) << "\b" << 0;
        QTest::newRow("ctrl+alt+letter")
            << int(Qt::Key_V) << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << "v"
            << 0;
        // A dead key waits for the letter it will accent, so it delivers nothing yet, even when
        // the event carries the accent as text.
        QTest::newRow("dead acute") << int(Qt::Key_Dead_Acute) << none << "´" << 0;
        // One character in two UTF-16 units, D835 and DFD9: 0x10000 + 0x35 * 0x400 + 0x3D9 =
        // 0x1D7D9. Reading just the first unit of the text would give 0xD835.
        QTest::newRow("beyond the basic plane") << int(Qt::Key_unknown) << none << "𝟙" << 0x1D7D9;
        QTest::newRow("arrow") << int(Qt::Key_Left) << none << "" << 0;
        QTest::newRow("f2") << int(Qt::Key_F2) << none << "" << 0;
        // Tab has a text, "\t", and still gives 0, unlike Return and Escape, whose control
        // characters are delivered.
        QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << 0;
    }

    void KeyEventChar() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(int, expected);
        // This constructor leaves the native scan code at 0, so these rows say nothing about a
        // key's position; CtrlHByPosition covers that.
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QCOMPARE(int(vcl::KeyEventChar(event)), expected);
    }

    // Ctrl with the key where the Latin H is gives Backspace by the key's position (the xkb
    // keycode 43), also where the layout puts a Cyrillic letter there; a Latin letter wherever
    // it lies keeps its own meaning.
    void CtrlHByPosition_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<int>("expected");
        const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
        // Qt numbers a letter key by the Unicode value of its capital, here U+0420, while the text
        // below holds the small letter.
        const int er = 0x420;  // Qt's key for the Cyrillic letter on the H key
        QTest::newRow("russian layout, ctrl") << er << ctrl << "р" << 43u << 8;
        QTest::newRow("russian layout, no ctrl")
            << er << Qt::KeyboardModifiers(Qt::NoModifier) << "р" << 43u << int(u'р');
        // Alt cancels the rule by position too: the same key and scan code that give 8 with Ctrl
        // alone give 0 here.
        QTest::newRow("russian layout, ctrl+alt")
            << er << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier) << "р" << 43u
            << 0;
        // Scan code 44 is one past the H key. Ctrl with a Cyrillic letter there gives 0, neither
        // the letter nor a control code.
        QTest::newRow("russian layout, ctrl, the key beside") << 0x41e << ctrl << "о" << 44u << 0;
        // The position is that of H, but the key is a Latin D, so the result is D's own control
        // code 4 and not 8.
        QTest::newRow("latin layout with d there") << int(Qt::Key_D) << ctrl << "\x04" << 43u << 4;
    }

    void CtrlHByPosition() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, text);
        QFETCH(uint, scanCode);
        QFETCH(int, expected);
        // The native virtual key and native modifiers are the same in all rows, even in the one
        // without Ctrl, so the differing results must come from the key, Qt's modifiers, the text
        // and the scan code.
        const QKeyEvent event(QEvent::KeyPress, key, modifiers, scanCode, 0x6d2, 4, text);
        QCOMPARE(int(vcl::KeyEventChar(event)), expected);
    }

    // Contrast as the accessibility guidelines measure it, and the disabled text colour that
    // keeps a field readable: the palette's own where it reads, otherwise one about 5:1.
    void ReadableDisabledText_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<QColor>("strong");
        QTest::addColumn<bool>("keepsPreferred");
        // The preferred grey has a contrast of about 1.5 to this background, far below the 4.5 the
        // test asks for, so another colour must be chosen. QColor ignores the alpha byte of a
        // plain number, so 0xEFEFEF is opaque.
        QTest::newRow("light, greyed out")
            << QColor(0xEFEFEF) << QColor(0xC5C5C5) << QColor(Qt::black) << false;
        QTest::newRow("light, readable grey")
            << QColor(0xEFEFEF) << QColor(0x606060) << QColor(Qt::black) << true;
        // On a dark background the strong colour is light, so the replacement has to be found
        // towards light, not towards black.
        QTest::newRow("dark, greyed out")
            << QColor(50, 50, 50) << QColor(90, 90, 90) << QColor(240, 240, 240) << false;
        QTest::newRow("white on white, black text")
            << QColor(Qt::white) << QColor(Qt::white) << QColor(Qt::black) << false;
    }

    void ReadableDisabledText() {
        QFETCH(QColor, background);
        QFETCH(QColor, preferred);
        QFETCH(QColor, strong);
        QFETCH(bool, keepsPreferred);
        const QColor chosen = vcl::ReadableTextColor(background, preferred, strong);
        // Both directions count: a readable preferred colour must come back unchanged, and an
        // unreadable one must not come back at all.
        QCOMPARE(chosen == preferred, keepsPreferred);
        const double contrast = vcl::ContrastRatio(chosen, background);
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
        // Still greyed: no further from the background than needed.
        if (!keepsPreferred) QVERIFY2(contrast < 5.5, qPrintable(QString::number(contrast)));
    }

    void ContrastRatio() {
        // Black has luminance 0 and white 1, so the ratio is (1 + 0.05) / (0 + 0.05) = 21.
        // Multiplying by 100 before rounding compares two decimals as whole numbers.
        QCOMPARE(qRound(vcl::ContrastRatio(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(vcl::ContrastRatio(QColor(0xC5C5C5), QColor(0xEFEFEF)) * 100), 150);
        // The ratio does not depend on which colour is the text and which the background.
        QCOMPARE(vcl::ContrastRatio(QColor(0x777777), QColor(0xFFFFFF)),
                 vcl::ContrastRatio(QColor(0xFFFFFF), QColor(0x777777)));
    }

    void TextsCrossAsUtf8() {
        vcl::TEdit edit(nullptr);
        edit.SetText("Маршрут 1->2");
        QCOMPARE(edit.text(), QStringLiteral("Маршрут 1->2"));
        // text() gives Qt's string and Text() the UTF-8 bytes; checking both shows that the
        // Cyrillic letters are not merely passed through as single bytes.
        QCOMPARE(edit.Text(), std::string("Маршрут 1->2"));
    }

    void Title_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain") << "/usr/bin/Project1"
                               << "Project1";
        QTest::newRow("upper case rest") << "/opt/ROUTE/PROJECT1"
                                         << "Project1";
        // The first letter keeps its case and the rest is lowered: "pROJECT1" becomes "project1",
        // while "PROJECT1" above becomes "Project1".
        QTest::newRow("first letter as stored") << "/tmp/pROJECT1"
                                                << "project1";
        // The name is cut at the first stop, not at the last as for a file's suffix, so
        // "My.Program.exe" leaves "My".
        QTest::newRow("up to first stop") << "/x/My.Program.exe"
                                          << "My";
        QTest::newRow("cyrillic") << "/x/ПРОГРАММА.exe"
                                  << "Программа";
        // With the stop at the very start nothing is left before it, so a title can be empty.
        QTest::newRow("leading stop") << "/x/.hidden"
                                      << "";
    }

    void Title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(vcl::TApplication::TitleFromPath(path), title);
    }

    // A failure in a handler becomes the error box; the button keeps working afterwards.
    void FailureInHandlerShowsErrorBox_data() {
        // A message ending in a letter gets a full stop, as "Access denied" becomes "Access
        // denied."; one ending in an exclamation mark is shown as it is.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Access denied"
                                << "Access denied.";
        QTest::newRow("exclamation") << "Готово!"
                                     << "Готово!";
        QTest::newRow("quote") << "'' is not a valid integer value"
                               << "'' is not a valid integer value.";
    }

    void FailureInHandlerShowsErrorBox() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        vcl::TApplication application;
        application.Initialize();
        vcl::TForm* form = nullptr;
        application.CreateForm(form);
        auto* button = new vcl::TButton(form);
        int clicks = 0;
        // The exception leaves the handler while Qt is delivering the mouse event. It has to be
        // caught before it reaches Qt's event loop, which does not support exceptions passing
        // through it.
        button->OnClick = [&](vcl::TObject*) {
            ++clicks;
            throw std::runtime_error(message.toStdString());
        };
        form->SetClientSize(200, 100);
        button->SetBounds(10, 10, 80, 25);
        QVERIFY(ShowWindow(form, Until::Exposed));

        // The second pass tries another way of dismissing the box and also shows that the button
        // still answers after the first failure.
        for (const Dismiss how : {Dismiss::EnterKey, Dismiss::ClickOk}) {
            ModalBoxWatcher watcher(how);
            const auto box = watcher.Run([&] { QTest::mouseClick(button, Qt::LeftButton); });
            QVERIFY(box.has_value());
            QVERIFY(!watcher.DismissedByForce());
            QCOMPARE(box->caption, QString::fromStdString(application.Title()));
            QCOMPARE(box->icon, QMessageBox::Critical);
            QCOMPARE(box->text, shown);
        }
        // One click per pass: the handler ran both times, and neither failure made it run again.
        QCOMPARE(clicks, 2);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void WarningBoxIsOwnedAndCaptioned() {
        vcl::TForm owner;
        owner.show();
        ModalBoxWatcher watcher(Dismiss::EscapeKey);
        int result = 0;
        const auto box = watcher.Run([&] {
            // The call returns after the box has closed, so the result is set by the time Run is
            // done. Escape on a box with just an OK button counts as OK.
            result = vcl::MessageBoxA(&owner, "Заполните таблицу", "Внимание",
                                      vcl::MB_OK | vcl::MB_ICONWARNING);
        });
        QVERIFY(box.has_value());
        QVERIFY(!watcher.DismissedByForce());
        QCOMPARE(result, vcl::IDOK);
        QCOMPARE(box->caption, QStringLiteral("Внимание"));
        QCOMPARE(box->icon, QMessageBox::Warning);
        QCOMPARE(box->text, QStringLiteral("Заполните таблицу"));
        QCOMPARE(box->owner, static_cast<QWidget*>(&owner));
    }

    void ShowMessageIsPlainAndTitled() {
        vcl::TApplication application;
        application.Initialize();
        ModalBoxWatcher watcher(Dismiss::ClickOk);
        const auto box = watcher.Run([] { vcl::ShowMessage("Готово!"); });
        QVERIFY(box.has_value());
        QCOMPARE(box->caption, QString::fromStdString(application.Title()));
        // A title can be empty, as Title_data shows, and two empty strings would pass the
        // comparison above without proving anything.
        QVERIFY(!box->caption.isEmpty());
        QCOMPARE(box->icon, QMessageBox::NoIcon);
        QCOMPARE(box->text, QStringLiteral("Готово!"));
        // ShowMessage is given no owner, so the box has no window to be placed over and is centred
        // on the screen instead.
        QCOMPARE(box->owner, nullptr);
        QVERIFY(box->centredOnScreen);
    }

    // The main loop ends when the main form closes, by Close() or by its close box, and not when
    // another form closes.
    void MainLoopEndsWithMainForm_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Close()") << false;
        QTest::newRow("close box") << true;
    }

    void MainLoopEndsWithMainForm() {
        QFETCH(bool, closeBox);
        vcl::TApplication application;
        application.Initialize();
        vcl::TForm* main = nullptr;
        vcl::TForm* other = nullptr;
        application.CreateForm(main);
        application.CreateForm(other);
        // The form created first becomes the main form, and creating the second does not replace
        // it.
        QCOMPARE(application.MainForm(), main);
        other->show();
        bool otherClosedFirst = false;
        // The timers fire once the loop runs: the other form closes at 50 ms and the main form at
        // 100 ms. The flag records that the main form was still visible after the other had
        // closed; were the order reversed, the test would say nothing about the other form.
        QTimer::singleShot(50, other, [&] {
            other->Close();
            otherClosedFirst = main->isVisible();
        });
        QTimer::singleShot(100, main, [&] {
            if (closeBox) {
                QCloseEvent request;
                // The event goes to the native window, as a request from the window manager does,
                // and not straight to the widget. sendEvent delivers it before returning, so a
                // local event is enough.
                QCoreApplication::sendEvent(main->windowHandle(), &request);
            } else {
                main->Close();
            }
        });
        QVERIFY(testing_support::LoopEndsByItself(main, [&] { application.Run(); }));
        QVERIFY(otherClosedFirst);
        QVERIFY(!main->isVisible());
    }

    void BusyCursorWhileAlive() {
        QVERIFY(QApplication::overrideCursor() == nullptr);
        {
            // The block sets the object's lifetime: the cursor is set in its constructor and taken
            // back when the block ends. The check before it matters because Qt stacks override
            // cursors, and one left from earlier would spoil the last check.
            const vcl::BusyCursor busy;
            QVERIFY(QApplication::overrideCursor() != nullptr);
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void FormHasFixedDialogBorder() {
        vcl::TForm form;
        form.SetClientSize(300, 120);
        form.SetPosition(20, 30);
        QVERIFY(ShowWindow(&form, Until::Exposed));
        QCOMPARE(form.ClientWidth(), 300);
        QCOMPARE(form.ClientHeight(), 120);
        // Equal minimum and maximum sizes are what fix the form's size; Qt holds the later resize
        // to 500 x 400 within them, so the form stays at 300 x 120.
        QCOMPARE(form.minimumSize(), QSize(300, 120));
        QCOMPARE(form.maximumSize(), QSize(300, 120));
        const auto flags = form.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        form.resize(500, 400);
        QCOMPARE(form.size(), QSize(300, 120));
    }
    // An icon's raw pixels come back as the image they were made from, transparency included.
    void IconPixelsRoundTrip() {
        QImage icon(5, 3, QImage::Format_ARGB32);
        for (int y = 0; y < icon.height(); ++y) {
            // Red and alpha change with x, green with y, and the sides differ, so swapped axes or
            // channels would show. The first column has alpha 0 but still has its green, which a
            // premultiplied format would lose.
            for (int x = 0; x < icon.width(); ++x)
                icon.setPixel(x, y, qRgba(x * 50, y * 90, 7, x * 60));
        }
        const QByteArray bytes = vcl::IconPixels(icon);
        // Two 32-bit sizes take 8 bytes and each of the 15 pixels takes 4, which makes 68.
        QCOMPARE(bytes.size(), 8 + 5 * 3 * 4);
        QCOMPARE(vcl::ImageFromIconPixels(bytes), icon);
        QVERIFY(vcl::IconPixels(QImage()).isEmpty());
        // One pixel over the largest side gives no bytes at all, rather than a cropped or scaled
        // icon.
        QVERIFY(vcl::IconPixels(QImage(vcl::kMaxIconSide + 1, 1, QImage::Format_ARGB32)).isEmpty());
    }

    // Bytes that are not such pixels give no image, whatever sizes they declare.
    void IconPixelsRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        const auto header = [](std::uint32_t width, std::uint32_t height) {
            const std::uint32_t size[2] = {width, height};
            // The array is copied into the QByteArray, so it may go when the lambda returns. The
            // sizes are in the machine's own byte order.
            return QByteArray(reinterpret_cast<const char*>(size), sizeof size);
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header cut short") << header(1, 1).left(7);
        QTest::newRow("no width") << header(0, 1) + QByteArray(4, 'x');
        QTest::newRow("no height") << header(1, 0) + QByteArray(4, 'x');
        // A 2 x 2 image needs 16 bytes of pixels; 15 here and 17 in the next row are one byte off
        // on either side.
        QTest::newRow("pixels missing") << header(2, 2) + QByteArray(15, 'x');
        QTest::newRow("pixels to spare") << header(2, 2) + QByteArray(17, 'x');
        // The byte count matches the declared size exactly, so the width limit is what must refuse
        // this one.
        QTest::newRow("too wide") << header(vcl::kMaxIconSide + 1, 1) +
                                         QByteArray((vcl::kMaxIconSide + 1) * 4, 'x');
        // 0x40000000 x 4 is 2^32 pixels, which becomes 0 in 32-bit arithmetic, so the sizes have
        // to be checked without letting their product wrap.
        QTest::newRow("sizes whose product wraps") << header(0x40000000U, 4) + QByteArray(16, 'x');
    }

    void IconPixelsRefused() {
        QFETCH(QByteArray, bytes);
        QVERIFY(vcl::ImageFromIconPixels(bytes).isNull());
    }
};

// The class has Q_OBJECT and is declared in a source file, so the code moc generates for it is
// included below, after the class; without it the test would not link.
ROUTEFINDER_QTEST_MAIN(WindowingLayerTest)
#include "windowing_layer_test.moc"
