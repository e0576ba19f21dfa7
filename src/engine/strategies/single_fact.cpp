#include "engine/strategies/single_fact.h"

#include "common/caller_text.h"
#include "common/failure.h"
#include "engine/clauses/filter_sql.h"
#include "engine/clauses/joins.h"
#include "engine/clauses/row_conditions.h"
#include "engine/clauses/select_items.h"
#include "engine/motifs/motif_statement.h"
#include "engine/statement/render.h"

namespace orvane {
namespace {

// Segments, filters and date ranges restrict rows but select nothing; a SELECT without columns
// is not SQL, so such a request is refused rather than compiled into a broken statement.
void reject_empty_projection(const Projection& projection) {
  if (projection.columns.empty())
    throw query_error(
        "Query selects no columns: add a measure, a dimension, or a time dimension with a "
        "granularity. Segments, filters and date ranges only restrict rows.");
}

// Rolling measures run over the grouped rows in the order of the first time bucket, within each
// combination of the other grouping columns (dimensions, then the other time buckets), each
// written as it is selected. Without a time bucket there is no such order.
std::optional<RollingWindowOrder> rolling_window_order(const Projection& projection) {
  RollingWindowOrder order;
  bool ordered = false;
  for (std::size_t i = 0; i < projection.columns.size(); ++i) {
    const std::string& expression = projection.statement.select[i].expression.text;
    if (projection.columns[i].kind == ColumnKind::TimeDimension && !ordered) {
      order.bucket = expression;
      ordered = true;
    } else {
      order.partition.push_back(expression);
    }
  }
  if (!ordered) return std::nullopt;
  return order;
}

}  // namespace

Projection build_single_fact(GeneratorContext& context, const BoundRequest& bound,
                             const JoinPlan& plan, const EntityMap& entities) {
  const QueryRequest& request = bound.request;
  const AliasMap& aliases = plan.aliases;
  Projection projection;
  // Room for every column and row condition at once: growing the lists item by item costs a
  // one-view compile more than filling them.
  const std::size_t columns =
      bound.dimensions.size() + bound.time_dimensions.size() + bound.measures.size();
  projection.columns.reserve(columns);
  projection.statement.select.reserve(columns);
  projection.statement.where.reserve(bound.filters.size() + bound.segments.size() +
                                     bound.time_dimensions.size());
  add_planned_joins(context, plan, projection.statement);

  for (const auto& column : bound.dimensions)
    add_dimension_item(context, column, aliases, entities, projection);
  std::vector<PreparedTimeDimension> time_dimensions;
  time_dimensions.reserve(bound.time_dimensions.size());
  for (const auto& column : bound.time_dimensions)
    time_dimensions.push_back(
        add_time_dimension_item(context, column, request.timezone, aliases, entities, projection));
  const std::optional<RollingWindowOrder> window = rolling_window_order(projection);
  context.rolling_window = window ? &*window : nullptr;
  for (const auto& column : bound.measures)
    add_measure_item(context, column, aliases, entities, projection);
  context.rolling_window = nullptr;
  reject_empty_projection(projection);

  Statement& statement = projection.statement;
  add_filter_conditions(context, bound.filters, aliases, statement);
  add_segment_conditions(context, bound.segments, aliases, entities, statement);
  add_date_range_conditions(time_dimensions, statement);
  add_order_items(request.order, projection);
  add_grouping(projection, request.ungrouped);
  // A motif pages the rows it computes over the whole base, so the base is not paged.
  if (request.motif)
    return wrap_in_motif(context.engine.layer, context.dialect, request, std::move(projection));
  statement.limit = request.limit;
  statement.offset = request.offset;
  return projection;
}

CompileResult generate_single_fact(GeneratorContext& context, const BoundRequest& request,
                                   const JoinPlan& plan, const EntityMap& entities) {
  Projection projection = build_single_fact(context, request, plan, entities);
  RenderedSql rendered = render_statement(projection.statement, context.dialect);
  return {std::move(rendered.sql), std::move(rendered.params), std::move(projection.columns)};
}

}  // namespace orvane
