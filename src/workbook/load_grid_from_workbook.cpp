#include "workbook/load_grid_from_workbook.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/com.h"
#include "platform/automation/dispatch.h"
#include "platform/vcl/vcl_exception.h"
#include "table/base_count.h"

using automation::Argument;
using automation::CallMethod;
using automation::DispatchPtr;
using automation::GetProperty;
using automation::SetProperty;
using automation::Variant;

namespace {

// The object model's value for the last cell of the used range.
constexpr int kLastCell = 11;

// Checked before the table is resized: a larger sheet would leave the table unusable.
void RefuseOversizedRange(int Rows, int Cols, const std::string& FileName) {
    if (Rows <= table::kMaxTableSize && Cols <= table::kMaxTableSize) return;
    throw vcl::Exception("Лист книги «" + FileName + "» слишком велик: " + std::to_string(Rows) +
                         " строк × " + std::to_string(Cols) +
                         " столбцов, а таблица вмещает не более " +
                         std::to_string(table::kMaxTableSize) + " × " +
                         std::to_string(table::kMaxTableSize) + " ячеек");
}

// Over the budget: the same words as for a file that brings too much text itself.
[[noreturn]] void RefuseTexts(const std::string& FileName) {
    throw vcl::Exception("Не удалось открыть книгу «" + FileName +
                         "»: тексты её ячеек не умещаются в памяти: прочесть можно не более " +
                         std::to_string(kLoadTextBudget >> 20) + " МБ текста");
}

// The texts a load makes from values that are not strings. A number's text may be hundreds of
// digits long (1e308 in plain decimal), and a sheet may hold it in millions of cells: a value
// met again is given the text made for it before, so that equal values share one buffer. Each
// slot of a fixed table keeps the last long text made for a number whose bits hash there; a
// number that misses makes its text again, which the budget then counts.
class MadeTexts {
  public:
    explicit MadeTexts(std::size_t textsBefore) : textsBefore_(textsBefore) {}

    // What grew since the load began, file texts and made ones, must stay within the budget.
    void CheckBudget(const std::string& FileName) const {
        const std::size_t now = base::SharedText::BytesInUse();
        if (now > textsBefore_ && now - textsBefore_ > kLoadTextBudget) RefuseTexts(FileName);
    }

    void Put(vcl::StringGridStore& grid, int col, int row, const Variant& value,
             const std::string& FileName) {
        const auto type = value.Type();
        if (type != automation::VarType::Double && type != automation::VarType::Int32) {
            grid.SetCells(col, row, value.ToText());  // short: a boolean, an error, a small integer
            return;
        }
        if (!PutWhole(grid, col, row, value.AsDouble())) PutOther(grid, col, row, value, FileName);
    }

  private:
    // A whole number, the usual content of a table, goes in as its digits, made in place and
    // copied once, into the cell; false for any other number.
    static bool PutWhole(vcl::StringGridStore& grid, int col, int row, double number) {
        if (!(number > -1e6 && number < 1e7) ||
            number != static_cast<double>(static_cast<std::int32_t>(number))) {
            return false;
        }
        std::array<char, 16> digits{};
        const auto made = std::to_chars(digits.data(), digits.data() + digits.size(),
                                        static_cast<std::int32_t>(number));
        grid.SetCells(col, row, std::string_view(digits.data(), made.ptr));
        return true;
    }

    // A number that is not a whole one: its text is made once and shared.
    [[gnu::noinline]] void PutOther(vcl::StringGridStore& grid, int col, int row,
                                    const Variant& value, const std::string& FileName) {
        const double number = value.AsDouble();
        const auto bits = std::bit_cast<std::uint64_t>(number);
        Slot& slot = slots_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits)];
        if (!slot.text.empty() && slot.bits == bits) {
            grid.SetCells(col, row, slot.text);
            return;
        }
        std::string text = value.ToText();
        if (text.size() <= kShortText) {
            grid.SetCells(col, row, text);
            return;
        }
        slot.bits = bits;
        slot.text = base::SharedText(text);
        CheckBudget(FileName);
        grid.SetCells(col, row, slot.text);
    }

    // A text this short sits in its cell and costs nothing more.
    static constexpr std::size_t kShortText = 7;
    static constexpr int kSlotBits = 12;
    struct Slot {
        std::uint64_t bits = 0;
        base::SharedText text;
    };

    std::size_t textsBefore_;
    std::vector<Slot> slots_ = std::vector<Slot>(std::size_t{1} << kSlotBits);
};

}  // namespace

