/*
 * Answers automation calls on one workbook by comparing the member name in turn, then checking the
 * kind of call and the number of arguments before doing any work. WorkSheets leads on to the sheet
 * objects, SaveAs writes the file, and Name reads the current name.
 */
#include "platform/spreadsheet/workbook_object.h"

#include "platform/spreadsheet/formats/writer/workbook_file_writer.h"
#include "platform/spreadsheet/object_calls.h"
#include "platform/spreadsheet/windows_path.h"
#include "platform/spreadsheet/worksheets_object.h"

namespace spreadsheet {

using automation::Argument;
using automation::InvokeKind;
using automation::Variant;

WorkbookObject::WorkbookObject(std::shared_ptr<ApplicationState> app,
                               std::shared_ptr<Workbook> book)
    : app_(std::move(app)), book_(std::move(book)) {}

Variant WorkbookObject::Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) {
    const std::size_t count = GivenCount(args);
    if (SameName(name, "WorkSheets")) {
        if (!IsGet(kind)) ThrowWrongCall("Workbook", name);
        ExpectCount(count, 0, 1, name);
        // Without an argument the caller gets the collection; with one, as in WorkSheets(1), it
        // gets the sheet directly, by the same lookup as the collection's Item.
        if (count == 0) return NewObject<WorksheetsObject>(app_, book_);
        return WorksheetsObject::Item(app_, book_, args[0].Value());
    }
    if (SameName(name, "SaveAs")) {
        if (kind != InvokeKind::Method) ThrowWrongCall("Workbook", name);
        ExpectCount(count, 1, 1, name);
        const auto target = MapWindowsPath(args[0].Value().AsString());
        // Saved in the application's own format whatever the name's extension says.
        WriteWorkbookFile(*book_, target);
        // Only after the write, so a save that throws leaves the workbook with its old name and
        // path.
        book_->SetFile(target);
        return {};
    }
    if (SameName(name, "Name")) {
        if (!IsGet(kind)) ThrowWrongCall("Workbook", name);
        ExpectCount(count, 0, 0, name);
        return book_->Name();
    }
    ThrowUnknownName("Workbook", name);
}

}  // namespace spreadsheet
