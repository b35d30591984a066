#include "app/dropped_workbook.h"

#include <QByteArray>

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
    // The path's bytes as the URL carries them: a name that is no UTF-8 stays percent-encoded in
    // the URL and comes back byte for byte. A zero byte ends a name where the file system reads
    // it, so a path holding one names some other file; a relative path names no place at all.
    const QByteArray path =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!local || !path.startsWith('/') || path.contains('\0')) {
        throw vcl::Exception("«" + ShownUrl(url) +
                             "» — не файл на этом компьютере: открыть можно только книгу, "
                             "сохранённую на диске");
    }
    return path.toStdString();
}

}  // namespace app
