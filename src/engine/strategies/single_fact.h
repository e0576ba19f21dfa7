// One SELECT over the base view and its joins, for requests whose measures the joins do not
// repeat.
#pragma once

#include "engine/binding/bound_request.h"
#include "engine/clauses/select_items.h"
#include "engine/member_sql/entity_map.h"
#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/statement/compile_result.h"

namespace orvane {

// The statement and its output columns: columns in the order dimensions, time dimensions,
// measures; filters, segments and date ranges as conditions; then grouping, ordering and paging.
// A request naming a motif gets the statement wrapped in that motif, which does the paging.
// Throws an EngineError.
Projection build_single_fact(GeneratorContext& context, const BoundRequest& request,
                             const JoinPlan& plan, const EntityMap& entities);

// build_single_fact, rendered for the context's dialect.
CompileResult generate_single_fact(GeneratorContext& context, const BoundRequest& request,
                                   const JoinPlan& plan, const EntityMap& entities);

}  // namespace orvane
