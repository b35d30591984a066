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

}  // namespace

Char KeyEventChar(const QKeyEvent& event) {
    const auto key = event.key();
    const bool control = event.modifiers().testFlag(Qt::ControlModifier);
    if (control && key >= Qt::Key_A && key <= Qt::Key_Z) {
        return static_cast<Char>(key - Qt::Key_A + 1);
    }
    switch (key) {
        case Qt::Key_Backspace:
            return kBackspace;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kEnter;
        case Qt::Key_Escape:
            return kEscape;
        default:
            break;
    }
    if (control || event.modifiers().testFlag(Qt::AltModifier)) return 0;
    const QString text = event.text();
    if (text.size() != 1 || !text.at(0).isPrint()) return 0;
    return text.at(0).unicode();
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
