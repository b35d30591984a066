// The workbook reader program, started by the program for each workbook it opens.
#include "platform/spreadsheet/reader_process/reader_side/workbook_file_reader.h"
#include "platform/spreadsheet/reader_process/reader_side/workbook_reader_main.h"

int main(int argc, char** argv) {
    // The book's name stays with the program: the reader sends only the sheet.
    return spreadsheet::RunWorkbookReader(
        argc, argv, spreadsheet::SheetMessageReadFunction(&spreadsheet::ReadFirstSheetMessage));
}
