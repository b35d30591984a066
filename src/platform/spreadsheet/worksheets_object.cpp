/*
 * Serves the worksheets of one workbook by name or by number, and counts them. Invoke checks the
 * call and passes lookups to the static Item, which the workbook object also uses for WorkSheets
 * with an argument. The objects returned are new, but they share the sheet, so a change made
 * through one shows in the others.
 */
#include "platform/spreadsheet/worksheets_object.h"

#include <string>

#include "platform/spreadsheet/object_calls.h"
#include "platform/spreadsheet/worksheet_object.h"

namespace spreadsheet {

using automation::Argument;
using automation::DispatchPtr;
using automation::EOleException;
using automation::InvokeKind;
using automation::Variant;
using automation::VarType;

WorksheetsObject::WorksheetsObject(std::shared_ptr<ApplicationState> app,
                                   std::shared_ptr<Workbook> book)
    : app_(std::move(app)), book_(std::move(book)) {}

DispatchPtr WorksheetsObject::Item(const std::shared_ptr<ApplicationState>& app,
                                   const std::shared_ptr<Workbook>& book, const Variant& index) {
    // The type decides the lookup: a string is compared with the sheet names in order, and
    // anything else is read as a number.
    if (index.Type() == VarType::String) {
        for (int i = 0; i < book->SheetCount(); ++i) {
            if (SameName(book->SheetAt(i)->Name(), index.AsString())) {
                return std::make_shared<WorksheetObject>(app, book, book->SheetAt(i));
            }
        }
        throw EOleException(automation::DISP_E_BADINDEX, "Недопустимый индекс: в книге «" +
                                                             book->Name() + "» нет листа «" +
                                                             std::string(index.AsString()) + "»");
    }
    const int number = index.AsInt32();
    // Callers count from 1 and SheetAt from 0, so in a book of three sheets 1 to 3 become 0 to 2.
    // Testing here makes a wrong number an automation error instead of SheetAt's
    // std::out_of_range.
    if (number < 1 || number > book->SheetCount()) {
        throw EOleException(automation::DISP_E_BADINDEX, "Недопустимый индекс: в книге «" +
                                                             book->Name() + "» нет листа " +
                                                             std::to_string(number));
    }
    return std::make_shared<WorksheetObject>(app, book, book->SheetAt(number - 1));
}

Variant WorksheetsObject::Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) {
    if (SameName(name, "Item")) {
        if (!IsGet(kind)) ThrowWrongCall("WorkSheets", name);
        ExpectCount(GivenCount(args), 1, 1, name);
        return Item(app_, book_, args[0].Value());
    }
    if (SameName(name, "Count")) {
        if (!IsGet(kind)) ThrowWrongCall("WorkSheets", name);
        ExpectCount(GivenCount(args), 0, 0, name);
        return book_->SheetCount();
    }
    ThrowUnknownName("WorkSheets", name);
}

}  // namespace spreadsheet
