#include "route/route_search.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "platform/vcl/str_to_int.h"
#include "platform/vcl/vcl_exception.h"
#include "route/completeness_check.h"
#include "table/base_count.h"

namespace route {
namespace {

void AppendNumber(std::string& text, int number) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

std::string EmptyCellWarning(CellPosition cell) {
    std::string text = "Введите город![";
    AppendNumber(text, cell.col);
    text += ',';
    AppendNumber(text, cell.row);
    text += ']';
    return text;
}

std::string NoRoadWarning(int base) {
    std::string text = "Маршрут не найден: из базы ";
    AppendNumber(text, base);
    text += " нет дороги к новой базе!";
    return text;
}

std::string ReturnWarning(int base, int passed) {
    std::string text = "Маршрут не найден: из базы ";
    AppendNumber(text, base);
    text += " кратчайшая дорога ведёт в уже пройденную базу ";
    AppendNumber(text, passed);
    text += '!';
    return text;
}

std::string SelfWarning(int base) {
    std::string text = "Маршрут не найден: из базы ";
    AppendNumber(text, base);
    text += " кратчайшая дорога ведёт в неё саму!";
    return text;
}

enum class Start { FromBest, FromNothing };

// One pass over the row of `cur`: every road (a text other than "0") not longer than `best` is
// taken, `best` and `next` (the header of its column) following it, so the last of the shortest
// wins. From nothing, the first road is taken whatever its length. Returns the column taken
// last, or 0 when the pass took none.
int TakeRoads(const vcl::StringGridStore& grid, int count, int cur, Start start, int& best,
              int& next) {
    int taken = 0;
    for (int col = 1; col <= count; ++col) {
        const std::string_view text = grid.Cells(col, cur);
        if (text == "0") continue;
        const int length = vcl::StrToInt(text);
        if ((start == Start::FromNothing && taken == 0) || best >= length) {
            best = length;
            taken = col;
            next = vcl::StrToInt(grid.Cells(col, 0));
        }
    }
    return taken;
}

[[noreturn]] void ThrowNotABase(int col, std::string_view header, int count) {
    std::string text = "Заголовок столбца ";
    AppendNumber(text, col);
    text += " («";
    text += header;
    text += "») не является номером базы от 1 до ";
    AppendNumber(text, count);
    throw vcl::Exception(text);
}

}  // namespace

std::optional<std::string> FindRoute(const vcl::StringGridStore& grid, int count,
                                     std::string& route) {
    route.clear();
    if (!table::IsValidBaseCount(count)) return std::string(table::kBaseCountWarning);
    if (const auto empty = FirstEmptyCell(grid, count)) return EmptyCellWarning(*empty);

    // Each step starts from the road to the next-numbered base and takes every road not longer
    // than the best so far; a header is converted only when its column is taken.
    int best = vcl::StrToInt(grid.Cells(2, 1));
    std::vector<bool> left(static_cast<std::size_t>(count) + 1, false);
    int next = 1;
    while (next != count) {
        const int cur = next;
        left[static_cast<std::size_t>(cur)] = true;

        int chosenCol = TakeRoads(grid, count, cur, Start::FromBest, best, next);
        if (chosenCol == 0) {
            // The road the step started from is "0" and every other one is longer: the pass runs
            // again as if no road had been seen, so the shortest road is taken.
            chosenCol = TakeRoads(grid, count, cur, Start::FromNothing, best, next);
        }
        if (chosenCol == 0) {
            route.clear();
            return NoRoadWarning(cur);
        }
        if (next < 1 || next > count) ThrowNotABase(chosenCol, grid.Cells(chosenCol, 0), count);
        if (next != count) best = vcl::StrToInt(grid.Cells(next + 1, next));
        // A road back would make the walk go round for ever.
        if (next == cur) {
            route.clear();
            return SelfWarning(cur);
        }
        if (left[static_cast<std::size_t>(next)]) {
            route.clear();
            return ReturnWarning(cur, next);
        }

        AppendNumber(route, cur);
        route += "->";
    }
    route += grid.Cells(next, 0);
    return std::nullopt;
}

}  // namespace route
