// Filters of a request as WHERE and HAVING conditions, with their values bound.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/binding/bound_request.h"
#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/statement/statement.h"

namespace orvane {

// Adds each filter's condition in request order: measure filters to HAVING, the others to WHERE.
// A group with nothing to say adds nothing. Views must be among `views`. Throws a query error
// for a filter without a member or operator, a malformed or unknown member, missing values, and a
// condition that would aggregate in WHERE or mix measures and dimensions in one group.
void add_filter_conditions(GeneratorContext& context, const std::vector<BoundFilter>& filters,
                           const AliasMap& views, Statement& statement);

// The filters that restrict rows, as WHERE conditions; measure filters are left out.
void add_row_filter_conditions(GeneratorContext& context, const std::vector<BoundFilter>& filters,
                               const AliasMap& views, Statement& statement);

// Measure path -> the SQL of the column that holds the measure's value.
using MeasureOperands = std::map<std::string, std::string, std::less<>>;

// The measure filters as WHERE conditions over columns that already hold the measures (a
// statement reading its measures from subqueries); the other filters are left out.
void add_measure_filter_conditions(GeneratorContext& context,
                                   const std::vector<BoundFilter>& filters,
                                   const MeasureOperands& measures, Statement& statement);

}  // namespace orvane
