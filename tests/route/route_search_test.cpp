#include "route/route_search.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/vcl/string_grid_store.h"
#include "platform/vcl/vcl_exception.h"
#include "support/case_names.h"
#include "table/table_setup.h"

namespace {

using vcl::StringGridStore;

// Test names from the cases' own names.
struct ByName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& param) const {
        return param.param.name;
    }
};

struct Cell {
    int col = 0;
    int row = 0;
    const char* text = "";
};

// A table as "ОК" leaves it for `count` bases, then the given cells written over it.
StringGridStore MakeTable(int count, const std::vector<Cell>& cells) {
    StringGridStore grid;
    table::SetUpTable(grid, count);
    for (const Cell& cell : cells) grid.SetCells(cell.col, cell.row, cell.text);
    return grid;
}

struct Outcome {
    std::string route;
    std::optional<std::string> warning;
};

// The route field starts with stale text, as after an earlier search.
Outcome Search(const StringGridStore& grid, int count) {
    Outcome outcome{"stale->", std::nullopt};
    outcome.warning = route::FindRoute(grid, count, outcome.route);
    return outcome;
}

void ExpectRoute(const StringGridStore& grid, int count, const std::string& expected) {
    const Outcome outcome = Search(grid, count);
    EXPECT_EQ(outcome.warning, std::nullopt);
    EXPECT_EQ(outcome.route, expected);
}

void ExpectWarning(const StringGridStore& grid, int count, const std::string& expected) {
    const Outcome outcome = Search(grid, count);
    EXPECT_EQ(outcome.warning, expected);
    EXPECT_EQ(outcome.route, "");
}

struct RouteCase {
    const char* name;
    int count;
    std::vector<Cell> cells;
    const char* route;
};

std::ostream& operator<<(std::ostream& out, const RouteCase& c) { return out << c.name; }

class Routes : public testing::TestWithParam<RouteCase> {};

TEST_P(Routes, WalkTakesTheShortestRoadOutOfEachBase) {
    const RouteCase& c = GetParam();
    ExpectRoute(MakeTable(c.count, c.cells), c.count, c.route);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Routes,
    testing::Values(
        RouteCase{"TwoBases", 2, {{2, 1, "7"}}, "1->2"},
        RouteCase{"DirectRoadShortest", 3, {{2, 1, "5"}, {3, 1, "2"}, {3, 2, "4"}}, "1->3"},
        RouteCase{"ThroughTheMiddle", 3, {{2, 1, "1"}, {3, 1, "5"}, {3, 2, "1"}}, "1->2->3"},
        // Nearest next base, not the shortest route: 1 + 10 against 2.
        RouteCase{"NearestNotShortest", 3, {{2, 1, "1"}, {3, 1, "2"}, {3, 2, "10"}}, "1->2->3"},
        RouteCase{"TieGoesToHighestColumn", 3, {{2, 1, "4"}, {3, 1, "4"}, {3, 2, "1"}}, "1->3"},
        RouteCase{"FourBases",
                  4,
                  {{2, 1, "3"}, {3, 1, "1"}, {4, 1, "6"}, {3, 2, "2"}, {4, 2, "2"}, {4, 3, "5"}},
                  "1->3->4"}),
    ByName());

