// Reads and dismisses the modal box an action opens: while the action runs (and blocks in the
// box's own loop), a timer waits for QApplication::activeModalWidget(), records its caption, icon
// and text, and closes it with a real key press or mouse click.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace testing_support {

struct ModalBox {
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    QStringList buttons;  // the buttons' texts, in the box's order
    bool centredOnScreen = false;
    QWidget* owner = nullptr;  // the parent window, if any
};

enum class Dismiss { EnterKey, EscapeKey, ClickOk };

// Runs `action`; returns the first modal box it showed, dismissed as asked, or nothing when it
// showed none. A box still open after `timeoutMs` is closed by force and reported as a failure
// by the caller seeing `dismissedByForce`.
class ModalBoxWatcher {
  public:
    explicit ModalBoxWatcher(Dismiss how = Dismiss::EnterKey, int timeoutMs = 5000)
        : how_(how), timeoutMs_(timeoutMs) {}

    std::optional<ModalBox> Run(const std::function<void()>& action) {
        box_.reset();
        dismissedByForce_ = false;
        QTimer poll;
        poll.setInterval(5);
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&poll, &QTimer::timeout, [&] { Poll(poll, clock); });
        poll.start();
        action();
        poll.stop();
        // A box opened and closed inside the action counts even if the last poll missed it.
        return box_;
    }

    [[nodiscard]] bool DismissedByForce() const { return dismissedByForce_; }

  private:
    void Poll(QTimer& poll, const QElapsedTimer& clock) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        if (!box_) box_ = Read(modal);
        switch (how_) {
            case Dismiss::EnterKey:
                QTest::keyClick(modal, Qt::Key_Return);
                break;
            case Dismiss::EscapeKey:
                QTest::keyClick(modal, Qt::Key_Escape);
                break;
            case Dismiss::ClickOk:
                if (auto* button = OkButton(modal)) QTest::mouseClick(button, Qt::LeftButton);
                break;
        }
        // The box lives on until its own loop returns, after this slot: it is safe to look at.
        if (modal->isVisible() && clock.elapsed() > timeoutMs_) {
            dismissedByForce_ = true;
            modal->close();
        }
        if (!modal->isVisible()) poll.stop();
    }

    static ModalBox Read(QWidget* modal) {
        ModalBox box;
        box.caption = modal->windowTitle();
        box.owner = modal->parentWidget();
        if (auto* message = qobject_cast<QMessageBox*>(modal)) {
            box.icon = message->icon();
            box.text = message->text();
            for (const QAbstractButton* button : message->buttons()) box.buttons << button->text();
        }
        if (QScreen* screen = modal->screen()) {
            const QPoint offset = modal->frameGeometry().center() - screen->geometry().center();
            box.centredOnScreen = offset.manhattanLength() <= 2;
        }
        return box;
    }

    static QAbstractButton* OkButton(QWidget* modal) {
        if (auto* message = qobject_cast<QMessageBox*>(modal)) {
            if (auto* ok = message->button(QMessageBox::Ok)) return ok;
            const auto buttons = message->buttons();
            if (!buttons.isEmpty()) return buttons.first();
        }
        return modal->findChild<QAbstractButton*>();
    }

    Dismiss how_;
    int timeoutMs_;
    std::optional<ModalBox> box_;
    bool dismissedByForce_ = false;
};

}  // namespace testing_support
