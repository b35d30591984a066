#include "workbook/save_grid_to_workbook.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string_view>
#include <vector>

#include "platform/automation/com.h"
#include "platform/automation/dispatch.h"
#include "platform/automation/hresult.h"

using automation::Argument;
using automation::CallMethod;
using automation::DispatchPtr;
using automation::GetProperty;
using automation::SetProperty;
using automation::Variant;

namespace {

// The object model's value for a new workbook made of a single worksheet.
constexpr std::int16_t kWorksheetTemplate = -4167;

WorkbookSaveFailure CurrentSaveFailure() {
    try {
        throw;
    } catch (const automation::EOleException& failure) {
        return {failure.FileName(), failure.Reason()};
    } catch (const std::exception& failure) {
        return {{}, failure.what()};
    } catch (...) {
        return {{}, "неизвестная ошибка"};
    }
}

// A cell's long text as a value: the grid's own, shared, which is what the grid keeps for any
// text longer than a cell holds in itself; a copy otherwise.
Variant LongText(const vcl::StringGridStore& grid, int col, int row) {
    if (const base::SharedText* held = grid.HeldCells(col, row)) return Variant(*held);
    return Variant(grid.Cells(col, row));
}

}  // namespace

bool SaveGridToWorkbook(vcl::StringGridStore& Grid, const std::string& FileName,
                        WorkbookSaveFailure* Failure) {
    bool Result = false;
    if (Failure) *Failure = {};

    // A failed creation leaves at once: there is nothing to quit yet.
    DispatchPtr App = automation::CreateOleObject("Excel.Application");
    DispatchPtr Sheet;
    std::exception_ptr failure;
    try {
        SetProperty(App, "Visible", Variant(false));
        CallMethod(GetProperty(App, "Workbooks").AsDispatch(), "Add",
                   {Variant(kWorksheetTemplate)});
        Sheet = GetProperty(GetProperty(App, "Workbooks", {Variant(1)}).AsDispatch(), "WorkSheets",
                            {Variant(1)})
                    .AsDispatch();
        SetProperty(Sheet, "Name", Variant("My Sheet Name"));
        // One call per cell, column by column; the name is matched once, not once a cell. The
        // grid keeps its cells row by row, so a band of columns is read row by row first, each
        // short text copied out: a walk down one column alone would wait on a new page of the
        // grid for every cell. A long text is the grid's own, shared. The band is narrow, as
        // it is held while the sheet fills, and the rows are asked for ahead by four bands'
        // width at a time, which the next bands find in the cache; it is gone before the save.
        {
            const automation::DispId Cells = automation::GetIdOfName(Sheet, "Cells");
            constexpr int kBand = vcl::StringGridStore::kPrefetchCells / 4;
            constexpr std::uint8_t kLong = 0xFF;
            struct BandText {
                char bytes[Variant::kShortTextCapacity];
                std::uint8_t size;  // kLong: the grid's shared text
            };
            const int rows = Grid.RowCount();
            const auto at = [rows](int i, int r) {
                return static_cast<std::size_t>(i) * static_cast<std::size_t>(rows) +
                       static_cast<std::size_t>(r);
            };
            std::vector<BandText> band(static_cast<std::size_t>(kBand) *
                                       static_cast<std::size_t>(rows));
            for (int first = 0; first < Grid.ColCount(); first += kBand) {
                const int width = std::min(kBand, Grid.ColCount() - first);
                for (int r = 0; r < rows; ++r) {
                    constexpr int kAhead = 16;
                    Grid.Prefetch(first, r + kAhead);
                    for (int i = 0; i < width; ++i) {
                        const std::string_view text = Grid.Cells(first + i, r);
                        BandText& entry = band[at(i, r)];
                        if (text.size() > sizeof entry.bytes) {
                            entry.size = kLong;
                        } else {
                            // An empty cell's view may have no data at all.
                            if (!text.empty()) std::memcpy(entry.bytes, text.data(), text.size());
                            entry.size = static_cast<std::uint8_t>(text.size());
                        }
                    }
                }
                for (int i = 0; i < width; ++i) {
                    const int c = first + i;
                    for (int r = 0; r < rows; ++r) {
                        const BandText& entry = band[at(i, r)];
                        SetProperty(Sheet, Cells, {Variant(r + 1), Variant(c + 1)},
                                    entry.size != kLong
                                        ? Variant(std::string_view(entry.bytes, entry.size))
                                        : LongText(Grid, c, r));
                    }
                }
            }
        }
        // Only the save itself may fail quietly: the caller learns it from the result.
        try {
            Variant fileName(FileName);
            CallMethod(GetProperty(App, "Workbooks", {Variant(1)}).AsDispatch(), "SaveAs",
                       {Argument::ByRef(fileName)});
            Result = true;
        } catch (...) {
            if (Failure) *Failure = CurrentSaveFailure();
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // Clean-up on every path. The alerts go off only for the quit, so the application does not
    // ask about its unsaved state; the quit is tried even when that fails.
    std::exception_ptr cleanupFailure;
    try {
        SetProperty(App, "DisplayAlerts", Variant(false));
    } catch (...) {
        cleanupFailure = std::current_exception();
    }
    try {
        CallMethod(App, "Quit");
    } catch (...) {
        if (!cleanupFailure) cleanupFailure = std::current_exception();
    }
    Sheet.reset();
    App.reset();

    // The first failure is the one worth reporting.
    if (failure) std::rethrow_exception(failure);
    if (cleanupFailure) std::rethrow_exception(cleanupFailure);
    return Result;
}

std::string SaveFailureMessage(const std::string& FileName, const WorkbookSaveFailure& Failure) {
    // Said once, in the program's words; the application's own words only for the reason.
    std::string text = "Не удалось сохранить таблицу в файл «" + FileName + "»";
    if (!Failure.file.empty() && Failure.file != FileName) {
        text += " (на этом компьютере «" + Failure.file + "»)";
    }
    if (!Failure.reason.empty()) text += ": " + Failure.reason;
    return text;
}