INSTANTIATE_TEST_SUITE_P(
    Choices, Routes,
    testing::Values(
        RouteCase{"AllEqualGoesStraightToTheLast",
                  5,
                  {{2, 1, "3"},
                   {3, 1, "3"},
                   {4, 1, "3"},
                   {5, 1, "3"},
                   {3, 2, "1"},
                   {4, 2, "1"},
                   {5, 2, "1"},
                   {4, 3, "1"},
                   {5, 3, "1"},
                   {5, 4, "1"}},
                  "1->5"},
        RouteCase{"EveryBaseInTurn",
                  5,
                  {{2, 1, "1"},
                   {3, 1, "2"},
                   {4, 1, "3"},
                   {5, 1, "4"},
                   {3, 2, "1"},
                   {4, 2, "2"},
                   {5, 2, "3"},
                   {4, 3, "1"},
                   {5, 3, "2"},
                   {5, 4, "1"}},
                  "1->2->3->4->5"},
        // A length typed below the diagonal competes like any other; base 2 was never left.
        RouteCase{"LengthBelowTheDiagonal",
                  4,
                  {{2, 1, "5"},
                   {3, 1, "5"},
                   {4, 1, "9"},
                   {3, 2, "9"},
                   {4, 2, "2"},
                   {4, 3, "3"},
                   {2, 3, "1"}},
                  "1->3->2->4"},
        // No road to the next-numbered base: the shortest road that exists is taken.
        RouteCase{
            "NoRoadToTheNextNumberedBase", 3, {{2, 1, "0"}, {3, 1, "4"}, {3, 2, "1"}}, "1->3"},
        RouteCase{"DetourPastAMissingRoad",
                  4,
                  {{2, 1, "1"}, {3, 1, "8"}, {4, 1, "9"}, {3, 2, "0"}, {4, 2, "6"}, {4, 3, "1"}},
                  "1->2->4"},
        // Row 2 starts from its road to base 3, 1: the road back to base 1 (9) is longer and
        // is never taken, so column 1's header is never read.
        RouteCase{"LongerRoadUnderAHeaderThatIsNoNumber",
                  3,
                  {{1, 0, "x"}, {2, 1, "1"}, {3, 1, "5"}, {1, 2, "9"}, {3, 2, "1"}},
                  "1->2->3"},
        RouteCase{"LongerRoadsBackUnderAHeaderThatIsNoNumber",
                  4,
                  {{1, 0, "x"},
                   {2, 1, "1"},
                   {3, 1, "5"},
                   {4, 1, "6"},
                   {1, 2, "3"},
                   {3, 2, "2"},
                   {4, 2, "7"},
                   {1, 3, "9"},
                   {2, 3, "9"},
                   {4, 3, "2"}},
                  "1->2->3->4"},
        // Cells right of column N and below row N play no part, whatever they hold.
        RouteCase{"CellsBeyondTheCountIgnored",
                  3,
                  {{2, 1, "5"},
                   {3, 1, "9"},
                   {3, 2, "4"},
                   {4, 1, "1"},
                   {4, 2, "x"},
                   {1, 4, "y"},
                   {4, 0, "4"}},
                  "1->2->3"}),
    ByName());

// Only the exact text "0" is passed over; every other text is converted and compared.
struct TextCase {
    const char* name;
    const char* text;  // the road from base 1 to base 3, against "5" to base 2
    const char* route;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.name; }

class CellTexts : public testing::TestWithParam<TextCase> {};

TEST_P(CellTexts, OnlyTheExactZeroIsPassedOver) {
    const TextCase& c = GetParam();
    ExpectRoute(MakeTable(3, {{2, 1, "5"}, {3, 1, c.text}, {3, 2, "1"}}), 3, c.route);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CellTexts,
    testing::Values(TextCase{"Zero", "0", "1->2->3"}, TextCase{"DoubleZero", "00", "1->3"},
                    TextCase{"LeadingZeroTie", "05", "1->3"},
                    TextCase{"LeadingZeroLonger", "06", "1->2->3"},
                    TextCase{"LeadingSpace", " 4", "1->3"}, TextCase{"Hexadecimal", "$4", "1->3"},
                    TextCase{"Negative", "-1", "1->3"}, TextCase{"NineDigits", "000000004", "1->3"},
                    TextCase{"LargestInteger", "2147483647", "1->2->3"}),
    ByName());

TEST(RouteText, LastBaseIsWrittenAsItsHeaderText) {
    ExpectRoute(MakeTable(3, {{2, 1, "5"}, {3, 1, "9"}, {3, 2, "4"}, {3, 0, "03"}}), 3, "1->2->03");
}

TEST(RouteText, HeaderNumberNotTheColumnBecomesTheNextBase) {
    // Column 2 is headed "3": choosing it ends the walk at base 3.
    ExpectRoute(MakeTable(3, {{2, 1, "1"}, {3, 1, "9"}, {3, 2, "4"}, {2, 0, "3"}}), 3, "1->3");
}

// The count comes from the caller, whatever size the table was set up for.
TEST(Count, IsTakenAsGivenNotFromTheTable) {
    const StringGridStore grid = MakeTable(3, {{2, 1, "5"}, {3, 1, "2"}, {3, 2, "4"}});
    ExpectRoute(grid, 3, "1->3");
    ExpectWarning(grid, 4, "Введите город![1,4]");
    ExpectRoute(grid, 2, "1->2");
}

class CountsOutOfRange : public testing::TestWithParam<int> {};

