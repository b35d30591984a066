/*
 * Answers automation calls on one worksheet: reading and writing cells, its name, and ranges.
 * Cells can be reached by name through Invoke, or by number through IdOfName and InvokeById, and
 * both ways end in the same method. Writes go straight to the shared sheet, while reads of Cells
 * and Range are handed to RangeObject. A rename is checked against the other sheets of the
 * workbook.
 */
#include "platform/spreadsheet/worksheet_object.h"

#include <string>

#include "platform/spreadsheet/object_calls.h"
#include "platform/spreadsheet/range_object.h"

namespace spreadsheet {

using automation::Argument;
using automation::EOleException;
using automation::InvokeKind;
using automation::Variant;

namespace {

constexpr std::string_view kObject = "Worksheet";
// IdOfName gives out this number and InvokeById recognises it, so the two must agree.
constexpr automation::DispId kCellsId = 1;
// Longest sheet name the workbook format allows, in characters.
constexpr std::size_t kMaxSheetName = 31;

// Counts bytes that do not have the form 10xxxxxx, which in UTF-8 only continue a character.
// "Лист1" has 9 bytes but counts as 5.
std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace

WorksheetObject::WorksheetObject(std::shared_ptr<ApplicationState> app,
                                 std::shared_ptr<Workbook> book, std::shared_ptr<Sheet> sheet)
    : app_(std::move(app)), book_(std::move(book)), sheet_(std::move(sheet)) {}

// The checks come before SetName, so a refused name leaves the old one in place.
void WorksheetObject::Rename(const Variant& value) {
    const std::string name = value.ToText();
    const auto refuse = [&](const std::string& why) {
        ThrowFailure("Имя листа «" + name + "» не подходит: " + why);
    };
    // Must come first: front() and back() below need a name that is not empty.
    if (name.empty()) refuse("имя не может быть пустым");
    if (CharacterCount(name) > kMaxSheetName) refuse("оно длиннее 31 знака");
    if (name.find_first_of(":\\/?*[]") != std::string::npos) {
        refuse("в нём есть один из знаков : \\ / ? * [ ]");
    }
    if (name.front() == '\'' || name.back() == '\'')
        refuse("оно начинается или кончается апострофом");
    for (int i = 0; i < book_->SheetCount(); ++i) {
        const auto& other = book_->SheetAt(i);
        // The sheet itself is skipped by pointer, so giving it its present name again is not a
        // clash.
        if (other != sheet_ && SameName(other->Name(), name)) refuse("такой лист уже есть");
    }
    sheet_->SetName(name);
}

Variant WorksheetObject::Cells(InvokeKind kind, std::span<Argument> args) {
    if (kind == InvokeKind::PropertyPut) {
        // A put carries row, column and the new value, in that order.
        ExpectCount(args.size(), 3, 3, "Cells");
        const int row = args[0].Value().AsInt32();
        const int column = args[1].Value().AsInt32();
        // Checked here so that the caller gets an automation error for a bad index instead of the
        // sheet's std::out_of_range, and before any values are detached.
        if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
            throw EOleException(automation::DISP_E_BADINDEX,
                                "Недопустимая ссылка на ячейки: строка " + std::to_string(row) +
                                    ", столбец " + std::to_string(column));
        }
        // Values read before keep what they read.
        DetachValues(*app_, *sheet_);
        StoreVariant(*sheet_, row, column, args[2].Value());
        return {};
    }
    // Other kinds of call address cells counted from A1, the corner of the whole sheet.
    return RangeObject::CellsOf(app_, sheet_, CellAddress{1, 1}, args);
}

automation::DispId WorksheetObject::IdOfName(std::string_view name) {
    return SameName(name, "Cells") ? kCellsId : Dispatch::IdOfName(name);
}

Variant WorksheetObject::InvokeById(automation::DispId id, InvokeKind kind,
                                    std::span<Argument> args) {
    // A caller that keeps the number skips the name comparison on later calls; other numbers are
    // left to the base class.
    return id == kCellsId ? Cells(kind, args) : Dispatch::InvokeById(id, kind, args);
}

Variant WorksheetObject::Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) {
    if (SameName(name, "Cells")) return Cells(kind, args);
    if (SameName(name, "Name")) {
        if (kind == InvokeKind::PropertyPut) {
            ExpectCount(args.size(), 1, 1, name);
            // The value being assigned is the only argument of the put.
            Rename(args.back().Value());
            return {};
        }
        ExpectCount(GivenCount(args), 0, 0, name);
        return sheet_->Name();
    }
    if (SameName(name, "Range")) {
        if (!IsGet(kind)) ThrowWrongCall(kObject, name);
        return RangeObject::Named(app_, sheet_, args);
    }
    ThrowUnknownName(kObject, name);
}

}  // namespace spreadsheet
