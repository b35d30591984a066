/*
 * Turns what goes wrong in an automation call into EOleException with a DISP_E code and a Russian
 * message, and carries values between cells and Variants. GivenCount supplies the number that
 * ExpectCount checks before arguments are read by index. ToVariant and StoreVariant are the two
 * directions of the value path: from a CellValue out to the caller, and from the caller into a
 * Sheet.
 */
#include "platform/spreadsheet/object_calls.h"

#include <stdexcept>
#include <string>

namespace spreadsheet {

using automation::EOleException;
using automation::Variant;
using automation::VarType;

void ThrowUnknownName(std::string_view object, std::string_view name) {
    throw EOleException(automation::DISP_E_UNKNOWNNAME, "Неизвестное имя «" + std::string(name) +
                                                            "» у объекта " + std::string(object));
}

void ThrowWrongCall(std::string_view object, std::string_view name) {
    throw EOleException(automation::DISP_E_MEMBERNOTFOUND,
                        "Член группы не найден: «" + std::string(name) + "» у объекта " +
                            std::string(object) + " так вызвать нельзя");
}

void ThrowFailure(const std::string& message) {
    throw EOleException(automation::DISP_E_EXCEPTION, message);
}

bool IsOmitted(const Variant& value) {
    return value.Type() == VarType::Error &&
           value.AsError().code == automation::DISP_E_PARAMNOTFOUND;
}

// Counts back from the end and stops at the first argument that was given, so a gap in the middle
// still counts: for (5, omitted, 7, omitted) the result is 3 and args[1] is an omitted one.
std::size_t GivenCount(std::span<const automation::Argument> args) {
    std::size_t count = args.size();
    while (count > 0 && IsOmitted(args[count - 1].Value())) --count;
    return count;
}

void ExpectCount(std::size_t count, std::size_t min, std::size_t max, std::string_view name) {
    if (count < min || count > max) {
        throw EOleException(
            automation::DISP_E_BADPARAMCOUNT,
            "Неверное число параметров у «" + std::string(name) + "»: " + std::to_string(count));
    }
}

Variant ToVariant(const CellValue& value) {
    switch (value.kind) {
        case CellKind::Number:
            return value.number;
        case CellKind::Text:
            return value.text;
        case CellKind::Boolean:
            return value.boolean;
        case CellKind::Empty:
            // An empty cell has nothing to convert and comes back as the default-constructed
            // Variant below.
            break;
    }
    return {};
}

void StoreVariant(Sheet& sheet, int row, int column, const Variant& value) {
    try {
        switch (value.Type()) {
            case VarType::Empty:
                sheet.Clear(row, column);
                return;
            case VarType::String:
                sheet.SetTyped(row, column, value.AsString());
                return;
            case VarType::Int16:
            case VarType::Int32:
            case VarType::Double:
                sheet.SetNumber(row, column, value.AsDouble());
                return;
            case VarType::Bool:
                sheet.SetBoolean(row, column, value.AsBool());
                return;
            // Arrays, objects and error values end here, so a caller that wants an error shown in
            // a cell has to write its text itself.
            default:
                throw EOleException(automation::DISP_E_TYPEMISMATCH,
                                    "Несоответствие типа: такое значение в ячейку не записать");
        }
    } catch (const std::out_of_range& failure) {
        // A position the sheet refuses leaves as EOleException, like the other failures here.
        throw EOleException(automation::DISP_E_BADINDEX,
                            std::string("Недопустимый индекс: ") + failure.what());
    }
}

}  // namespace spreadsheet
