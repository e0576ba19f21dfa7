#include "engine/member_sql/measure_sql.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "common/failure.h"
#include "common/unicode.h"
#include "engine/dialect/dialect.h"
#include "engine/member_sql/render_template.h"

namespace orvane {
namespace {

bool has_filters(const Measure& measure) {
  return measure.filters && !measure.filters->empty();
}

// The measure's value per row: its expression (or "*"), under CASE WHEN for measure filters.
void append_filtered_expression(GeneratorContext& context, std::string_view alias,
                                const Measure& measure, const EntityMap& entities,
                                std::string& out) {
  if (!has_filters(measure)) {
    if (measure.expr)
      append_rendered(context, alias, *measure.expr, entities, out);
    else
      out.append("*");
    return;
  }
  // The expression is rendered before the conditions, though written after them.
  std::string base = "*";
  if (measure.expr) {
    base.clear();
    append_rendered(context, alias, *measure.expr, entities, base);
  }
  out.append("CASE WHEN ");
  const std::size_t conditions = out.size();
  for (const auto& filter : *measure.filters) {
    if (out.size() > conditions) out.append(" AND ");
    append_rendered(context, alias, filter.expr, entities, out);
  }
  if (base == "*")
    out.append(" THEN 1 END");
  else
    out.append(" THEN ").append(base).append(" END");
}

// The opening of the aggregate call for the types that aggregate with a plain function call.
std::string_view aggregate_head(MeasureType type) {
  switch (type) {
    case MeasureType::Count:
      return "COUNT(";
    case MeasureType::Sum:
      return "SUM(";
    case MeasureType::Average:
      return "AVG(";
    case MeasureType::Min:
      return "MIN(";
    case MeasureType::Max:
      return "MAX(";
    case MeasureType::CountDistinct:
      return "COUNT(DISTINCT ";
    case MeasureType::Median:
    case MeasureType::CountDistinctApprox:
    case MeasureType::Custom:
    case MeasureType::Number:
      break;
  }
  return {};
}

// The aggregate call around the measure's value for the types that aggregate; the value itself
// for the others.
void append_aggregate(GeneratorContext& context, std::string_view alias, const Measure& measure,
                      const EntityMap& entities, std::string& out) {
  if (measure.type == MeasureType::CountDistinctApprox) {
    std::string value;
    append_filtered_expression(context, alias, measure, entities, value);
    out.append(approximate_count_distinct(context.dialect, value));
    return;
  }
  if (measure.type == MeasureType::Median) {
    std::string value;
    append_filtered_expression(context, alias, measure, entities, value);
    std::optional<std::string> median = exact_median(context.dialect, value);
    if (!median)
      throw sql_generation_error("median measure '" + measure.name + "' cannot be computed in " +
                                 std::string(dialect_name(context.dialect)) +
                                 ", which has no exact median aggregate");
    out.append(*median);
    return;
  }
  std::string_view head = aggregate_head(measure.type);
  out.append(head);
  append_filtered_expression(context, alias, measure, entities, out);
  if (!head.empty()) out.append(")");
}

void append_pass_through(GeneratorContext& context, std::string_view alias, const Measure& measure,
                         const EntityMap& entities, std::string_view missing_message,
                         std::string& out) {
  if (!measure.expr) throw sql_generation_error(std::string(missing_message));
  append_rendered(context, alias, *measure.expr, entities, out);
}

// "7 days" gives 7 (the unit is dropped); anything else is used as written.
std::string window_bound_size(std::string_view bound) {
  std::string_view trimmed = trim_unicode_whitespace(bound);
  std::size_t space = trimmed.find(' ');
  if (space != std::string_view::npos && trimmed.find(' ', space + 1) == std::string_view::npos) {
    std::string_view number = trimmed.substr(0, space);
    std::int64_t size = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), size);
    if (error == std::errc() && end == number.data() + number.size()) return std::to_string(size);
  }
  return std::string(bound);
}

std::string frame_bound(const std::optional<std::string>& bound, std::string_view fallback,
                        std::string_view unbounded, std::string_view direction) {
  std::string_view text = bound ? std::string_view(*bound) : fallback;
  if (text == "unbounded") return std::string(unbounded);
  if (text == "current row") return "CURRENT ROW";
  return window_bound_size(text) + std::string(direction);
}