TEST_P(CountsOutOfRange, GiveTheRangeWarning) {
    const StringGridStore grid = MakeTable(3, {{2, 1, "5"}, {3, 1, "2"}, {3, 2, "4"}});
    ExpectWarning(grid, GetParam(), "Количество баз должно быть от 2 до 2000!");
}

INSTANTIATE_TEST_SUITE_P(Counts, CountsOutOfRange,
                         testing::Values(1, 0, -1, 2001, INT_MAX, INT_MIN), case_names::ByNumber());

TEST(Count, LargestCountIsSearched) {
    StringGridStore grid = MakeTable(2000, {});
    ExpectWarning(grid, 2000, "Введите город![2,1]");
    for (int row = 1; row < 2000; ++row) {
        for (int col = row + 1; col <= 2000; ++col) grid.SetCells(col, row, "1");
    }
    ExpectRoute(grid, 2000, "1->2000");
}

// Walks the design's loop would never leave: they now end with a warning and no route.
struct DeadEndCase {
    const char* name;
    int count;
    std::vector<Cell> cells;
    const char* warning;
};

std::ostream& operator<<(std::ostream& out, const DeadEndCase& c) { return out << c.name; }

class DeadEnds : public testing::TestWithParam<DeadEndCase> {};

TEST_P(DeadEnds, StopWithTheWarningAndNoRoute) {
    const DeadEndCase& c = GetParam();
    ExpectWarning(MakeTable(c.count, c.cells), c.count, c.warning);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, DeadEnds,
    testing::Values(
        DeadEndCase{"NoRoadOutOfTheFirstBase",
                    3,
                    {{2, 1, "0"}, {3, 1, "0"}, {3, 2, "1"}},
                    "Маршрут не найден: из базы 1 нет дороги к новой базе!"},
        DeadEndCase{"NoRoadOutOfALaterBase",
                    4,
                    {{2, 1, "1"}, {3, 1, "5"}, {4, 1, "6"}, {3, 2, "0"}, {4, 2, "0"}, {4, 3, "1"}},
                    "Маршрут не найден: из базы 2 нет дороги к новой базе!"},
        // Base 2's only road leads back; its road to base 3 is "0", so the step starts afresh.
        DeadEndCase{"OnlyRoadsBackFromALaterBase",
                    3,
                    {{2, 1, "1"}, {3, 1, "5"}, {3, 2, "0"}, {1, 2, "4"}},
                    "Маршрут не найден: из базы 2 кратчайшая дорога ведёт в уже пройденную базу "
                    "1!"},
        // The road on to base 3 exists but is longer than the road back.
        DeadEndCase{"ReturnToABaseAlreadyLeft",
                    3,
                    {{2, 1, "1"}, {3, 1, "9"}, {3, 2, "5"}, {1, 2, "1"}},
                    "Маршрут не найден: из базы 2 кратчайшая дорога ведёт в уже пройденную базу "
                    "1!"},
        DeadEndCase{"ReturnToTheCurrentBase",
                    3,
                    {{2, 1, "1"}, {3, 1, "9"}, {3, 2, "5"}, {2, 2, "2"}},
                    "Маршрут не найден: из базы 2 кратчайшая дорога ведёт в неё саму!"},
        // The first base's own diagonal is the shortest road out of it.
        DeadEndCase{"FirstBaseToItself",
                    3,
                    {{2, 1, "4"}, {3, 1, "5"}, {3, 2, "1"}, {1, 1, "3"}},
                    "Маршрут не найден: из базы 1 кратчайшая дорога ведёт в неё саму!"},
        // A filled diagonal: every base's shortest road is to itself.
        DeadEndCase{"FilledDiagonal",
                    3,
                    {{2, 1, "7"}, {3, 1, "8"}, {3, 2, "9"}, {1, 1, "1"}, {2, 2, "1"}, {3, 3, "1"}},
                    "Маршрут не найден: из базы 1 кратчайшая дорога ведёт в неё саму!"},
        DeadEndCase{"HeaderLeadingBack",
                    4,
                    {{2, 1, "1"},
                     {3, 1, "9"},
                     {4, 1, "9"},
                     {3, 2, "1"},
                     {4, 2, "5"},
                     {4, 3, "1"},
                     {3, 0, "1"}},
                    "Маршрут не найден: из базы 2 кратчайшая дорога ведёт в уже пройденную базу "
                    "1!"},
        DeadEndCase{"ReturnAfterSeveralBases",
                    5,
                    {{2, 1, "1"},
                     {3, 1, "9"},
                     {4, 1, "9"},
                     {5, 1, "9"},
                     {3, 2, "1"},
                     {4, 2, "9"},
                     {5, 2, "9"},
                     {4, 3, "7"},
                     {5, 3, "8"},
                     {2, 3, "6"},
                     {5, 4, "1"}},
                    "Маршрут не найден: из базы 3 кратчайшая дорога ведёт в уже пройденную базу "
                    "2!"}),
    ByName());

