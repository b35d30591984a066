// Linked into a program built for the start-up benchmark only: when the program's first window
// has painted and the event loop comes round again, prints the monotonic clock and the
// process's processor time, in nanoseconds, and ends the process on the spot. It also prints the
// processor time spent before the application object was made (loading and static set-up).
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long Nanoseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

long long beforeApplication = 0;

class FirstPaintProbe : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!armed_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            armed_ = true;
            // The window's children paint after it in the same pass; report once all have.
            QTimer::singleShot(0, [] {
                const long long shown = Nanoseconds(CLOCK_MONOTONIC);
                const long long cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
                std::printf("shown %lld cpu %lld before_application %lld\n", shown, cpu,
                            beforeApplication);
                std::fflush(stdout);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool armed_ = false;
};

void InstallFirstPaintProbe() {
    beforeApplication = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    qApp->installEventFilter(new FirstPaintProbe);  // lives as long as the process
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstPaintProbe)
