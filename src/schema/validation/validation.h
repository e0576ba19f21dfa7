// Whole-schema validation: every check runs, all error lines are collected.
#pragma once

#include <string_view>
#include <unordered_map>

#include "schema/models/semantic_layer.h"
#include "schema/promotions/promotions.h"
#include "schema/validation/warnings.h"

namespace orvane {

// Runs every check in order. Warnings are appended to `warnings`, whether or not validation
// fails; the caller writes them. On failure throws Failure whose message is all error lines joined
// by line feeds, without a prefix (`compile` wraps it as a schema error; `validate` raises it as it
// is). When `induced` is given, the promotion check's induced-measure index is moved into it, so
// that engine construction does not analyse the same views a second time; likewise `views` receives
// the view of each name (one view per name once validation has passed).
void validate_schema(const SemanticLayer& layer, Warnings& warnings,
                     InducedMeasureIndex* induced = nullptr,
                     std::unordered_map<std::string_view, const View*>* views = nullptr);

}  // namespace orvane
