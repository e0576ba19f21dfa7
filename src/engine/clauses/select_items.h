// The columns of a statement: one select item per requested dimension, time dimension and
// measure, the output column each gives the caller, and the grouping and ordering by them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/binding/bound_request.h"
#include "engine/member_sql/entity_map.h"
#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/statement/compile_result.h"
#include "engine/statement/statement.h"

namespace orvane {

// A statement being built and the output columns of its select items, in the same order.
struct Projection {
  Statement statement;
  std::vector<OutputColumn> columns;

  // Selects `expression` under the column alias of `member` and records the output column.
  void add(BoundSql expression, std::string_view member, ColumnKind kind);
};

// A requested time dimension after its column: the expression (converted to the request's time
// zone for datetime dimensions) and the resolved date range, for the WHERE condition later.
struct PreparedTimeDimension {
  const TimeDimensionQuery* query = nullptr;
  std::string expression;
  std::optional<std::vector<std::string>> date_range;
};

// Each adds the select item and output column of a bound column, or throws a query error.
void add_dimension_item(GeneratorContext& context, const BoundColumn& column,
                        const AliasMap& aliases, const EntityMap& entities, Projection& projection);
// A time dimension's expression for the view addressed as `alias`, converted to the request's
// time zone when the dimension is a datetime; not truncated.
std::string time_dimension_sql(GeneratorContext& context, const BoundMember& member,
                               const std::optional<std::string>& timezone, std::string_view alias,
                               const EntityMap& entities);
// Selects nothing for a time dimension without a granularity.
PreparedTimeDimension add_time_dimension_item(GeneratorContext& context, const BoundColumn& column,
                                              const std::optional<std::string>& timezone,
                                              const AliasMap& aliases, const EntityMap& entities,
                                              Projection& projection);
void add_measure_item(GeneratorContext& context, const BoundColumn& column, const AliasMap& aliases,
                      const EntityMap& entities, Projection& projection);

// GROUP BY the position of every column that is not a measure, when some column is one and the
// request is not ungrouped.
void add_grouping(Projection& projection, bool ungrouped);

// The ORDER BY item of each entry: its output column is the first with that member, else the
// first time dimension whose member without its granularity is the entry's id. A query error
// otherwise.
std::vector<OrderItem> order_items(const std::vector<OrderBy>& order,
                                   const std::vector<OutputColumn>& columns);
// Orders the projection's statement by order_items.
void add_order_items(const std::vector<OrderBy>& order, Projection& projection);

}  // namespace orvane
