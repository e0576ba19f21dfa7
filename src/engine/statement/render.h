// Writes a statement for a dialect: its SQL text and the values its placeholders stand for.
#pragma once

#include <string>
#include <vector>

#include "engine/dialect/dialect.h"
#include "engine/statement/statement.h"

namespace orvane {

struct RenderedSql {
  std::string sql;
  std::vector<std::string> params;
};

// One pass over the statement and every statement nested in it. Numbered placeholders count
// statement by statement, in the order the text first meets them (the outer one first), each
// statement's values in binding order; a statement met again refers to the same numbers. A bare
// "?" takes its value from the list in text order, so each place a value is written binds it.
RenderedSql render_statement(const Statement& statement, Dialect dialect);

}  // namespace orvane
