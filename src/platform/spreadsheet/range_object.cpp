/*
 * Resolves cell references to rectangles of a sheet and serves reads, writes and navigation on
 * them by member name. Invoke checks the arguments and passes on to Value, SetValue or CellsOf,
 * while Named and CellsOf build the objects. An array read from a range is not copied: a
 * SheetValues reads the sheet on demand and is noted in the application state's valuesOut. For
 * that reason DetachValues must run before a sheet is written, as SetValue does, or arrays handed
 * out earlier would show the new contents.
 */
#include "platform/spreadsheet/range_object.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "platform/spreadsheet/object_calls.h"

namespace spreadsheet {

using automation::Argument;
using automation::DispatchPtr;
using automation::EOleException;
using automation::InvokeKind;
using automation::Variant;
using automation::VariantArray;
using automation::VarType;

namespace {

constexpr std::string_view kObject = "Range";
// The object model's value for the last cell of the used range.
constexpr int kLastCell = 11;
// A value array larger than this would not fit in memory anyway.
constexpr long long kMaxValueCells = 64LL * 1024 * 1024;

[[noreturn]] void BadReference(const std::string& what) {
    throw EOleException(automation::DISP_E_BADINDEX, "Недопустимая ссылка на ячейки: " + what);
}

// "A1", "$B$7", "c3" (either case).
std::optional<CellAddress> ParseCell(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') ++i;
    long long column = 0;
    const std::size_t lettersFrom = i;
    // The test below 0x80 keeps out letters of other alphabets that isalpha may accept in some
    // locales; the column arithmetic holds for A to Z alone.
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) != 0 &&
           static_cast<unsigned char>(text[i]) < 0x80) {
        // Letters count in base 26 with digits from 1 to 26, without a zero: "AB" gives 1 * 26 + 2
        // = 28.
        column = column * 26 + (std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1);
        // Checked at every letter, so that a long run of letters ends here before the number can
        // overflow; the row below is bounded the same way.
        if (column > kMaxColumns) return std::nullopt;
        ++i;
    }
    if (i == lettersFrom) return std::nullopt;
    if (i < text.size() && text[i] == '$') ++i;
    long long row = 0;
    const std::size_t digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        row = row * 10 + (text[i] - '0');
        if (row > kMaxRows) return std::nullopt;
        ++i;
    }
    // Refuses a column without a row ("A"), anything after the digits ("A1x") and row 0, since
    // rows count from 1.
    if (i == digitsFrom || i != text.size() || row < 1) return std::nullopt;
    return CellAddress{static_cast<int>(row), static_cast<int>(column)};
}

// Two opposite corners as the caller gave them; they are in order only after Bounding.
struct Corners {
    CellAddress first;
    CellAddress last;
};

// Takes an address or another range. The corners of an address such as "C3:A1" come back unsorted,
// so the result has to go through Bounding before a range is made of it.
Corners CornersOf(const Variant& value, const std::shared_ptr<Sheet>& sheet) {
    if (value.Type() == VarType::String) {
        const std::string_view text = value.AsString();
        const auto colon = text.find(':');
        const auto a = ParseCell(text.substr(0, colon));
        // Without a colon the first part was the whole text, and the single cell serves as both
        // corners.
        const auto b = colon == std::string_view::npos ? a : ParseCell(text.substr(colon + 1));
        if (!a || !b) BadReference("«" + std::string(text) + "»");
        return {*a, *b};
    }
    if (value.Type() == VarType::Dispatch) {
        const auto range = std::dynamic_pointer_cast<RangeObject>(value.AsDispatch());
        if (!range) BadReference("объект не диапазон");
        // Compares the sheet objects themselves, not their contents: a rectangle cannot span two
        // sheets.
        if (range->SheetOf() != sheet) BadReference("диапазон другого листа");
        return {range->First(), range->Last()};
    }
    throw EOleException(automation::DISP_E_TYPEMISMATCH,
                        "Несоответствие типа: диапазон задают адресом или другим диапазоном");
}

// The smallest rectangle that holds both arguments, first at its top left and last at its bottom
// right. "B5" and "D2" give rows 2 to 5 and columns 2 to 4, that is B2:D5.
Corners Bounding(Corners a, Corners b) {
    return {{std::min({a.first.row, a.last.row, b.first.row, b.last.row}),
             std::min({a.first.column, a.last.column, b.first.column, b.last.column})},
            {std::max({a.first.row, a.last.row, b.first.row, b.last.row}),
             std::max({a.first.column, a.last.column, b.first.column, b.last.column})}};
}

}  // namespace

// A range's values read from its sheet as they are asked for: a table of millions of cells comes
// back without a copy. Until the sheet is written again; then DetachValues has them copied.
class SheetValues final : public automation::ArraySource {
  public:
    // Sharing ownership of the sheet keeps it alive for as long as an array still reads from it.
    SheetValues(std::shared_ptr<const Sheet> sheet, CellAddress first, int rows, int cols)
        : sheet_(std::move(sheet)), first_(first), rows_(rows), cols_(cols) {}

