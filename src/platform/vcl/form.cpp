#include "platform/vcl/form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "platform/vcl/fonts.h"
#include "platform/vcl/window_placement.h"

namespace vcl {

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(WindowFont());
}

TForm::~TForm() = default;

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::SetCaption(std::string_view caption) {
    setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void TForm::SetPosition(int left, int top) {
    designed_ = QPoint(left, top);
    move(*designed_);
    if (isVisible()) PlaceOnScreen();
}

void TForm::SetClientSize(int width, int height) { setFixedSize(width, height); }

void TForm::SetColor(const QColor& color) {
    QPalette background = palette();
    background.setColor(QPalette::Window, color);
    setPalette(background);
    setAutoFillBackground(true);
}

void TForm::Close() { close(); }

void TForm::setVisible(bool visible) {
    // Placed before it shows. The first time, that is before the window system's window is
    // made, while a position is still the frame's: a move after that and before the frame is
    // known would place the client area there, and the frame would grow up and left from it.
    if (visible && !isVisible()) PlaceOnScreen();
    QWidget::setVisible(visible);
}

bool TForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The window system tells the frame once the window is on screen.
    if (frameGuessed_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                          event->type() == QEvent::WindowActivate)) {
        const QWindow* window = windowHandle();
        if (window != nullptr && !window->frameMargins().isNull()) {
            frameGuessed_ = false;
            if (pos() == placedAt_) PlaceOnScreen();
        }
    }
    return handled;
}

QMargins TForm::FrameMargins() const {
    if (const QWindow* window = windowHandle(); window != nullptr) {
        const QMargins known = window->frameMargins();
        if (!known.isNull()) return known;
    }
    // Not known yet: a caption and a border as the style draws them on a window of its own.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return {border, caption + border, border, border};
}

void TForm::PlaceOnScreen() {
    if (!designed_) return;
    const QPoint designed = *designed_;
    QScreen* screen = QGuiApplication::screenAt(designed);
    if (screen == nullptr) screen = this->screen();
    if (screen == nullptr) return;
    const QWindow* window = windowHandle();
    frameGuessed_ = window == nullptr || window->frameMargins().isNull();
    const QSize outline = size().grownBy(FrameMargins());
    const QRect area = screen->availableGeometry();
    const ScreenPoint place =
        FitOnScreen({designed.x(), designed.y(), outline.width(), outline.height()},
                    {area.x(), area.y(), area.width(), area.height()});
    move(place.x, place.y);
    placedAt_ = pos();
}

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit Closed();
}

}  // namespace vcl
