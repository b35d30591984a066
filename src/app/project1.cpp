// The program: the application object, the main window and the main loop.
#include "app/unit1.h"
#include "platform/automation/com.h"
#include "platform/spreadsheet/formats/reader/isolated_workbook_source.h"
#include "platform/spreadsheet/spreadsheet_application.h"
#include "platform/vcl/application.h"

int main(int argc, char** argv) {
    vcl::TApplication application(argc, argv);
    const automation::HRESULT comResult = automation::CoInitialize();
    vcl::Application->Initialize();
    // The workbook routines reach the in-process spreadsheet application by its identifier; it
    // reads workbooks in a reader process of their own, which a damaged file cannot take down
    // with the program.
    spreadsheet::RegisterSpreadsheetApplication(
        std::make_shared<spreadsheet::IsolatedWorkbookSource>(spreadsheet::ReaderBesideProgram()));
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
    if (automation::Succeeded(comResult)) automation::CoUninitialize();
    return 0;
}
