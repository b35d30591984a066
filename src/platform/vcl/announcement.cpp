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
    if (!QAccessible::isActive()) {
        target->setAccessibleDescription(message);
        return;
    }
    if (target->accessibleDescription() != message) {
        target->setAccessibleDescription(message);  // Qt sends the change itself
    } else {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // A screen reader does not say a description again that has not changed: the same text
        // a second time is announced instead. (Both at once would be said twice.)
        QAccessibleAnnouncementEvent announcement(target, message);
        QAccessible::updateAccessibility(&announcement);
#else
        QAccessibleEvent again(target, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&again);
#endif
    }
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Before Qt 6.8 the bridge hands screen readers a changed description as an object rather
    // than as its text, and Orca cannot say it. What it does say is a newly focused object with
    // its description: the control is told again, as a new object.
    if (!target->hasFocus()) return;
    if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(target)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
    }
    QAccessibleEvent focus(target, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
#endif
}

}  // namespace vcl
