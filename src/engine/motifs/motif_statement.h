// A request that names a motif: its own statement becomes the common table __base, and the
// motif's window computations are added over the base rows, through an optional stage.
#pragma once

#include <string>
#include <string_view>

#include "engine/clauses/select_items.h"
#include "engine/dialect/dialect.h"
#include "engine/motifs/motif_params.h"
#include "schema/models/query_request.h"
#include "schema/models/semantic_layer.h"

namespace orvane {

// The template with every {{ name }} replaced by its value, verbatim. A name without a value
// fails with "unresolved param(s): ..." naming each occurrence; {{ view.member }} and other
// dotted references are left for the pipeline's final check.
std::string substitute_motif_params(std::string_view text, const MotifParams& params);

// Wraps `base` (the request's statement, with its ordering and without the paging the wrapper
// applies) in the motif the request names: a motif document of that name, else the builtin.
// The result keeps every base column and adds one per output column of the motif; it orders,
// limits and offsets as the request says. Throws a query error.
Projection wrap_in_motif(const SemanticLayer& layer, Dialect dialect, const QueryRequest& request,
                         Projection base);

}  // namespace orvane