std::string_view WorkbookNameOf(std::string_view FileName) {
    // Only a name with a drive letter has backslashes for folders; elsewhere a backslash is part
    // of the file's own name, as the application reads the name when it opens the file.
    const bool hasDrive =
        FileName.size() >= 2 && FileName[1] == ':' &&
        ((FileName[0] >= 'A' && FileName[0] <= 'Z') || (FileName[0] >= 'a' && FileName[0] <= 'z'));
    const auto slash = FileName.find_last_of(hasDrive ? std::string_view("\\/") : "/");
    return slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
}

bool LoadGridFromWorkbook(vcl::StringGridStore& Grid, const std::string& FileName) {
    MadeTexts made(base::SharedText::BytesInUse());
    // A failed creation leaves at once: there is nothing to quit yet.
    DispatchPtr App = automation::CreateOleObject("Excel.Application");
    DispatchPtr Sheet;
    // Filled apart and taken by the table only when every step has succeeded: a load that fails
    // anywhere leaves the table's sizes and cells as they were.
    std::optional<vcl::StringGridStore> staged;
    std::exception_ptr failure;
    try {
        SetProperty(App, "Visible", Variant(false));
        Variant fileName(FileName);
        CallMethod(GetProperty(App, "Workbooks").AsDispatch(), "Open", {Argument::ByRef(fileName)});
        Sheet = GetProperty(
                    GetProperty(App, "Workbooks", {Variant(std::string(WorkbookNameOf(FileName)))})
                        .AsDispatch(),
                    "WorkSheets", {Variant(1)})
                    .AsDispatch();
        Variant omitted = Variant::Omitted();
        CallMethod(CallMethod(GetProperty(Sheet, "Cells").AsDispatch(), "SpecialCells",
                              {Variant(kLastCell), Argument::ByRef(omitted)})
                       .AsDispatch(),
                   "Activate");
        const int Rows = GetProperty(GetProperty(App, "ActiveCell").AsDispatch(), "Row").AsInt32();
        const int Cols =
            GetProperty(GetProperty(App, "ActiveCell").AsDispatch(), "Column").AsInt32();
        RefuseOversizedRange(Rows, Cols, FileName);

        staged.emplace(Grid.Staged());
        vcl::StringGridStore& Table = *staged;
        Table.SetRowCount(Rows);
        Table.SetColCount(Cols);

        // All values in one call; the table is then filled without asking the application again.
        Variant rows(Rows);
        Variant cols(Cols);
        const Variant corner = GetProperty(GetProperty(App, "Cells").AsDispatch(), "Item",
                                           {Argument::ByRef(rows), Argument::ByRef(cols)});
        Variant Values =
            GetProperty(GetProperty(App, "Range", {Variant("A1"), corner}).AsDispatch(), "Value");
        made.CheckBudget(FileName);

        const automation::VariantArray& values = Values.AsArray();
        int k = 1;
        do {
            for (int j = 1; j <= Cols; ++j) {
                // A text goes in as the workbook holds it, shared: a text that many cells
                // show is kept once, whatever its length.
                const Variant value = values.At(k, j);
                if (value.Type() == automation::VarType::String) {
                    Table.SetCells(j - 1, k - 1, value.ToSharedText());
                } else {
                    made.Put(Table, j - 1, k - 1, value, FileName);
                }
            }
            ++k;
            Table.SetRowCount(k + 1);
        } while (k <= Rows);
    } catch (const std::bad_alloc&) {
        // What the load took is given back first: the message and the clean-up need memory too.
        staged.reset();
        // Whatever step ran out of memory, the user learns which file it was, not how.
        failure = std::make_exception_ptr(vcl::Exception("Не удалось прочесть книгу «" + FileName +
                                                         "»: на неё не хватило памяти"));
    } catch (...) {
        staged.reset();
        failure = std::current_exception();
    }

    // Clean-up on every path; alerts are left as they are.
    std::exception_ptr cleanupFailure;
    try {
        CallMethod(App, "Quit");
    } catch (...) {
        cleanupFailure = std::current_exception();
    }
    Sheet.reset();
    App.reset();

    if (failure) std::rethrow_exception(failure);
    if (cleanupFailure) std::rethrow_exception(cleanupFailure);
    Grid.Commit(std::move(*staged));
    return true;
}
