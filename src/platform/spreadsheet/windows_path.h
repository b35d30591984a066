// Where a Windows file name the program uses lands on this system.
#pragma once

#include <filesystem>
#include <string_view>

namespace spreadsheet {

// Drive C: (either case) is the user's home folder ($HOME) and backslashes separate folders, so
// "c:\MyExcelFile.xls" is ~/MyExcelFile.xls. Any other drive letter throws
// automation::EOleException naming the unreachable path. A name without a drive passes through.
std::filesystem::path MapWindowsPath(std::string_view fileName);

}  // namespace spreadsheet
