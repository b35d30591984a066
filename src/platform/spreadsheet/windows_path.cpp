/*
 * Turns a Windows file name into a local path, or throws an automation failure that carries the
 * reason both inside the message and on its own.
 */
#include "platform/spreadsheet/windows_path.h"

#include <cstdlib>
#include <string>

#include "platform/automation/hresult.h"

namespace spreadsheet {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

[[noreturn]] void Unreachable(std::string_view fileName, const std::string& reason) {
    throw automation::EOleException(automation::DISP_E_EXCEPTION,
                                    "Путь «" + std::string(fileName) + "» недоступен: " + reason,
                                    {{}, reason});
}

}  // namespace

// For example, "C:\Docs\a.xls" loses its drive, becomes "/Docs/a.xls", then "Docs/a.xls", and ends
// up as $HOME/Docs/a.xls. Without a drive, even backslashes stay as they are.
std::filesystem::path MapWindowsPath(std::string_view fileName) {
    const bool hasDrive = fileName.size() >= 2 && IsAsciiLetter(fileName[0]) && fileName[1] == ':';
    if (!hasDrive) return std::filesystem::path(fileName);
    if (fileName[0] != 'c' && fileName[0] != 'C') {
        Unreachable(fileName, std::string("диска ") + fileName[0] + ": на этом компьютере нет");
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') Unreachable(fileName, "не задана домашняя папка");

    std::string rest(fileName.substr(2));
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    // A leading slash would make the right side absolute, and path's operator/ would then drop the
    // home folder.
    const auto first = rest.find_first_not_of('/');
    rest = first == std::string::npos ? std::string() : rest.substr(first);
    return std::filesystem::path(home) / rest;
}

}  // namespace spreadsheet
