// The SQL condition of one filter operator over a member's SQL, with its values bound.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/dialect/dialect.h"
#include "engine/statement/statement.h"
#include "schema/models/query_request.h"

namespace orvane {

// Appends the condition to `condition`, binding the values the operator uses (never writing them
// into the text). `numeric_member` when the member is a measure or a number dimension: its
// equality and order comparisons then read the values as numbers where the dialect would compare
// text. `member_path` names the filter in messages. Throws a query error when the operator lacks
// the values it needs.
void append_operator_condition(BoundSql& condition, Dialect dialect, std::string_view member_sql,
                               bool numeric_member, FilterOperator op,
                               const std::vector<std::string>& values,
                               std::string_view member_path);

}  // namespace orvane