    // Row and column count from 1 within the range. Once detached, the copy is read row by row:
    // row 2, column 3 of a range 4 wide is at 1 * 4 + 2 = 6.
    [[nodiscard]] Variant ValueAt(int row, int col) const override {
        if (!sheet_)
            return copied_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols_) +
                           static_cast<std::size_t>(col - 1)];
        return ToVariant(sheet_->Get(first_.row + row - 1, first_.column + col - 1));
    }

    // Null once the values are detached, which is how DetachValues tells that an entry can be
    // dropped.
    [[nodiscard]] const Sheet* Reads() const { return sheet_.get(); }

    // Fills a local vector first, because ValueAt reads the sheet only while sheet_ is set. If
    // memory runs out during the copy, the object is unchanged and still reads the sheet.
    void Detach() {
        std::vector<Variant> copied(static_cast<std::size_t>(rows_) *
                                    static_cast<std::size_t>(cols_));
        for (int r = 1; r <= rows_; ++r) {
            for (int c = 1; c <= cols_; ++c) {
                copied[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(cols_) +
                       static_cast<std::size_t>(c - 1)] = ValueAt(r, c);
            }
        }
        copied_ = std::move(copied);
        sheet_.reset();
    }

  private:
    std::shared_ptr<const Sheet> sheet_;
    CellAddress first_;
    int rows_;
    int cols_;
    std::vector<Variant> copied_;
};

void DetachValues(ApplicationState& app, const Sheet& sheet) {
    auto& out = app.valuesOut;
    // The list holds weak references, so an array its caller has let go costs no copy.
    for (auto& weak : out) {
        const auto values = weak.lock();
        if (values && values->Reads() == &sheet) values->Detach();
    }
    out.erase(std::remove_if(out.begin(), out.end(),
                             [](const auto& weak) {
                                 // Detached values no longer depend on any sheet and leave the
                                 // list along with the expired ones; those reading other sheets
                                 // stay.
                                 const auto values = weak.lock();
                                 return !values || values->Reads() == nullptr;
                             }),
              out.end());
}

// The corners are taken as they are. Value and SetValue compute sizes as last - first + 1, so
// first must be the top-left one.
RangeObject::RangeObject(std::shared_ptr<ApplicationState> app, std::shared_ptr<Sheet> sheet,
                         CellAddress first, CellAddress last, bool valueAsArray)
    : app_(std::move(app)),
      sheet_(std::move(sheet)),
      first_(first),
      last_(last),
      valueAsArray_(valueAsArray) {}

DispatchPtr RangeObject::Named(const std::shared_ptr<ApplicationState>& app,
                               const std::shared_ptr<Sheet>& sheet, std::span<Argument> args) {
    const std::size_t count = GivenCount(args);
    ExpectCount(count, 1, 2, "Range");
    Corners corners = CornersOf(args[0].Value(), sheet);
    if (count == 2)
        corners = Bounding(corners, CornersOf(args[1].Value(), sheet));
    else
        corners = Bounding(corners, corners);
    return std::make_shared<RangeObject>(app, sheet, corners.first, corners.last, true);
}

DispatchPtr RangeObject::CellsOf(const std::shared_ptr<ApplicationState>& app,
                                 const std::shared_ptr<Sheet>& sheet, CellAddress origin,
                                 std::span<Argument> args) {
    const std::size_t count = GivenCount(args);
    ExpectCount(count, 0, 2, "Cells");
    // The whole sheet, whatever the origin is.
    if (count == 0) {
        return std::make_shared<RangeObject>(app, sheet, CellAddress{1, 1},
                                             CellAddress{kMaxRows, kMaxColumns}, false);
    }
    ExpectCount(count, 2, 2, "Cells");
    // The offset is from the origin and not confined to the range: from B3, (2, 1) is row 3 - 1 +
    // 2 = 4, column 2, so B4, and row 0 is the row above. Adding in long long keeps a very large
    // argument from overflowing before the check below.
    const long long row = origin.row - 1LL + args[0].Value().AsInt32();
    const long long column = origin.column - 1LL + args[1].Value().AsInt32();
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns) {
        BadReference("строка " + std::to_string(row) + ", столбец " + std::to_string(column));
    }
    const CellAddress cell{static_cast<int>(row), static_cast<int>(column)};
    return std::make_shared<RangeObject>(app, sheet, cell, cell, false);
}

