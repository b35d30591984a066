// The route search: from base 1, at each base the shortest road out of it, until base N.
#pragma once

#include <optional>
#include <string>

#include "platform/vcl/string_grid_store.h"

namespace route {

// The caption of every warning the search gives in place of a route.
inline constexpr const char* kWarningCaption = "Внимание";

// Searches the first `count` bases of `grid` for a route from base 1 to base `count`.
//
// Returns the text of the warning to show when there is no route to give: a count outside
// 2..2000, an empty cell between the bases, a base with no road out of it, a base whose shortest
// road leads to itself (a length on the diagonal), or a base whose shortest road leads back to a
// base already left. `route` is then empty. Returns nothing when
// `route` holds the route, such as "1->3->4".
//
// A text that is not an integer throws vcl::EConvertError; a chosen column whose header does not
// name one of the bases throws vcl::Exception. `route` is written as the walk goes, so after
// either it holds the bases passed before the failure.
[[nodiscard]] std::optional<std::string> FindRoute(const vcl::StringGridStore& grid, int count,
                                                   std::string& route);

// What a screen reader user is told of a route found: "Маршрут: 1->3->4".
[[nodiscard]] inline std::string RouteText(const std::string& route) { return "Маршрут: " + route; }

}  // namespace route
