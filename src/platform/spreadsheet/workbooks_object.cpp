/*
 * Serves the list of open workbooks kept in the shared application state. Invoke picks the member
 * by name and checks the kind of call; Add and Open then append a workbook, make its first sheet
 * active and put the active cell back to A1. Item and Count only read the list. Callers receive a
 * new WorkbookObject around the shared workbook, not a copy of its contents.
 */
#include "platform/spreadsheet/workbooks_object.h"

#include <string>

#include "platform/spreadsheet/object_calls.h"
#include "platform/spreadsheet/windows_path.h"
#include "platform/spreadsheet/workbook_file_calls.h"
#include "platform/spreadsheet/workbook_object.h"

namespace spreadsheet {

using automation::Argument;
using automation::DispatchPtr;
using automation::EOleException;
using automation::InvokeKind;
using automation::Variant;
using automation::VarType;

namespace {

constexpr std::string_view kObject = "Workbooks";
// The object model's value for a new workbook made of one worksheet.
constexpr int kWorksheetTemplate = -4167;

}  // namespace

WorkbooksObject::WorkbooksObject(std::shared_ptr<ApplicationState> app) : app_(std::move(app)) {}

// Static, so that a lookup needs only the application state and no collection object.
DispatchPtr WorkbooksObject::Item(const std::shared_ptr<ApplicationState>& app,
                                  const Variant& index) {
    // A string is always taken as a name, even when it holds digits: "2" looks for a workbook
    // called 2. If two names match, the one earlier in the list wins.
    if (index.Type() == VarType::String) {
        for (const auto& book : app->workbooks) {
            if (SameName(book->Name(), index.AsString())) {
                return std::make_shared<WorkbookObject>(app, book);
            }
        }
        throw EOleException(
            automation::DISP_E_BADINDEX,
            "Недопустимый индекс: книга «" + std::string(index.AsString()) + "» не открыта");
    }
    const int number = index.AsInt32();
    // Checked before the cast and the subtraction: 0 would otherwise wrap to a huge index. Number
    // 1 is element 0.
    if (number < 1 || number > static_cast<int>(app->workbooks.size())) {
        throw EOleException(
            automation::DISP_E_BADINDEX,
            "Недопустимый индекс: открытой книги с номером " + std::to_string(number) + " нет");
    }
    return std::make_shared<WorkbookObject>(app,
                                            app->workbooks[static_cast<std::size_t>(number - 1)]);
}

Variant WorkbooksObject::Add(std::span<Argument> args) {
    const std::size_t count = GivenCount(args);
    ExpectCount(count, 0, 1, "Add");
    // The one accepted template gives the same single-sheet workbook as no argument at all. The
    // refusal comes before the counter moves, so it uses up no number.
    if (count == 1 && args[0].Value().AsInt32() != kWorksheetTemplate) {
        ThrowFailure("Книгу по шаблону " + args[0].Value().ToText() + " создать нельзя");
    }
    // The counter is raised first, so a count of 0 gives "Книга1". It does not depend on the size
    // of the list.
    auto book = std::make_shared<Workbook>("Книга" + std::to_string(++app_->booksMade));
    book->AddSheet("Лист1");
    app_->workbooks.push_back(book);
    app_->activeSheet = book->SheetAt(0);
    app_->activeCell = CellAddress{};
    return NewObject<WorkbookObject>(app_, book);
}

Variant WorkbooksObject::Open(std::span<Argument> args) {
    ExpectCount(GivenCount(args), 1, 1, "Open");
    // The file is read before the state is touched: if the path or the file fails, the list, the
    // active sheet and the active cell stay as they were.
    auto book = OpenWorkbookFile(*app_->files, MapWindowsPath(args[0].Value().AsString()));
    app_->workbooks.push_back(book);
    app_->activeSheet = book->SheetAt(0);
    app_->activeCell = CellAddress{};
    return NewObject<WorkbookObject>(app_, book);
}

Variant WorkbooksObject::Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) {
    if (SameName(name, "Add")) {
        if (kind != InvokeKind::Method) ThrowWrongCall(kObject, name);
        return Add(args);
    }
    if (SameName(name, "Open")) {
        if (kind != InvokeKind::Method) ThrowWrongCall(kObject, name);
        return Open(args);
    }
    if (SameName(name, "Item")) {
        if (!IsGet(kind)) ThrowWrongCall(kObject, name);
        ExpectCount(GivenCount(args), 1, 1, name);
        return Item(app_, args[0].Value());
    }
    if (SameName(name, "Count")) {
        if (!IsGet(kind)) ThrowWrongCall(kObject, name);
        ExpectCount(GivenCount(args), 0, 0, name);
        return static_cast<int>(app_->workbooks.size());
    }
    ThrowUnknownName(kObject, name);
}

}  // namespace spreadsheet
