#include "platform/vcl/edit.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>

#include "platform/vcl/text_contrast.h"

namespace vcl {

TEdit::TEdit(QWidget* parent) : TControl<HookedEdit>(parent) { KeepDisabledTextReadable(); }

std::string TEdit::Text() const { return text().toStdString(); }

void TEdit::SetText(std::string_view text) {
    ShowProgramText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

Char TEdit::FilterChar(Char typed) {
    if (!OnKeyPress) return typed;
    Char key = typed;
    // A handler that fails has not let the character through.
    if (!InvokeGuarded([&] { OnKeyPress(this, key); })) key = 0;
    return key;
}

void TEdit::changeEvent(QEvent* event) {
    TControl<HookedEdit>::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) KeepDisabledTextReadable();
}

void TEdit::KeepDisabledTextReadable() {
    // Many styles grey disabled text out to about 1.5:1 against the field. Starting from the
    // palette the edit inherits, its own disabled text is darkened (lightened on a dark palette)
    // only as far as reading needs.
    const QPalette inherited =
        parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette(this);
    const QColor readable = ReadableTextColor(palette().color(QPalette::Disabled, QPalette::Base),
                                              inherited.color(QPalette::Disabled, QPalette::Text),
                                              palette().color(QPalette::Active, QPalette::Text));
    if (palette().color(QPalette::Disabled, QPalette::Text) == readable) return;
    QPalette adjusted = palette();
    adjusted.setColor(QPalette::Disabled, QPalette::Text, readable);
    setPalette(adjusted);
}

}  // namespace vcl
