// The program's command line: an optional workbook to open, --help and --version.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <string>

class TForm1;

namespace app {

struct CommandLine {
    enum class Action {
        Run,      // show the window, then open `file` if one was named
        Help,     // print `text` on standard output and end with success
        Version,  // the same
        Refuse,   // print `text` on standard error and end with failure
    };
    Action action = Action::Run;
    // The workbook to open, made absolute against the folder the program was started in; as
    // bytes of the file system's encoding.
    std::optional<std::string> file;
    QString text;
};

// Reads the arguments as the platform leaves them (the program first, the platform's own options
// already taken away), as bytes: a file's name is taken as given, whatever its encoding. At most
// one file; an unknown option, a second file or an empty name are refused with a message in the
// program's language. --help-all, the help with the platform's own options, is printed by the
// platform, which then ends the program.
[[nodiscard]] CommandLine ParseCommandLine(const QList<QByteArray>& arguments);

// Opens the workbook the command line names, if any, in `form` once the main loop runs: after
// the window has been shown. A failure goes to the general error box.
void OpenWhenShown(const CommandLine& commandLine, TForm1& form);

}  // namespace app
