// The reader program: started with the workbook open for reading at kReaderWorkbookDescriptor,
// its reply pipe as standard output, and nothing on its command line. Once its standard input
// closes, it closes its sandbox on itself, reads the workbook and writes its first sheet, or why
// it could not be read, to standard output as a sheet message. Its standard error, closed with
// the sandbox, says why the sandbox could not close.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/spreadsheet/document/workbook.h"
#include "platform/spreadsheet/formats/container/read_only_file.h"
#include "platform/spreadsheet/reader_process/reply/reader_protocol.h"

namespace spreadsheet {

using WorkbookReadFunction =
    std::function<std::shared_ptr<Workbook>(const std::shared_ptr<const ReadOnlyFile>&)>;
// Reads the file straight into the reply (sheet_message.h).
using SheetMessageReadFunction =
    std::function<std::vector<std::byte>(const std::shared_ptr<const ReadOnlyFile>&)>;
// Runs just before the sandbox closes; a stand-in reader of the tests starts what it needs here.
using ReaderPreparation = std::function<void(const ReadOnlyFile&)>;

// Sets up, before the sandbox closes, everything the reading sets up on first use.
void PrepareReaderForSandbox();

// The whole program around the function that reads the file; returns the exit status.
int RunWorkbookReader(int argc, char** argv, const WorkbookReadFunction& read,
                      const ReaderPreparation& prepare = {});
int RunWorkbookReader(int argc, char** argv, const SheetMessageReadFunction& read,
                      const ReaderPreparation& prepare = {});

}  // namespace spreadsheet
