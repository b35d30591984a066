#include "platform/vcl/message_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include "platform/vcl/application.h"

namespace vcl {
namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon IconOf(unsigned type) {
    switch (type & 0xF0U) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

}  // namespace

int MessageBoxA(QWidget* owner, std::string_view text, std::string_view caption, unsigned type) {
    QMessageBox box(IconOf(type), FromUtf8(caption), FromUtf8(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // Qt's Russian texts keep the Latin "OK"; the program writes it in Cyrillic, as on its own
    // "ОК" button.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("ОК"));
    box.exec();
    return IDOK;
}

void ShowMessage(std::string_view text) {
    const std::string title = Application != nullptr ? Application->Title() : std::string();
    MessageBoxA(nullptr, text, title, MB_OK);
}

}  // namespace vcl
