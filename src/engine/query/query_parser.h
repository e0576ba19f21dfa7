// Reading the query JSON text into a QueryRequest.
#pragma once

#include <cstddef>
#include <string_view>

#include "schema/models/query_request.h"

namespace orvane {

// Largest query text accepted, in bytes: bounds the work and memory one hostile text can cost.
inline constexpr std::size_t kMaxQueryBytes = 1u << 20;

// Parses the query text. On failure throws Failure whose message is the reader's description of
// the first problem, ending in " at line {} column {}" (the pipeline adds its own prefix).
QueryRequest parse_query_json(std::string_view text);

}  // namespace orvane
