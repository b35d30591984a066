#include "platform/vcl/label.h"

#include <QEvent>
#include <algorithm>

namespace vcl {

TLabel::TLabel(QWidget* parent) : TControl<QLabel>(parent) {
    // Text sits at the top left of its bounds and is never taken as markup.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

std::string TLabel::Caption() const { return text().toStdString(); }

void TLabel::SetCaption(std::string_view caption) {
    setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    FitText();
}

void TLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    FitText();
}

void TLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitText();
}

void TLabel::FitText() {
    if (!autoSize_) return;
    const QSize needed = sizeHint();
    resize(std::max(width(), needed.width()), std::max(height(), needed.height()));
}

}  // namespace vcl
