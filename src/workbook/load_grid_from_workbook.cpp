#include "workbook/load_grid_from_workbook.h"

#include <exception>
#include <new>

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

}  // namespace

std::string_view WorkbookNameOf(std::string_view FileName) {
    const auto slash = FileName.find_last_of("\\/");
    return slash == std::string_view::npos ? FileName : FileName.substr(slash + 1);
}

bool LoadGridFromWorkbook(vcl::StringGridStore& Grid, const std::string& FileName) {
    // A failed creation leaves at once: there is nothing to quit yet.
    DispatchPtr App = automation::CreateOleObject("Excel.Application");
    DispatchPtr Sheet;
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

        Grid.SetRowCount(Rows);
        Grid.SetColCount(Cols);

        // All values in one call; the table is then filled without asking the application again.
        Variant rows(Rows);
        Variant cols(Cols);
        const Variant corner = GetProperty(GetProperty(App, "Cells").AsDispatch(), "Item",
                                           {Argument::ByRef(rows), Argument::ByRef(cols)});
        Variant Values =
            GetProperty(GetProperty(App, "Range", {Variant("A1"), corner}).AsDispatch(), "Value");

        int k = 1;
        do {
            for (int j = 1; j <= Cols; ++j) {
                // A text goes in as the workbook holds it, shared: a text that many cells
                // show is kept once, whatever its length.
                const Variant value = Values.AsArray().At(k, j);
                if (value.Type() == automation::VarType::String) {
                    Grid.SetCells(j - 1, k - 1, value.ToSharedText());
                } else {
                    Grid.SetCells(j - 1, k - 1, value.ToText());
                }
            }
            ++k;
            Grid.SetRowCount(k + 1);
        } while (k <= Rows);
    } catch (const std::bad_alloc&) {
        // Whatever step ran out of memory, the user learns which file it was, not how.
        failure = std::make_exception_ptr(vcl::Exception("Не удалось прочесть книгу «" + FileName +
                                                         "»: на неё не хватило памяти"));
    } catch (...) {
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
    return true;
}