// A text that is not a number ends the search with the conversion's message; the route keeps
// the bases passed before it.
struct FailureCase {
    const char* name;
    std::vector<Cell> cells;  // over a four-base table whose walk is 1->2->3->4
    const char* message;
    const char* route;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

const std::vector<Cell> kStraightWalk = {{2, 1, "1"}, {3, 1, "5"}, {4, 1, "6"},
                                         {3, 2, "1"}, {4, 2, "7"}, {4, 3, "2"}};

class ConversionFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(ConversionFailures, ReportThePlatformMessageAndKeepThePartialRoute) {
    const FailureCase& c = GetParam();
    std::vector<Cell> cells = kStraightWalk;
    cells.insert(cells.end(), c.cells.begin(), c.cells.end());
    const StringGridStore grid = MakeTable(4, cells);
    std::string route = "stale->";
    try {
        (void)route::FindRoute(grid, 4, route);
        ADD_FAILURE() << "no failure";
    } catch (const vcl::EConvertError& error) {
        EXPECT_STREQ(error.what(), c.message);
    }
    EXPECT_EQ(route, c.route);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, ConversionFailures,
    testing::Values(
        FailureCase{"FirstRoad", {{2, 1, "x"}}, "'x' is not a valid integer value", ""},
        FailureCase{"DiagonalOfTheFirstRow", {{1, 1, "a"}}, "'a' is not a valid integer value", ""},
        // Read right after base 2 is chosen, before base 1 is written.
        FailureCase{
            "RoadToTheNextNumberedBase", {{3, 2, "y"}}, "'y' is not a valid integer value", ""},
        FailureCase{"LaterCandidate", {{4, 2, "z"}}, "'z' is not a valid integer value", "1->"},
        FailureCase{"TooLarge",
                    {{4, 3, "99999999999"}},
                    "'99999999999' is not a valid integer value",
                    "1->"},
        FailureCase{
            "LastStepCandidate", {{1, 3, " "}}, "' ' is not a valid integer value", "1->2->"},
        FailureCase{"HeaderOfTheChosenColumn",
                    {{3, 0, "три"}},
                    "'три' is not a valid integer value",
                    "1->"},
        // A column that is the best only until a shorter road is seen still has its header read.
        FailureCase{"HeaderOfAPassingBest",
                    {{2, 1, "1"}, {3, 1, "1"}, {2, 0, "b"}},
                    "'b' is not a valid integer value",
                    ""}),
    ByName());

// A chosen column must be headed by one of the bases: only a loaded workbook can break that.
struct HeaderCase {
    const char* header;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const HeaderCase& c) { return out << c.header; }

class HeadersNotNamingABase : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeadersNotNamingABase, EndTheSearchWithAMessageQuotingTheHeader) {
    const StringGridStore grid = MakeTable(4, {{2, 1, "1"},
                                               {3, 1, "5"},
                                               {4, 1, "6"},
                                               {3, 2, "1"},
                                               {4, 2, "7"},
                                               {4, 3, "2"},
                                               {3, 0, GetParam().header}});
    std::string route;
    try {
        (void)route::FindRoute(grid, 4, route);
        ADD_FAILURE() << "no failure";
    } catch (const vcl::EConvertError& error) {
        ADD_FAILURE() << "a conversion failure: " << error.what();
    } catch (const vcl::Exception& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
    EXPECT_EQ(route, "1->");
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeadersNotNamingABase,
    testing::Values(
        HeaderCase{"5", "Заголовок столбца 3 («5») не является номером базы от 1 до 4"},
        HeaderCase{"0", "Заголовок столбца 3 («0») не является номером базы от 1 до 4"},
        HeaderCase{"-3", "Заголовок столбца 3 («-3») не является номером базы от 1 до 4"},
        HeaderCase{" 2001", "Заголовок столбца 3 (« 2001») не является номером базы от 1 до 4"}),
    case_names::ByText<&HeaderCase::header>());

}  // namespace
