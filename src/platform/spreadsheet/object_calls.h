// What the automation objects of the spreadsheet application share: name matching, argument
// checks and the failures a caller sees.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include "platform/automation/dispatch.h"
#include "platform/spreadsheet/document/cell_value.h"
#include "platform/spreadsheet/document/sheet.h"

namespace spreadsheet {

using automation::SameName;

[[noreturn]] void ThrowUnknownName(std::string_view object, std::string_view name);
// The member exists but not as this kind of call (a write to a read-only property, say).
[[noreturn]] void ThrowWrongCall(std::string_view object, std::string_view name);
[[noreturn]] void ThrowFailure(const std::string& message);

// The arguments given, leaving out omitted ones at the end.
std::size_t GivenCount(std::span<const automation::Argument> args);
bool IsOmitted(const automation::Variant& value);
// Fails with DISP_E_BADPARAMCOUNT unless min <= count <= max.
void ExpectCount(std::size_t count, std::size_t min, std::size_t max, std::string_view name);

// A property read and a method call both fetch: late binding asks for either.
inline bool IsGet(automation::InvokeKind kind) {
    return kind != automation::InvokeKind::PropertyPut;
}

automation::Variant ToVariant(const CellValue& value);

// A new automation object as a value.
template <class T, class... Args>
automation::Variant NewObject(Args&&... args) {
    return automation::DispatchPtr(std::make_shared<T>(std::forward<Args>(args)...));
}
// Stores a value as it would be typed: a string by the storage rule, numbers, booleans; an empty
// value clears the cell.
void StoreVariant(Sheet& sheet, int row, int column, const automation::Variant& value);

}  // namespace spreadsheet
