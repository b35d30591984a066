#include "platform/vcl/message_boxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>
#include <QtGlobal>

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
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // From Qt 6.8 a screen reader announces the box by its title and button alone; the message
    // reaches it as the box's description. Earlier releases hand it the message's label, and a
    // description as well would be read twice.
    box.setAccessibleDescription(FromUtf8(text));
#endif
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
