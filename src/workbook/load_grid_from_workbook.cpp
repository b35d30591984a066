#include "workbook/load_grid_from_workbook.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/value_text.h"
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

// A number's text this short sits in its cell and costs nothing more.
constexpr std::size_t kShortText = vcl::StringGridStore::kInlineText;

// Over the budget: the same words as for a file that brings too much text itself.
[[noreturn]] void RefuseTexts(const std::string& FileName) {
    throw vcl::Exception("Не удалось открыть книгу «" + FileName +
                         "»: тексты её ячеек не умещаются в памяти: прочесть можно не более " +
                         std::to_string(kLoadTextBudget >> 20) + " МБ текста");
}

// What grew of the texts since the load began, those of the file and those made from its numbers,
// must stay within the budget.
class TextBudget {
  public:
    TextBudget() : before_(base::SharedText::BytesInUse()) {}
    void Check(const std::string& FileName) const {
        const std::size_t now = base::SharedText::BytesInUse();
        if (now > before_ && now - before_ > kLoadTextBudget) RefuseTexts(FileName);
    }

  private:
    std::size_t before_;
};

// A value of the range into the table's cell as the table shows it. A text goes in as the
// workbook holds it, shared: a text that many cells show is kept once, whatever its length.
// A number's text is shared the same way, made once for each distinct value.
void PutValue(vcl::StringGridStore& Table, int col, int row, const Variant& value,
              base::NumberTexts& numbers, const TextBudget& budget, const std::string& FileName) {
    switch (value.Type()) {
        case automation::VarType::String:
            Table.SetCells(col, row, value.ToSharedText());
            return;
        case automation::VarType::Double:
        case automation::VarType::Int32: {
            const double number = value.AsDouble();
            // A whole number, the usual content of a table, goes in as its digits, made in place
            // and copied once, into the cell.
            if (number > -1e6 && number < 1e7 &&
                number == static_cast<double>(static_cast<std::int32_t>(number))) {
                std::array<char, 16> digits{};
                const auto made = std::to_chars(digits.data(), digits.data() + digits.size(),
                                                static_cast<std::int32_t>(number));
                Table.SetCells(col, row, std::string_view(digits.data(), made.ptr));
                return;
            }
            const std::size_t made = numbers.Made();
            Table.SetCells(col, row, numbers.Of(number));
            if (numbers.Made() != made) budget.Check(FileName);
            return;
        }
        default:
            Table.SetCells(col, row, value.ToText());  // short: a boolean, an error
    }
}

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
    const TextBudget budget;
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

        // The loop below writes every cell of the range: the table's own there are not copied.
        staged.emplace(Grid.Staged(vcl::GridRect{0, 0, Cols - 1, Rows - 1}));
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
        budget.Check(FileName);

        const automation::VariantArray& values = Values.AsArray();
        base::NumberTexts numbers(kShortText + 1);
        int k = 1;
        do {
            for (int j = 1; j <= Cols; ++j) {
                PutValue(Table, j - 1, k - 1, values.At(k, j), numbers, budget, FileName);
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
