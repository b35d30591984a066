#include "platform/vcl/edit.h"

namespace vcl {

TEdit::TEdit(QWidget* parent) : TControl<HookedEdit>(parent) {}

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(std::string_view text) {
    setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

Char TEdit::FilterChar(Char typed) {
    if (!OnKeyPress) return typed;
    Char key = typed;
    // A handler that fails has not let the character through.
    if (!InvokeGuarded([&] { OnKeyPress(this, key); })) key = 0;
    return key;
}

}  // namespace vcl
