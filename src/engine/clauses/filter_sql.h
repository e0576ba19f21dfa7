// Filters of a request as WHERE and HAVING conditions, with their values bound.
#pragma once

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

}  // namespace orvane
