/*
 * Turns the raw arguments into one decision for the caller, and later opens the named workbook in
 * the form. Parsing works on decoded text, but the file's name is looked up again among the raw
 * bytes, so one that does not decode cleanly still reaches the file system unchanged. Help,
 * version and refusals come back as text for the caller to print.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "app/unit1.h"
#include "platform/vcl/events.h"

namespace app {

namespace {

// The bytes of the argument that reads as `text`: a file's name is taken as given, even where
// it is no text in the locale's encoding (an argument that is an option reads the same either
// way).
QByteArray ArgumentBytes(const QList<QByteArray>& arguments, const QString& text) {
    // Starts at 1 to pass over the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (QString::fromLocal8Bit(arguments[i]) == text) return arguments[i];
    }
    return QFile::encodeName(text);
}

}  // namespace

// The checks run in order: parse error, help-all, help, version, then the file. So --help with two
// files gives the help, while --help with an unknown option is refused.
CommandLine ParseCommandLine(const QList<QByteArray>& rawArguments) {
    QStringList arguments;
    for (const QByteArray& argument : rawArguments) arguments << QString::fromLocal8Bit(argument);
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
    // parse() reports a bad option by returning false, where process() would print the error and
    // end the program itself.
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
        std::error_code failed;
        // Only joins the name to the current folder: "a.xlsx" started in /work becomes
        // /work/a.xlsx, whether or not it exists. The error code turns a failure into a refusal
        // instead of an exception.
        const auto file = std::filesystem::absolute(
            ArgumentBytes(rawArguments, files.front()).toStdString(), failed);
        if (failed) {
            return refuse(QStringLiteral("не удалось узнать текущую папку: %1.")
                              .arg(QString::fromLocal8Bit(failed.message())));
        }
        result.file = file.string();
    }
    return result;
}

void OpenWhenShown(const CommandLine& commandLine, TForm1& form) {
    if (!commandLine.file) return;
    // A zero timer fires only once the event loop runs. The name is copied because the lambda may
    // outlive commandLine; the form is the timer's context, so the call is dropped if the form is
    // destroyed first.
    QTimer::singleShot(0, &form, [&form, file = *commandLine.file] {
        // Guarded because an exception must not pass through Qt's event loop.
        vcl::InvokeGuarded([&] { form.OpenWorkbook(file); });
    });
}

}  // namespace app
