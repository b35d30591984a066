#include "platform/vcl/announcement.h"

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <QtGlobal>

namespace vcl {

void Announce(QWidget* control, std::string_view text) {
    QWidget* focused = control->window()->focusWidget();
    QWidget* target = focused != nullptr ? focused : control;
    const QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (target->accessibleDescription() != message) {
        target->setAccessibleDescription(message);  // Qt sends the change itself
    } else if (QAccessible::isActive()) {
        QAccessibleEvent again(target, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&again);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (QAccessible::isActive()) {
        QAccessibleAnnouncementEvent announcement(target, message);
        QAccessible::updateAccessibility(&announcement);
    }
#endif
}

}  // namespace vcl
