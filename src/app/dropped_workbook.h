// What a drop of files (text/uri-list) on the window means: the one workbook to open, or a
// refusal in the program's language.
#pragma once

#include <QList>
#include <QUrl>
#include <string>

namespace app {

// The local file the drop names, as bytes of the file system's encoding. Several files, or a
// URL that is not a local file, throw vcl::Exception with the reason for the general error box;
// nothing is opened then.
[[nodiscard]] std::string DroppedWorkbookFile(const QList<QUrl>& urls);

}  // namespace app
