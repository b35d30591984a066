// Files dropped on a window: a drop that carries URLs (text/uri-list) goes to the window's hook,
// wherever on the window it lands, instead of to the control under the cursor.
#pragma once

#include <QList>
#include <QUrl>
#include <functional>

class QMimeData;
class QWidget;

namespace vcl {

using TDropFilesEvent = std::function<void(const QList<QUrl>& urls)>;

// From now on `window` takes drops of URLs and gives them to `onDrop`, once the drop is over
// (the program that dragged them is not kept waiting on a box). A failure that leaves `onDrop`
// goes to the general error handler.
void AcceptFileDrops(QWidget* window, TDropFilesEvent onDrop);

// True when `data` carries URLs and the window of `widget` takes them: the control leaves such
// a drag alone, and it reaches the window.
[[nodiscard]] bool WindowTakesDrop(const QWidget* widget, const QMimeData* data);

}  // namespace vcl
