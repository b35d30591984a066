// Start-up shared by the window tests: the application object as the program's main makes it,
// and a window shown and waited for before the first key or click is sent to it.
#pragma once

#include <QTest>
#include <QWidget>
#include <memory>

#include "platform/vcl/application.h"

namespace testing_support {

// The application object, initialised as the program's main initialises it (title, icon,
// general error handler, the platform's texts in Russian).
inline std::unique_ptr<vcl::TApplication> StartApplication() {
    auto application = std::make_unique<vcl::TApplication>();
    application->Initialize();
    return application;
}

enum class Until {
    Exposed,  // on the screen: enough for events sent to a widget directly
    Active,   // also the active window, so that key presses reach its focus
};

// Shows `window`, asks for it to become the active window and waits until it is as far as
// `until` says. False when it never got there.
[[nodiscard]] inline bool ShowWindow(QWidget* window, Until until = Until::Active) {
    window->show();
    window->activateWindow();
    return until == Until::Active ? QTest::qWaitForWindowActive(window)
                                  : QTest::qWaitForWindowExposed(window);
}

}  // namespace testing_support
