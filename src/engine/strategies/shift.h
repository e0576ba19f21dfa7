// Period comparison: measures taken one interval earlier or later, by joining a bucketed base
// statement to itself with the buckets offset by the interval.
#pragma once

#include "engine/binding/bound_request.h"
#include "engine/member_sql/generator_context.h"
#include "engine/statement/compile_result.h"

namespace orvane {

// WITH __shift_base (the base measures per bucket over the window widened by the interval),
// __shift_aligned (each bucket beside the bucket one interval away), then every requested
// measure computed from the aligned columns. Throws an EngineError.
CompileResult generate_shift(GeneratorContext& context, const BoundRequest& request);

}  // namespace orvane
