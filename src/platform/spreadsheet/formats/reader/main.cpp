// The workbook reader program, started by the program for each workbook it opens.
#include "platform/spreadsheet/formats/reader/workbook_file_reader.h"
#include "platform/spreadsheet/formats/reader/workbook_reader_main.h"

int main(int argc, char** argv) {
    return spreadsheet::RunWorkbookReader(
        argc, argv, [](const std::shared_ptr<const spreadsheet::ReadOnlyFile>& file) {
            // The book's name stays with the program: the reader sends only the sheet.
            return spreadsheet::ReadWorkbookFile(file, "");
        });
}
