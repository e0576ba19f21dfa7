/*
 * Converts FilterOperator values to and from their query-text spellings through one array indexed
 * by each enumerator's integer value.
 */
#include "schema/models/query_request.h"

#include <array>

namespace orvane {
namespace {

// The order must match FilterOperator exactly: spelling and filter_operator_named convert by
// index, so swapping two entries would swap two operators' meanings.
constexpr auto kOperatorSpellings =
    std::to_array<std::string_view>({"equals",      "notEquals",
                                     "contains",    "notContains",
                                     "startsWith",  "notStartsWith",
                                     "endsWith",    "notEndsWith",
                                     "gt",          "gte",
                                     "lt",          "lte",
                                     "set",         "notSet",
                                     "inDateRange", "notInDateRange",
                                     "beforeDate",  "beforeOrOnDate",
                                     "afterDate",   "afterOrOnDate",
                                     "onTheDate"});
// Catches an operator added to or removed from the enum without a matching spelling, though not a
// reordering.
static_assert(kOperatorSpellings.size() == kFilterOperatorCount);

}  // namespace

std::string_view spelling(FilterOperator op) {
  return kOperatorSpellings[static_cast<int>(op)];
}

std::span<const std::string_view> filter_operator_spellings() {
  return kOperatorSpellings;
}

// Linear, exact comparison: "Equals" or "equals " finds nothing.
std::optional<FilterOperator> filter_operator_named(std::string_view name) {
  for (int i = 0; i < kFilterOperatorCount; ++i)
    if (kOperatorSpellings[i] == name) return static_cast<FilterOperator>(i);
  return std::nullopt;
}

}  // namespace orvane
