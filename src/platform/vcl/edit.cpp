#include "platform/vcl/edit.h"

#include <QKeyEvent>

namespace vcl {

TEdit::TEdit(QWidget* parent) : TControl<QLineEdit>(parent) {}

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(std::string_view text) {
    setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void TEdit::keyPressEvent(QKeyEvent* event) {
    const Char typed = KeyEventChar(*event);
    if (typed == 0 || !OnKeyPress) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    Char key = typed;
    // A handler that fails has not let the character through.
    if (!InvokeGuarded([&] { OnKeyPress(this, key); })) key = 0;
    if (key == typed) {
        QLineEdit::keyPressEvent(event);
    } else if (key == kBackspace) {
        backspace();
    } else if (key >= 0x20 && key != 0x7F) {
        insert(QString(QChar(key)));
    } else {
        event->accept();  // discarded
    }
}

}  // namespace vcl
