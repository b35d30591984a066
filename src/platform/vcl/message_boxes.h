// The modal message boxes of the platform: the system's MessageBoxA and the plain information box.
#pragma once

#include <string_view>

class QWidget;

namespace vcl {

constexpr unsigned MB_OK = 0;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

constexpr int IDOK = 1;

// A modal box owned by `owner` (none: the screen), with the given caption and text, the icon
// chosen by `type` and a single OK button. Returns IDOK once it is dismissed.
int MessageBoxA(QWidget* owner, std::string_view text, std::string_view caption, unsigned type);

// The plain information box: centred on the screen, the application's title as caption, a
// single OK button and no icon.
void ShowMessage(std::string_view text);

}  // namespace vcl
