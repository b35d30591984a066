/*
 * Answers the calls made on the spreadsheet application object by matching the member name in
 * turn. Workbooks, sheets and the active cell live in one ApplicationState, which is passed on to
 * the objects created here, so they work on the same data. Only property writes are told apart
 * from other calls; a method call and a property read are answered alike.
 */
#include "platform/spreadsheet/application_object.h"

#include "platform/spreadsheet/object_calls.h"
#include "platform/spreadsheet/range_object.h"
#include "platform/spreadsheet/workbooks_object.h"

namespace spreadsheet {

using automation::Argument;
using automation::InvokeKind;
using automation::Variant;

namespace {

constexpr std::string_view kObject = "Application";

}  // namespace

ApplicationObject::ApplicationObject(std::shared_ptr<WorkbookFileSource> files)
    : state_(std::make_shared<ApplicationState>()) {
    state_->files = std::move(files);
}

const std::shared_ptr<Sheet>& ApplicationObject::ActiveSheet() const {
    // Guards the members that need a sheet, so ActiveCell, Range and Cells fail with this message
    // when none is active.
    if (!state_->activeSheet) ThrowFailure("Нет активного листа: ни одна книга не открыта");
    return state_->activeSheet;
}

Variant ApplicationObject::Invoke(std::string_view name, InvokeKind kind,
                                  std::span<Argument> args) {
    const std::size_t count = GivenCount(args);
    const bool put = kind == InvokeKind::PropertyPut;
    if (SameName(name, "Visible") || SameName(name, "DisplayAlerts")) {
        bool& flag = SameName(name, "Visible") ? state_->visible : state_->displayAlerts;
        // The new value is itself an argument, so a write must have exactly one.
        if (put) {
            ExpectCount(args.size(), 1, 1, name);
            flag = args.back().Value().AsBool();
            return {};
        }
        ExpectCount(count, 0, 0, name);
        return flag;
    }
    // The members below cannot be assigned, so a write is refused once for them here, even when
    // the name is unknown.
    if (put) ThrowWrongCall(kObject, name);
    if (SameName(name, "Workbooks")) {
        ExpectCount(count, 0, 1, name);
        // Workbooks[1] applies the index to the collection's default member, Item.
        if (count == 1) return WorkbooksObject::Item(state_, args[0].Value());
        return NewObject<WorkbooksObject>(state_);
    }
    if (SameName(name, "ActiveCell")) {
        ExpectCount(count, 0, 0, name);
        const auto cell = state_->activeCell;
        return NewObject<RangeObject>(state_, ActiveSheet(), cell, cell, false);
    }
    if (SameName(name, "Range")) return RangeObject::Named(state_, ActiveSheet(), args);
    if (SameName(name, "Cells")) {
        return RangeObject::CellsOf(state_, ActiveSheet(), CellAddress{}, args);
    }
    if (SameName(name, "Quit")) {
        ExpectCount(count, 0, 0, name);
        // Unsaved work is dropped without asking: nobody sees this application.
        state_->workbooks.clear();
        // The shared pointer would otherwise keep a sheet of a dropped workbook alive and
        // ActiveSheet would still return it. The state itself stays, with its file source and both
        // flags.
        state_->activeSheet.reset();
        state_->activeCell = CellAddress{};
        return {};
    }
    ThrowUnknownName(kObject, name);
}

}  // namespace spreadsheet
