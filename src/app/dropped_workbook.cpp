#include "app/dropped_workbook.h"

#include <QFile>

#include "platform/vcl/vcl_exception.h"

namespace app {
namespace {

// A URL as the message shows it: encoded, so that it holds no line breaks or controls, and cut
// short, whatever the drop's source made of it.
std::string ShownUrl(const QUrl& url) {
    constexpr qsizetype kShownLength = 200;
    QString shown = QString::fromLatin1(url.toEncoded());
    if (shown.size() > kShownLength) shown = shown.left(kShownLength) + QStringLiteral("…");
    return shown.toStdString();
}

}  // namespace

std::string DroppedWorkbookFile(const QList<QUrl>& urls) {
    if (urls.size() != 1) {
        throw vcl::Exception("Открыть можно только одну книгу за раз, а перетащено файлов: " +
                             std::to_string(urls.size()));
    }
    const QUrl& url = urls.front();
    // A file URL naming another host is a file elsewhere; "localhost" is this computer.
    const bool local =
        url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
    QUrl here = url;
    here.setHost(QString());
    if (!local || here.toLocalFile().isEmpty()) {
        throw vcl::Exception("«" + ShownUrl(url) +
                             "» — не файл на этом компьютере: открыть можно только книгу, "
                             "сохранённую на диске");
    }
    return QFile::encodeName(here.toLocalFile()).toStdString();
}

}  // namespace app
