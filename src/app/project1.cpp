// The program: the application object, the main window and the main loop.
#include <QByteArray>
#include <QList>
#include <QScopeGuard>
#include <cstdio>

#include "app/command_line.h"
#include "app/program_identity.h"
#include "app/unit1.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/formats/errors/read_limits.h"
#include "platform/spreadsheet/reader_process/program_side/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/application.h"
#include "table/base_count.h"

// Workbook files are read no larger than the largest table the program holds.
static_assert(spreadsheet::kMaxReadRows == table::kMaxTableSize &&
              spreadsheet::kMaxReadColumns == table::kMaxTableSize);

int main(int argc, char** argv) {
    app::SetProgramIdentity();
    vcl::TApplication application(argc, argv);
    const automation::HRESULT comResult = automation::CoInitialize();
    const auto uninitialize = qScopeGuard([&] {
        if (automation::Succeeded(comResult)) automation::CoUninitialize();
    });
    vcl::Application->Initialize();
    // Read once the platform's texts are Russian: its own messages (an unknown option) are too.
    // The platform has taken its own options out of argc and argv.
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i) arguments << QByteArray(argv[i]);
    const app::CommandLine commandLine = app::ParseCommandLine(arguments);
    switch (commandLine.action) {
        case app::CommandLine::Action::Run:
            break;
        case app::CommandLine::Action::Help:
        case app::CommandLine::Action::Version:
            std::fputs(qPrintable(commandLine.text), stdout);
            return 0;
        case app::CommandLine::Action::Refuse:
            std::fputs(qPrintable(commandLine.text), stderr);
            return 1;
    }
    // The workbook routines reach the in-process spreadsheet application by its identifier; it
    // reads workbooks in a reader process of their own, which a damaged file cannot take down
    // with the program.
    spreadsheet::RegisterSpreadsheetApplication(
        std::make_shared<spreadsheet::IsolatedWorkbookSource>(spreadsheet::ReaderBesideProgram()));
    vcl::Application->CreateForm(Form1);
    app::OpenWhenShown(commandLine, *Form1);
    vcl::Application->Run();
    return 0;
}
