#include "platform/vcl/events.h"

#include <QKeyEvent>
#include <QString>
#include <cstdio>
#include <stdexcept>

namespace vcl {
namespace {

ExceptionHandler& TheExceptionHandler() {
    static ExceptionHandler handler;
    return handler;
}

void Report(const std::exception& error) {
    if (const auto& handler = TheExceptionHandler()) {
        handler(error);
    } else {
        std::fprintf(stderr, "%s\n", error.what());
    }
}

// The key where the Latin H is, as Linux platforms name it by position: the xkb keycode (the
// kernel's KEY_H, 35, plus 8) that Qt passes on as the native scan code.
constexpr quint32 kKeycodeOfH = 43;

}  // namespace

Char KeyEventChar(const QKeyEvent& event) {
    const auto key = event.key();
    const auto modifiers = event.modifiers();
    // A dead key only marks the next character; an Alt chord is a command, not a character.
    if (key >= Qt::Key_Dead_Grave && key <= Qt::Key_Dead_Longsolidusoverlay) return 0;
    if (modifiers.testFlag(Qt::AltModifier)) return 0;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<Char>(key - Qt::Key_A + 1);
        if (enter) return kLineFeed;
        if (key == Qt::Key_Backspace) return kDelete;
        // Ctrl+H is Backspace by the key's position too: a layout without Latin letters (Russian
        // alone) names that key by its own letter.
        if (event.nativeScanCode() == kKeycodeOfH) return kBackspace;
        return 0;
    }
    if (key == Qt::Key_Backspace) return kBackspace;
    if (enter) return kEnter;
    if (key == Qt::Key_Escape) return kEscape;
    const std::u32string typed = PrintableChars(event.text());
    return typed.size() == 1 ? typed.front() : 0;
}

bool IsPasteKey(const QKeyEvent& event) {
    return event.key() == Qt::Key_Paste || event.matches(QKeySequence::Paste);
}

std::u32string PrintableChars(const QString& text) {
    std::u32string chars;
    qsizetype at = 0;
    for (Char next = 0; NextPrintableChar(text, at, next);) chars.push_back(next);
    return chars;
}

bool NextPrintableChar(const QString& text, qsizetype& at, Char& next) {
    while (at < text.size()) {
        const QChar unit = text.at(at++);
        char32_t code = unit.unicode();
        if (unit.isHighSurrogate() && at < text.size() && text.at(at).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(unit, text.at(at++));
        } else if (unit.isSurrogate()) {
            continue;
        }
        if (QChar::isPrint(code)) {
            next = code;
            return true;
        }
    }
    return false;
}

bool InvokeGuarded(const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const std::exception& error) {
        Report(error);
    } catch (...) {
        Report(std::runtime_error("Unknown failure"));
    }
    return false;
}

void SetExceptionHandler(ExceptionHandler handler) { TheExceptionHandler() = std::move(handler); }

}  // namespace vcl
