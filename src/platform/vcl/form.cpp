#include "platform/vcl/form.h"

#include <QCloseEvent>
#include <QPalette>

#include "platform/vcl/fonts.h"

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

void TForm::SetPosition(int left, int top) { move(left, top); }

void TForm::SetClientSize(int width, int height) { setFixedSize(width, height); }

void TForm::SetColor(const QColor& color) {
    QPalette background = palette();
    background.setColor(QPalette::Window, color);
    setPalette(background);
    setAutoFillBackground(true);
}

void TForm::Close() { close(); }

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit Closed();
}

}  // namespace vcl