// The window over the grouped rows: partitioned by the statement's other grouping columns and
// ordered by its time bucket, with the measure's frame.
std::string window_clause(const RollingWindowOrder& order, const RollingWindow& window) {
  std::string out = " OVER (";
  for (std::size_t i = 0; i < order.partition.size(); ++i)
    out.append(i ? ", " : "PARTITION BY ").append(order.partition[i]);
  if (!order.partition.empty()) out.append(" ");
  out.append("ORDER BY ")
      .append(order.bucket)
      .append(" ROWS BETWEEN ")
      .append(frame_bound(window.trailing, "unbounded", "UNBOUNDED PRECEDING", " PRECEDING"))
      .append(" AND ")
      .append(frame_bound(window.leading, "current row", "UNBOUNDED FOLLOWING", " FOLLOWING"))
      .append(")");
  return out;
}

// Only these roll up from per-bucket values: sums and counts add, minima and maxima compare,
// and an average is a sum over a count.
bool rolls_up(MeasureType type) {
  switch (type) {
    case MeasureType::Count:
    case MeasureType::Sum:
    case MeasureType::Average:
    case MeasureType::Min:
    case MeasureType::Max:
      return true;
    default:
      return false;
  }
}

const RollingWindowOrder& require_window_order(const GeneratorContext& context,
                                               const Measure& measure) {
  if (!rolls_up(measure.type))
    throw query_error("Rolling measure '" + measure.name + "' is of type " +
                      std::string(spelling(measure.type)) +
                      ", which cannot be rolled up from time buckets: a rolling window takes "
                      "count, sum, average, min or max.");
  if (!context.rolling_window)
    throw query_error("Rolling measure '" + measure.name +
                      "' needs a time dimension with a granularity in the query and can only be "
                      "selected: its window runs over the grouped rows in time order.");
  return *context.rolling_window;
}

// The per-bucket aggregate of `type`'s kind around the measure's value, inside `outer`.
void append_nested(GeneratorContext& context, std::string_view alias, const Measure& measure,
                   const EntityMap& entities, std::string_view outer, MeasureType inner,
                   std::string_view over, std::string& out) {
  out.append(outer).append("(").append(aggregate_head(inner));
  append_filtered_expression(context, alias, measure, entities, out);
  out.append("))").append(over);
}

// The measure's aggregate per grouped row, aggregated again over the window of rows: SUM(SUM(x)),
// SUM(COUNT(x)), MIN(MIN(x)), MAX(MAX(x)); an average is the windowed sum over the windowed count,
// divided as real numbers (integer columns would divide as integers on some engines).
void append_rolling(GeneratorContext& context, std::string_view alias, const Measure& measure,
                    const EntityMap& entities, std::string& out) {
  const RollingWindowOrder& order = require_window_order(context, measure);
  const std::string over = window_clause(order, *measure.rolling_window);
  switch (measure.type) {
    case MeasureType::Average: {
      std::string sum;
      append_nested(context, alias, measure, entities, "SUM", MeasureType::Sum, over, sum);
      out.append(cast_to_real(context.dialect, sum)).append(" / NULLIF(");
      append_nested(context, alias, measure, entities, "SUM", MeasureType::Count, over, out);
      out.append(", 0)");
      return;
    }
    case MeasureType::Min:
      return append_nested(context, alias, measure, entities, "MIN", MeasureType::Min, over, out);
    case MeasureType::Max:
      return append_nested(context, alias, measure, entities, "MAX", MeasureType::Max, over, out);
    default:
      return append_nested(context, alias, measure, entities, "SUM", measure.type, over, out);
  }
}

}  // namespace

void append_measure_sql(GeneratorContext& context, std::string_view alias, const Measure& measure,
                        const EntityMap& entities, std::string& out) {
  if (!measure.rolling_window && measure.type == MeasureType::Custom)
    return append_pass_through(context, alias, measure, entities, "Custom measure requires an expr",
                               out);
  if (!measure.rolling_window && measure.type == MeasureType::Number)
    return append_pass_through(context, alias, measure, entities, "Number measure requires an expr",
                               out);
  const bool coalesced = measure.type == MeasureType::Sum && has_filters(measure);
  if (coalesced) out.append("COALESCE(");
  if (measure.rolling_window)
    append_rolling(context, alias, measure, entities, out);
  else
    append_aggregate(context, alias, measure, entities, out);
  if (coalesced) out.append(", 0)");
}

}  // namespace orvane
