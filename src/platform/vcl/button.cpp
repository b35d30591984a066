/*
 * Routes mouse clicks, Space and Enter through Qt's clicked signal into Click, which runs OnClick
 * behind the guard.
 */
#include "platform/vcl/button.h"

#include <QKeyEvent>

namespace vcl {

TButton::TButton(QWidget* parent) : TControl<QPushButton>(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

std::string TButton::Caption() const { return text().toStdString(); }

void TButton::SetCaption(std::string_view caption) {
    setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void TButton::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift and the keypad's own modifier are not counted, so Shift+Enter and the keypad's Enter
    // still press.
    const bool chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (enter && !chord) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TButton::Click() {
    // An empty std::function would throw when called.
    if (!OnClick) return;
    InvokeGuarded([this] { OnClick(this); });
}

}  // namespace vcl
