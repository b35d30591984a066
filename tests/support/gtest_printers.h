// How GoogleTest shows the program's values in a failed comparison: the text, not a byte dump.
// GoogleTest finds PrintTo by the type's namespace, so each is declared there.
#pragma once

#include <ostream>

#include "platform/automation/variant.h"
#include "platform/spreadsheet/document/cell_value.h"
#include "support/variant_text.h"

namespace automation {

inline void PrintTo(const Variant& value, std::ostream* out) {
    *out << testing_support::DescribeVariant(value);
}

}  // namespace automation

namespace spreadsheet {

inline const char* CellKindName(CellKind kind) {
    switch (kind) {
        case CellKind::Empty:
            return "Empty";
        case CellKind::Number:
            return "Number";
        case CellKind::Text:
            return "Text";
        case CellKind::Boolean:
            return "Boolean";
    }
    return "?";
}

inline void PrintTo(CellKind kind, std::ostream* out) { *out << CellKindName(kind); }

inline void PrintTo(const CellValue& value, std::ostream* out) {
    *out << CellKindName(value.kind);
    switch (value.kind) {
        case CellKind::Empty:
            break;
        case CellKind::Number:
            *out << ' ' << value.number;
            break;
        case CellKind::Text:
            *out << " \"" << value.text << '"';
            break;
        case CellKind::Boolean:
            *out << (value.boolean ? " True" : " False");
            break;
    }
}

}  // namespace spreadsheet
