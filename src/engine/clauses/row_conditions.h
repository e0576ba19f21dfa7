// WHERE conditions that restrict rows without selecting anything: segments and date ranges.
#pragma once

#include <vector>

#include "engine/binding/bound_request.h"
#include "engine/clauses/select_items.h"
#include "engine/member_sql/entity_map.h"
#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/statement/statement.h"

namespace orvane {

// Each segment's expression, rendered for its view's alias.
void add_segment_conditions(GeneratorContext& context, const std::vector<BoundMember>& segments,
                            const AliasMap& aliases, const EntityMap& entities,
                            Statement& statement);

// "E >= start AND E <= end" for each time dimension with a date range, both dates bound. A date
// range that did not resolve to exactly two values is a query error naming the time dimension
// and the range.
void add_date_range_conditions(const std::vector<PreparedTimeDimension>& time_dimensions,
                               Statement& statement);

}  // namespace orvane
