#include "platform/vcl/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QPixmap>
#include <QResource>
#include <QTranslator>
#include <stdexcept>

#include "platform/vcl/error_text.h"
#include "platform/vcl/events.h"
#include "platform/vcl/icon_pixels.h"
#include "platform/vcl/message_boxes.h"

namespace vcl {
namespace {

// An icon resource, from the raw pixels the build stores beside it where it did; otherwise
// decoded as the PNG it is (a name without a suffix would first be looked up in the MIME
// database).
QImage ResourceIcon(const QString& name) {
    if (const QResource pixels(name + QStringLiteral(".pixels")); pixels.isValid()) {
        if (QImage icon = ImageFromIconPixels(pixels.uncompressedData()); !icon.isNull()) {
            return icon;
        }
    }
    QImageReader reader(name, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

}  // namespace

TApplication* Application = nullptr;

TApplication::TApplication() {
    if (QCoreApplication::instance() == nullptr) {
        throw std::logic_error("TApplication needs a running QApplication");
    }
    Application = this;
}

TApplication::TApplication(int& argc, char** argv) {
    if (QCoreApplication::instance() == nullptr) {
        ownApplication_ = std::make_unique<QApplication>(argc, argv);
    }
    Application = this;
}

TApplication::~TApplication() {
    SetExceptionHandler({});
    forms_.clear();
    if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {
    title_ = TitleFromPath(QCoreApplication::applicationFilePath());
    // Window captions stand as the program sets them, with no program name appended.
    QApplication::setApplicationDisplayName(QString());
    if (const QImage icon = ResourceIcon(QStringLiteral(":/MAINICON")); !icon.isNull()) {
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    }
    SetExceptionHandler([this](const std::exception& error) { ShowException(error); });
    // Qt's own Russian translation; without it (not installed) the platform's texts stay English.
    platformTexts_ = std::make_unique<QTranslator>();
    if (platformTexts_->load(QStringLiteral("qtbase_ru"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(platformTexts_.get());
    }
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    if (mainForm_ == nullptr) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run() {
    if (mainForm_ == nullptr) return;
    QEventLoop loop;
    // Closing the main form ends the loop, whatever other windows are open.
    QObject::connect(mainForm_, &TForm::Closed, &loop, &QEventLoop::quit);
    mainForm_->show();
    if (mainForm_->isVisible()) loop.exec();
}

void TApplication::ShowException(const std::exception& error) const {
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr) owner = mainForm_;
    MessageBoxA(owner, ErrorBoxText(error.what()), title_.toStdString(), MB_OK | MB_ICONERROR);
}

QString TApplication::TitleFromPath(const QString& programPath) {
    QString name = QFileInfo(programPath).fileName();
    const auto stop = name.indexOf(u'.');
    if (stop >= 0) name.truncate(stop);
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

}  // namespace vcl
