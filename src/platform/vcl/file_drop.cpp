/*
 * Hands URLs dropped on a window to its hook. AcceptFileDrops hangs an event filter on the window
 * as a named child; the filter accepts drags that carry URLs and, on a drop, queues the hook.
 * WindowTakesDrop looks for that child by name, so a control can tell when to let a drag pass up.
 */
#include "platform/vcl/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "platform/vcl/events.h"

namespace vcl {
namespace {

const QString kTargetName = QStringLiteral("FileDropTarget");

bool CarriesUrls(const QMimeData* data) { return data != nullptr && !data->urls().isEmpty(); }

// Watches the window's own drag and drop events; a control that leaves a drag of URLs alone
// passes it up to the window.
class FileDropTarget final : public QObject {
  public:
    FileDropTarget(QWidget* window, TDropFilesEvent onDrop)
        : QObject(window), onDrop_(std::move(onDrop)) {
        setObjectName(kTargetName);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (!CarriesUrls(drag->mimeData())) return false;
                drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                if (!CarriesUrls(drop->mimeData())) return false;
                drop->acceptProposedAction();
                // Copied out, as the mime data need not outlive the event; with the filter as the
                // timer's context, destroying the window cancels the call.
                QList<QUrl> urls = drop->mimeData()->urls();
                QTimer::singleShot(0, this, [this, urls = std::move(urls)] {
                    InvokeGuarded([&] { onDrop_(urls); });
                });
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

  private:
    TDropFilesEvent onDrop_;
};

}  // namespace

void AcceptFileDrops(QWidget* window, TDropFilesEvent onDrop) {
    window->setAcceptDrops(true);
    window->installEventFilter(new FileDropTarget(window, std::move(onDrop)));
}

bool WindowTakesDrop(const QWidget* widget, const QMimeData* data) {
    const QWidget* window = widget->window();
    // Direct children only, so another window's filter further down does not count.
    return CarriesUrls(data) &&
           window->findChild<QObject*>(kTargetName, Qt::FindDirectChildrenOnly) != nullptr;
}

}  // namespace vcl
