// Event types of the windowing layer and the guard every event handler runs behind.
#pragma once

#include <QObject>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "platform/vcl/key_char.h"

class QKeyEvent;
class QString;

namespace vcl {

using TObject = QObject;

using TNotifyEvent = std::function<void(TObject* sender)>;
using TKeyPressEvent = std::function<void(TObject* sender, Char& key)>;

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum TGridDrawStateFlag : std::uint8_t { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = std::uint8_t;

using TDrawCellEvent =
    std::function<void(TObject* sender, int col, int row, const TRect& rect, TGridDrawState state)>;

// The character a key press delivers on the platform, or 0 when it delivers none (arrows,
// function keys, dead keys, Alt chords, Ctrl with a non-letter, ...). Ctrl with the key where
// the Latin H is gives Backspace whatever letter the layout puts there.
[[nodiscard]] Char KeyEventChar(const QKeyEvent& event);

// Whether a key press pastes: the platform's paste keys (Shift+Insert; F18 on some desktops) and
// the Paste key of keyboards that have one, which not every platform counts among them. Ctrl+V
// types a control character instead (KeyEventChar).
[[nodiscard]] bool IsPasteKey(const QKeyEvent& event);

// The printable characters of a text (input-method text), one per code point, in order; control
// characters and broken surrogates deliver none.
[[nodiscard]] std::u32string PrintableChars(const QString& text);
// The same characters read one at a time, for texts too long to copy: the next printable
// character at or after `at`, which moves past it; false at the end of the text.
bool NextPrintableChar(const QString& text, qsizetype& at, Char& next);

// Runs an event handler. A failure that leaves it never reaches Qt: it goes to the handler set
// with SetExceptionHandler (the application's general error handler). Returns false on failure.
bool InvokeGuarded(const std::function<void()>& handler);

using ExceptionHandler = std::function<void(const std::exception& error)>;
void SetExceptionHandler(ExceptionHandler handler);

}  // namespace vcl
