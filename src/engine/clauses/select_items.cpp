/*
 * Adds SELECT items for dimensions, time dimensions and measures, each rendered for its view's
 * alias, and records every output column's member, alias and kind in the Projection. Those
 * recorded columns later drive GROUP BY positions and ORDER BY lookups, so all items must be added
 * before add_grouping and add_order_items run. Time dimensions also return their prepared
 * expression and resolved date range for later WHERE conditions.
 */
#include "engine/clauses/select_items.h"

#include <algorithm>

#include "common/caller_text.h"
#include "common/decimal_text.h"
#include "common/failure.h"
#include "engine/binding/date_range.h"
#include "engine/member_sql/measure_sql.h"
#include "engine/member_sql/render_template.h"
#include "engine/member_sql/subquery_dimension.h"

namespace orvane {
namespace {

// An exact member match wins; otherwise a time dimension column matches when its member minus the
// last dot-separated part equals the id, so id "orders.created_at" finds a column
// "orders.created_at.day".
const OutputColumn* find_order_column(const std::vector<OutputColumn>& columns,
                                      std::string_view id) {
  for (const auto& column : columns)
    if (column.member == id) return &column;
  for (const auto& column : columns) {
    if (column.kind != ColumnKind::TimeDimension) continue;
    std::string_view member = column.member;
    std::size_t dot = member.rfind('.');
    if (dot != std::string_view::npos && member.substr(0, dot) == id) return &column;
  }
  return nullptr;
}

}  // namespace

void Projection::add(BoundSql expression, std::string_view member, ColumnKind kind) {
  // The same alias goes into the SELECT and the recorded column, so ORDER BY can name it.
  std::string alias = column_alias(member);
  statement.add_select(std::move(expression), alias);
  columns.push_back({std::string(member), std::move(alias), kind});
}

void add_dimension_item(GeneratorContext& context, const BoundColumn& column,
                        const AliasMap& aliases, const EntityMap& entities,
                        Projection& projection) {
  const BoundMember& member = column.member;
  const Dimension& dimension = *member.found.dimension;
  const std::string& alias = alias_in_query(aliases, member.view);
  BoundSql expression;
  // A subquery dimension is selected as its correlated subquery rather than its bare expression.
  if (dimension.sub_query.value_or(false))
    expression.text = subquery_dimension_sql(context, dimension, member.view, alias);
  else
    append_rendered(context, alias, dimension.expr, entities, expression.text);
  projection.add(std::move(expression), column.output(), ColumnKind::Dimension);
}

std::string time_dimension_sql(GeneratorContext& context, const BoundMember& member,
                               const std::optional<std::string>& timezone, std::string_view alias,
                               const EntityMap& entities) {
  const Dimension& dimension = *member.found.dimension;
  std::string expression;
  append_rendered(context, alias, dimension.expr, entities, expression);
  // Only Datetime dimensions with a timezone given are converted; every other type keeps the
  // rendered expression.
  if (dimension.type == DimensionType::Datetime && timezone)
    expression = convert_time_zone(context.dialect, expression, *timezone);
  return expression;
}

PreparedTimeDimension add_time_dimension_item(GeneratorContext& context, const BoundColumn& column,
                                              const std::optional<std::string>& timezone,
                                              const AliasMap& aliases, const EntityMap& entities,
                                              Projection& projection) {
  const TimeDimensionQuery& query = *column.time;
  PreparedTimeDimension prepared{&query, {}, resolve_date_range(query)};
  // The date range is resolved and checked before any SQL is rendered, so an invalid time
  // dimension adds nothing.
  check_time_dimension(query, prepared.date_range);
  prepared.expression = time_dimension_sql(context, column.member, timezone,
                                           alias_in_query(aliases, column.member.view), entities);
  // Without a granularity nothing is projected, yet the prepared expression is still returned so
  // its date range can restrict rows.
  if (query.granularity) {
    BoundSql expression;
    append_truncated_to_granularity(expression.text, context.dialect, *query.granularity,
                                    prepared.expression);
    projection.add(std::move(expression), column.output(), ColumnKind::TimeDimension);
  }
  return prepared;
}

void add_measure_item(GeneratorContext& context, const BoundColumn& column, const AliasMap& aliases,
                      const EntityMap& entities, Projection& projection) {
  const std::string& alias = alias_in_query(aliases, column.member.view);
  BoundSql expression;
  append_measure_sql(context, alias, *column.member.found.measure, entities, expression.text);
  projection.add(std::move(expression), column.output(), ColumnKind::Measure);
}

void add_grouping(Projection& projection, bool ungrouped) {
  const auto& columns = projection.columns;
  const auto is_measure = [](const OutputColumn& column) {
    return column.kind == ColumnKind::Measure;
  };
  // GROUP BY is added only when some column is a measure and the query is grouped.
  if (ungrouped || std::none_of(columns.begin(), columns.end(), is_measure)) return;
  // Positions are 1-based and follow the column order Projection::add keeps: columns [dimension,
  // measure, time dimension] give GROUP BY 1, 3.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (is_measure(columns[i])) continue;
    BoundSql position;
    append_decimal(position.text, i + 1);
    projection.statement.add_group_by(std::move(position));
  }
}

std::vector<OrderItem> order_items(const std::vector<OrderBy>& order,
                                   const std::vector<OutputColumn>& columns) {
  std::vector<OrderItem> items;
  items.reserve(order.size());
  for (const auto& entry : order) {
    const OutputColumn* column = find_order_column(columns, entry.id);
    // Only projected columns can be ordered by; an unmatched id throws.
    if (!column)
      throw query_error("order field '" + caller_text(entry.id) +
                        "' is not projected by this query");
    // Ordering uses the column alias, not its expression.
    items.push_back({column->alias, entry.desc});
  }
  return items;
}

void add_order_items(const std::vector<OrderBy>& order, Projection& projection) {
  // Replaces any order the statement already had.
  projection.statement.order_by = order_items(order, projection.columns);
}

}  // namespace orvane
