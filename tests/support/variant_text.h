// An automation value as a test shows it: its kind and its value, e.g. String "a" or Int16 -4167.
#pragma once

#include <cstdio>
#include <string>

#include "platform/automation/variant.h"

namespace testing_support {

// The recorded call lines are built from this text, so changing a word or a space here changes
// what tests compare with.
inline std::string DescribeVariant(const automation::Variant& value) {
    using automation::VarType;
    switch (value.Type()) {
        case VarType::Empty:
            return "Empty";
        case VarType::Bool:
            return value.AsBool() ? "Bool True" : "Bool False";
        case VarType::Int16:
            return "Int16 " + value.ToText();
        case VarType::Int32:
            return "Int32 " + value.ToText();
        case VarType::Double:
            return "Double " + value.ToText();
        case VarType::String:
            // The quotes keep an empty string visible; quotes inside the text are not escaped.
            return "String \"" + std::string(value.AsString()) + "\"";
        case VarType::Dispatch:
            return "Dispatch";
        case VarType::Array:
            return "Array";
        case VarType::Error: {
            char code[16];
            // Eight hex digits and the terminator take 9 of the 16 bytes. The cast gives %X the
            // unsigned argument it requires; smaller codes are padded with zeros.
            std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(value.AsError().code));
            return std::string("Error 0x") + code;
        }
    }
    return "?";
}

}  // namespace testing_support