// A lone cell gives its bare value unless the range was named by address; everything else gives an
// array backed by the sheet.
Variant RangeObject::Value() const {
    const int rows = last_.row - first_.row + 1;
    const int cols = last_.column - first_.column + 1;
    if (rows == 1 && cols == 1 && !valueAsArray_) {
        return ToVariant(sheet_->Get(first_.row, first_.column));
    }
    if (static_cast<long long>(rows) * cols > kMaxValueCells) {
        ThrowFailure("Недостаточно памяти: диапазон слишком велик, чтобы прочесть его целиком");
    }
    auto source = std::make_shared<SheetValues>(sheet_, first_, rows, cols);
    auto& out = app_->valuesOut;
    // Expired entries are cleared at each read, so that a program that reads many ranges and never
    // writes does not grow the list.
    out.erase(
        std::remove_if(out.begin(), out.end(), [](const auto& weak) { return weak.expired(); }),
        out.end());
    // Registered before the source is moved into the array; without this entry DetachValues could
    // not find it.
    out.push_back(source);
    return std::make_shared<VariantArray>(rows, cols, std::move(source));
}

void RangeObject::SetValue(const Variant& value) {
    const int rows = last_.row - first_.row + 1;
    const int cols = last_.column - first_.column + 1;
    if (static_cast<long long>(rows) * cols > kMaxValueCells) {
        ThrowFailure("Недостаточно памяти: диапазон слишком велик, чтобы заполнить его целиком");
    }
    // Must come before the first write, also for the sake of the value itself: if it is the array
    // read from A1:A2 and goes to A2:A3, writing A2 would otherwise change the item read next for
    // A3.
    DetachValues(*app_, *sheet_);
    const VariantArray* values = value.Type() == VarType::Array ? &value.AsArray() : nullptr;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            // An array fills what it covers; the rest of the range gets no value, as in a
            // spreadsheet application.
            Variant item;
            // A single value goes to every cell. A 2 by 2 array put into a 3 by 3 range leaves the
            // third row and column to the error value, which is written as "#N/A".
            if (values == nullptr)
                item = value;
            else if (r <= values->Rows() && c <= values->Cols())
                item = values->At(r, c);
            else
                item = automation::ErrorValue{automation::MakeHResult(0x800A07FA)};
            // Any error value becomes this text, whatever its code, since StoreVariant would
            // refuse it.
            if (item.Type() == VarType::Error) {
                sheet_->SetText(first_.row + r - 1, first_.column + c - 1, "#N/A");
            } else {
                StoreVariant(*sheet_, first_.row + r - 1, first_.column + c - 1, item);
            }
        }
    }
}

Variant RangeObject::Invoke(std::string_view name, InvokeKind kind, std::span<Argument> args) {
    const std::size_t count = GivenCount(args);
    if (SameName(name, "Value")) {
        if (kind == InvokeKind::PropertyPut) {
            // Counts all arguments, because the value to store is itself the last one and
            // GivenCount would drop it if it were marked omitted.
            ExpectCount(args.size(), 1, 1, name);
            SetValue(args.back().Value());
            return {};
        }
        ExpectCount(count, 0, 0, name);
        return Value();
    }
    if (SameName(name, "Row") || SameName(name, "Column")) {
        if (!IsGet(kind)) ThrowWrongCall(kObject, name);
        ExpectCount(count, 0, 0, name);
        return SameName(name, "Row") ? first_.row : first_.column;
    }
    if (SameName(name, "Item") || SameName(name, "Cells")) {
        if (kind == InvokeKind::PropertyPut) {
            ExpectCount(args.size(), 3, 3, name);
            // Row and column come first and the value third. Writing through the cell's own Value
            // property brings in the detaching and error handling of SetValue.
            const auto cell = CellsOf(app_, sheet_, first_, args.first(2));
            SetProperty(cell, "Value", args[2].Value());
            return {};
        }
        // Item needs both a row and a column, while Cells may also come without arguments.
        if (SameName(name, "Item")) ExpectCount(count, 2, 2, name);
        return CellsOf(app_, sheet_, first_, args);
    }
    if (SameName(name, "SpecialCells")) {
        if (!IsGet(kind)) ThrowWrongCall(kObject, name);
        ExpectCount(count, 1, 2, name);
        const int type = args[0].Value().AsInt32();
        if (type != kLastCell) {
            ThrowFailure("Не найдено ни одной ячейки нужного вида (SpecialCells " +
                         std::to_string(type) + ")");
        }
        // The corner belongs to the sheet as a whole, not to this range's rectangle.
        const CellAddress corner = sheet_->LastCell();
        return NewObject<RangeObject>(app_, sheet_, corner, corner, false);
    }
    if (SameName(name, "Activate")) {
        if (!IsGet(kind)) ThrowWrongCall(kObject, name);
        ExpectCount(count, 0, 0, name);
        // The state is shared by the application's objects, so sheet and cell are set together; of
        // a larger range the top-left cell becomes the active one.
        app_->activeSheet = sheet_;
        app_->activeCell = first_;
        return true;
    }
    ThrowUnknownName(kObject, name);
}

}  // namespace spreadsheet
