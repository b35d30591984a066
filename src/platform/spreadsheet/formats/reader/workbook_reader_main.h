// The reader program: once its standard input closes, reads the workbook named by its one
// argument and writes its first sheet, or why it could not be read, to standard output as a
// sheet message.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/spreadsheet/document/workbook.h"

namespace spreadsheet {

// How the reader program ends when it sends no message.
inline constexpr int kReaderExitUsage = 2;
inline constexpr int kReaderExitOutOfMemory = 3;
inline constexpr int kReaderExitWriteFailed = 4;

using WorkbookReadFunction = std::function<std::shared_ptr<Workbook>(const std::filesystem::path&)>;

// The whole program around the function that reads the file; returns the exit status.
int RunWorkbookReader(int argc, char** argv, const WorkbookReadFunction& read);

}  // namespace spreadsheet
