#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "app/unit1.h"
#include "platform/vcl/events.h"

namespace app {

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Находит маршрут от базы 1 до базы N по таблице длин дорог между базами."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("файл"),
        QStringLiteral("Книга (.xlsx, .ods или .xls), которую открыть в таблицу, как её сохраняет "
                       "кнопка «Записать в файл»."),
        QStringLiteral("[файл]"));

    CommandLine result;
    const auto refuse = [&](const QString& message) {
        result.action = CommandLine::Action::Refuse;
        result.text = QCoreApplication::applicationName() + QStringLiteral(": ") + message +
                      QStringLiteral("\n");
        return result;
    };
    if (!parser.parse(arguments)) return refuse(parser.errorText());
    if (parser.isSet(QStringLiteral("help-all"))) {
        // Only the platform knows its own options: it prints them with ours and ends the
        // program, as in any Qt program.
        parser.process(arguments);
    }
    if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.text = QCoreApplication::applicationName() + QLatin1Char(' ') +
                      QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        return refuse(QStringLiteral("можно открыть только одну книгу, а названо файлов: %1.")
                          .arg(files.size()));
    }
    if (files.size() == 1) {
        if (files.front().isEmpty()) return refuse(QStringLiteral("пустое имя файла."));
        result.file = QFile::encodeName(QFileInfo(files.front()).absoluteFilePath()).toStdString();
    }
    return result;
}

void OpenWhenShown(const CommandLine& commandLine, TForm1& form) {
    if (!commandLine.file) return;
    QTimer::singleShot(0, &form, [&form, file = *commandLine.file] {
        vcl::InvokeGuarded([&] { form.OpenWorkbook(file); });
    });
}

}  // namespace app
