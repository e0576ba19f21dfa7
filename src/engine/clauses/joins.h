// The joins of a statement, from its join plan: each joined view with its ON condition.
#pragma once

#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/statement/statement.h"

namespace orvane {

// "from key = to key" for each key pair of the relationship, joined with " AND ".
BoundSql join_condition(GeneratorContext& context, const Relationship& relationship,
                        std::string_view from_alias, std::string_view to_alias);

// Reads FROM the plan's base view and LEFT JOINs each planned view under its own name. Throws an
// SQL generation error when the base view does not exist.
void add_planned_joins(GeneratorContext& context, const JoinPlan& plan, Statement& statement);

}  // namespace orvane
