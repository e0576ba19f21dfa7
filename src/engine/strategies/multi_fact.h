// Requests whose measure views the joins repeat: each measure view aggregated in a subquery of
// its own at the grain of the request, the subqueries joined onto a spine of the dimension
// values they hold.
#pragma once

#include "engine/binding/bound_request.h"
#include "engine/clauses/select_items.h"
#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/statement/compile_result.h"

namespace orvane {

// Whether a measure the request selects or filters by belongs to a view that `plan` repeats.
bool needs_multi_fact(const BoundRequest& request, const JoinPlan& plan);

// The statement and its output columns: dimensions and time dimensions from the spine, then the
// measures; measure filters over the measures' columns; then ordering and paging. Throws an
// EngineError.
Projection build_multi_fact(GeneratorContext& context, const BoundRequest& request);

// build_multi_fact, rendered for the context's dialect.
CompileResult generate_multi_fact(GeneratorContext& context, const BoundRequest& request);

}  // namespace orvane
