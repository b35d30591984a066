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

    // The road to the next-numbered base is converted before the first step and after each
    // choice, before the base goes into the route, so a text there that is not a number is
    // reported with the route as it stood then. The choice does not start from that road: a row
    // without it still has a way on.
    (void)vcl::StrToInt(grid.Cells(2, 1));

    std::vector<bool> left(static_cast<std::size_t>(count) + 1, false);
    int next = 1;
    while (next != count) {
        const int cur = next;
        left[static_cast<std::size_t>(cur)] = true;

        // The shortest road out of cur; among equal ones the highest-numbered column.
        int chosenCol = 0;
        int best = 0;
        for (int col = 1; col <= count; ++col) {
            const std::string_view text = grid.Cells(col, cur);
            if (text == "0") continue;
            const int length = vcl::StrToInt(text);
            if (chosenCol == 0 || best >= length) {
                best = length;
                chosenCol = col;
                next = vcl::StrToInt(grid.Cells(col, 0));
            }
        }
        // No road out of cur, or only roads back: the walk would go round for ever.
        if (chosenCol == 0) {
            route.clear();
            return NoRoadWarning(cur);
        }
        if (next < 1 || next > count) ThrowNotABase(chosenCol, grid.Cells(chosenCol, 0), count);
        if (left[static_cast<std::size_t>(next)]) {
            route.clear();
            return NoRoadWarning(cur);
        }
        if (next != count) (void)vcl::StrToInt(grid.Cells(next + 1, next));

        AppendNumber(route, cur);
        route += "->";
    }
    route += grid.Cells(next, 0);
    return std::nullopt;
}

}  // namespace route
