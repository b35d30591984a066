// A watchdog for tests that run a main loop meant to end by itself: a loop that never ends
// fails the test instead of hanging it.
#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace testing_support {

// Runs `runLoop`. When it is still running after `limit`, hides `window` (whose closing should
// have ended it) and ends the loop. Returns false when the watchdog had to end it.
[[nodiscard]] inline bool LoopEndsByItself(
    QWidget* window, const std::function<void()>& runLoop,
    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    bool fired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, window, [&] {
        fired = true;
        window->hide();
        QCoreApplication::exit(1);
    });
    watchdog.start(limit);
    runLoop();
    return !fired;
}

}  // namespace testing_support
