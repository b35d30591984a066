#include "platform/vcl/label.h"

namespace vcl {

TLabel::TLabel(QWidget* parent) : TControl<QLabel>(parent) {
    // Text sits at the top left of its bounds and is never taken as markup.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

std::string TLabel::Caption() const { return text().toStdString(); }

void TLabel::SetCaption(std::string_view caption) {
    setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

}  // namespace vcl
