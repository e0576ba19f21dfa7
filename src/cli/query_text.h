// A query request written back as the query JSON that `compile` reads.
#pragma once

#include <string>

#include "schema/models/query_request.h"

namespace orvane::cli {

// JSON text that parses back to `request`. Fields at their defaults are left out, except that a
// filter's present-but-empty `and`/`or` list is kept, since it makes the filter a group.
std::string query_json(const QueryRequest& request);

}  // namespace orvane::cli
