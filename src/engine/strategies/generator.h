// The generator entry: binds the request, plans its joins and picks the strategy that builds and
// renders its statement.
#pragma once

#include "engine/dialect/dialect.h"
#include "engine/model/engine.h"
#include "engine/statement/compile_result.h"
#include "schema/models/query_request.h"

namespace orvane {

// Returns a result whose default_limit_applied is false; throws an EngineError. The request is
// only read.
CompileResult generate_sql(const Engine& engine, Dialect dialect, const QueryRequest& request);

}  // namespace orvane
