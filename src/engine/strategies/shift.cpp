#include "engine/strategies/shift.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/decimal_text.h"
#include "common/failure.h"
#include "common/iso_date.h"
#include "engine/binding/calendar_dates.h"
#include "engine/binding/date_range.h"
#include "engine/binding/member_path.h"
#include "engine/clauses/filter_sql.h"
#include "engine/clauses/joins.h"
#include "engine/clauses/row_conditions.h"
#include "engine/clauses/select_items.h"
#include "engine/member_sql/measure_sql.h"
#include "engine/member_sql/render_template.h"
#include "engine/statement/render.h"
#include "engine/strategies/shift_cohort.h"
#include "schema/syntax/template_scan.h"

namespace orvane {
namespace {

using std::chrono::year_month_day;
using MeasureRef = std::pair<std::string_view, std::string_view>;  // views into the engine

// Output expressions refer through measures no deeper than member templates render.
constexpr int kDeepestOutputExpression = 64;

// The window the request compares, widened by the interval on the side the shift looks to.
struct ShiftWindow {
  year_month_day start, end;
  year_month_day extended_start, extended_end;
};

// The common `by` and direction of the request's shift measures, and the bucket they are
// compared in.
struct ShiftTerms {
  Interval interval;
  bool prior = true;
  std::string bucket_granularity;
};

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(separator);
    out.append(parts[i]);
  }
  return out;
}

// Every line of `text` indented by two spaces, as a statement nested in WITH is written.
std::string indented(std::string_view text) {
  std::string out = "  ";
  for (char c : text) {
    out.push_back(c);
    if (c == '\n') out.append("  ");
  }
  return out;
}

// The dotted references of a measure's expression that are not `variables`, in order.
std::vector<MeasureRef> member_references(const Measure& measure) {
  std::vector<MeasureRef> references;
  if (!measure.expr) return references;
  for (const auto& reference : dotted_references(*measure.expr))
    if (reference.first != "variables") references.push_back(reference);
  return references;
}

bool names_measure(const Engine& engine, MeasureRef reference) {
  const MemberKind* kind = engine.member_index.kind_of(reference.first, reference.second);
  return kind && *kind == MemberKind::Measure;
}

// A measure computed from other measures: the first reference of its expression names one.
bool refers_to_measures(const Engine& engine, const Measure& measure) {
  const auto references = member_references(measure);
  return !references.empty() && names_measure(engine, references.front());
}

// Visits each measure reachable from the requested ones through references, once, in the order
// a depth-first walk meets them; the walk keeps its own stack, so long chains cannot exhaust the
// call stack. `visit` returns whether to follow the measure's references.
template <typename Visit>
void walk_measures(const Engine& engine, const BoundRequest& request, Visit visit) {
  std::set<MeasureRef> visited;
  for (const auto& column : request.measures) {
    std::vector<MeasureRef> pending{{column.member.view, column.member.name}};
    while (!pending.empty()) {
      const MeasureRef reference = pending.back();
      pending.pop_back();
      const Measure* measure = find_measure(engine, reference.first, reference.second);
      if (!measure || !visited.insert(reference).second) continue;
      if (!visit(reference, *measure)) continue;
      const auto references = member_references(*measure);
      pending.insert(pending.end(), references.rbegin(), references.rend());
    }
  }
}

// The shift measures the request reaches, all on one view.
std::vector<ShiftEntry> collect_shift_entries(const Engine& engine, const BoundRequest& request) {
  std::vector<ShiftEntry> entries;
  walk_measures(engine, request, [&](MeasureRef reference, const Measure& measure) {
    if (!measure.shift) return true;
    const View* view = engine.find_view(reference.first);
    if (!entries.empty() && entries.front().view != view)
      throw query_error("shift measures span multiple views ('" + entries.front().view->name +
                        "' and '" + view->name +
                        "'); a single shift query must stay within one fact view");
    entries.push_back({view, &measure});
    return false;
  });
  if (entries.empty()) throw query_error("internal: generate_shift called without a shift measure");
  return entries;
}

// Every shift measure must move by the same interval in the same direction.
ShiftTerms agreed_terms(const std::vector<ShiftEntry>& entries) {
  const Shift& first = *entries.front().measure->shift;
  ShiftTerms terms{parse_query_interval(first.by), first.direction == ShiftDirection::Prior, {}};
  for (const auto& entry : entries) {
    const Shift& shift = *entry.measure->shift;
    const Interval interval = parse_query_interval(shift.by);
    if (interval.count != terms.interval.count || interval.unit != terms.interval.unit ||
        shift.direction != first.direction)
      throw query_error("shift measure '" + entry.measure->name +
                        "' uses a different by/direction than another shift in the same query; "
                        "mixing shift windows in one query is not supported (TODO)");
  }
  return terms;
}

// The one time dimension a shift query compares; a second would be silently ignored, so it is
// refused.
const BoundColumn& window_time_dimension(const BoundRequest& request) {
  const auto& time_dimensions = request.time_dimensions;
  if (time_dimensions.empty())
    throw query_error(
        "a shift measure needs a time window: add a time_dimension with a date_range (there is no "
        "current window to shift from)");
  if (time_dimensions.size() > 1)
    throw query_error("a shift query compares one time window, but the query has " +
                      std::to_string(time_dimensions.size()) +
                      " time dimensions; keep only the one to shift ('" +
                      time_dimensions.front().time->dimension + "')");
  return time_dimensions.front();
}

// The requested window's dates; the extended ones are set by widen_window.
ShiftWindow resolve_window(const TimeDimensionQuery& query) {
  const auto range = resolve_date_range(query);
  if (!range || range->size() != 2)
    throw query_error("shift measure requires a date_range on time dimension '" + query.dimension +
                      "'");
  const year_month_day start = parse_calendar_date((*range)[0]);
  const year_month_day end = parse_calendar_date((*range)[1]);
  return {start, end, start, end};
}

// The window widened by the interval on the side the shift looks to, so that the buckets it
// compares with are aggregated too.
void widen_window(ShiftWindow& window, const ShiftTerms& terms) {
  window.extended_start =
      terms.prior ? moved_by(window.start, terms.interval, false) : window.start;
  window.extended_end = terms.prior ? window.end : moved_by(window.end, terms.interval, true);
}

// The bucket must divide the interval, or the buckets one interval apart would not line up.
void check_bucket(const ShiftTerms& terms) {
  const std::string& granularity = terms.bucket_granularity;
  const auto bucket = parse_calendar_unit(granularity);
  if (!bucket)
    throw query_error("unsupported bucket granularity '" + granularity + "' for a shift");
  const Interval& interval = terms.interval;
  const std::int64_t length = unit_length(*bucket);
  const bool divides = is_month_based(interval.unit) == is_month_based(*bucket) &&
                       (interval.count % length) * unit_length(interval.unit) % length == 0;
  if (!divides) {
    std::string count;
    append_decimal(count, static_cast<std::uint64_t>(interval.count));
    throw query_error("shift interval '" + count + " " + std::string(unit_name(interval.unit)) +
                      "' is not a whole multiple of the '" + granularity +
                      "' bucket; the time dimension granularity must evenly divide the shift "
                      "(e.g. a 1-year shift needs month/quarter/year buckets, not week/day)");
  }
}

// The plain measures of the fact view the base statement aggregates: every shift's base, then
// what the requested measures are computed from.
std::vector<const Measure*> base_measures(const Engine& engine, const BoundRequest& request,
                                          const View& fact_view,
                                          const std::vector<ShiftEntry>& entries) {
  std::vector<const Measure*> measures;
  const auto add = [&](const Measure* measure) {
    if (std::find(measures.begin(), measures.end(), measure) == measures.end())
      measures.push_back(measure);
  };
  for (const auto& entry : entries) {
    const std::string& name = entry.measure->shift->measure;
    const Measure* base = find_measure(fact_view, name);
    if (!base)
      throw query_error("shift base measure '" + fact_view.name + "." + name + "' not found");
    if (base->shift)
      throw query_error("shift base '" + fact_view.name + "." + name +
                        "' is itself a shift measure; the base must be a plain measure");
    add(base);
  }
  walk_measures(engine, request, [&](MeasureRef reference, const Measure& measure) {
    if (measure.shift) return false;
    if (refers_to_measures(engine, measure)) return true;
    if (reference.first == fact_view.name) add(&measure);
    return false;
  });
  return measures;
}

// The views the base statement joins besides the fact view: those of the dimensions, the time
// dimension, the segments and the cohort's lifespan.
std::vector<std::string> join_targets(const BoundRequest& request, const View& fact_view,
                                      const std::optional<std::string>& lifespan_view) {
  std::vector<std::string> targets;
  const auto add = [&](std::string_view view) {
    if (view != fact_view.name && std::find(targets.begin(), targets.end(), view) == targets.end())
      targets.emplace_back(view);
  };
  for (const auto& column : request.dimensions) add(column.member.view);
  add(request.time_dimensions.front().member.view);
  for (const auto& segment : request.segments) add(segment.view);
  if (lifespan_view) add(*lifespan_view);
  return targets;
}

// The aggregated shift measure would count the repeated rows several times over.
void reject_multiplied_fact(const JoinPlan& plan, const View& fact_view) {
  if (plan.multiplied.count(fact_view.name))
    throw query_error("shift query joins a one-to-many relationship that multiplies '" +
                      fact_view.name +
                      "' rows; this would inflate the shifted base measure. Fan-out protection "
                      "is not yet supported for shift measures — restrict the query to "
                      "many-to-one joins.");
}

// The time dimension truncated to the bucket and cast to a date, from the window's expression.
BoundSql bucket_sql(Dialect dialect, const std::string& granularity,
                    const std::string& expression) {
  std::string truncated;
  append_truncated_to_granularity(truncated, dialect, granularity, expression);
  return {cast_to_date(dialect, truncated), {}, {}};
}

// "E >= start AND E <= end" over the time dimension as a date: the extended window, written as
// date literals since the dates are parsed, not the caller's text.
BoundSql window_condition(Dialect dialect, const std::string& expression,
                          const ShiftWindow& window) {
  const std::string day = cast_to_date(dialect, expression);
  return {day + " >= " + date_literal(dialect, iso_date(window.extended_start)) + " AND " + day +
              " <= " + date_literal(dialect, iso_date(window.extended_end)),
          {},
          {}};
}

// The text of __shift_aligned: each bucket of the window beside the bucket one interval away.
std::string aligned_statement(Dialect dialect, const std::vector<OutputColumn>& base_columns,
                              const ShiftTerms& terms, const ShiftWindow& window) {
  std::vector<std::string> on, items;
  std::string bucket;
  for (const auto& column : base_columns) {
    const std::string alias = quoted_identifier(dialect, column.alias);
    if (column.kind == ColumnKind::Measure) continue;
    items.push_back("cur." + alias + " AS " + alias);
    if (column.kind == ColumnKind::TimeDimension) bucket = alias;
    if (column.kind == ColumnKind::Dimension)
      on.push_back("(cur." + alias + " = prior." + alias + " OR (cur." + alias +
                   " IS NULL AND prior." + alias + " IS NULL))");
  }
  const bool monthly = is_month_based(terms.interval.unit);
  const std::int64_t amount = terms.interval.count * unit_length(terms.interval.unit);
  const std::string_view unit = monthly ? "month" : "day";
  if (terms.prior)
    on.push_back("cur." + bucket + " = " + add_interval(dialect, "prior." + bucket, amount, unit));
  else
    on.push_back("prior." + bucket + " = " + add_interval(dialect, "cur." + bucket, amount, unit));
  for (const auto& column : base_columns) {
    if (column.kind != ColumnKind::Measure) continue;
    items.push_back("cur." + quoted_identifier(dialect, column.alias) + " AS " +
                    quoted_identifier(dialect, column.alias));
    items.push_back("prior." + quoted_identifier(dialect, column.alias) + " AS " +
                    quoted_identifier(dialect, column.alias + "__prior"));
  }
  return "SELECT\n  " + joined(items, ",\n  ") +
         "\nFROM __shift_base AS cur\nLEFT JOIN __shift_base AS prior ON " + joined(on, " AND ") +
         "\nWHERE cur." + bucket + " >= " + date_literal(dialect, iso_date(window.start)) +
         " AND cur." + bucket + " <= " + date_literal(dialect, iso_date(window.end));
}

// Each requested measure as an expression over the aligned columns: a shift measure reads its
// base's prior column, a plain measure its own column, and a measure computed from others
// their expressions in parentheses.
class OutputExpressions {
 public:
  OutputExpressions(GeneratorContext& context, const View& fact_view,
                    const std::vector<OutputColumn>& base_columns)
      : context_(context), fact_view_(fact_view), base_columns_(base_columns) {}

  std::string of(std::string_view view, std::string_view name) {
    std::string out;
    append(view, name, 0, out);
    return out;
  }

 private:
  void append(std::string_view view, std::string_view name, int depth, std::string& out) {
    count_rendering(context_);
    const Dialect dialect = context_.dialect;
    const Measure* measure = find_measure(context_.engine, view, name);
    if (!measure)
      throw query_error("measure '" + std::string(view) + "." + std::string(name) + "' not found");
    if (measure->shift) {
      out.append(quoted_identifier(
          dialect, column_alias(fact_view_.name + "." + measure->shift->measure) + "__prior"));
      return;
    }
    if (refers_to_measures(context_.engine, *measure)) {
      append_computed(*measure->expr, depth, out);
      return;
    }
    const std::string alias = column_alias(std::string(view) + "." + std::string(name));
    const auto is_base = [&](const OutputColumn& column) {
      return column.kind == ColumnKind::Measure && column.alias == alias;
    };
    if (std::none_of(base_columns_.begin(), base_columns_.end(), is_base))
      throw query_error("measure '" + std::string(view) + "." + std::string(name) +
                        "' is not part of the shift query's fact view '" + fact_view_.name +
                        "' and cannot be aligned");
    out.append(quoted_identifier(dialect, alias));
  }

  // The expression with each measure reference replaced by that measure's output expression in
  // parentheses; other references, and those nested too deep, are written back for the final
  // check to report.
  void append_computed(std::string_view expression, int depth, std::string& out) {
    std::size_t copied = 0;
    while (auto match = find_reference(expression, copied, match_dotted_reference)) {
      out.append(expression.substr(copied, match->begin - copied));
      copied = match->end;
      const MeasureRef reference{match->first, match->second};
      if (reference.first != "variables" && names_measure(context_.engine, reference) &&
          depth < kDeepestOutputExpression) {
        out.append("(");
        append(reference.first, reference.second, depth + 1, out);
        out.append(")");
      } else {
        out.append("{{").append(reference.first).append(".").append(reference.second).append("}}");
      }
    }
    out.append(expression.substr(copied));
  }

  GeneratorContext& context_;
  const View& fact_view_;
  const std::vector<OutputColumn>& base_columns_;
};

// The outer SELECT: the base's dimension and bucket columns, then each requested measure, with
// the request's ordering and paging.
std::string final_statement(GeneratorContext& context, const BoundRequest& request,
                            const View& fact_view, const std::vector<OutputColumn>& base_columns,
                            std::vector<OutputColumn>& columns) {
  const Dialect dialect = context.dialect;
  std::vector<std::string> items;
  for (const auto& column : base_columns) {
    if (column.kind == ColumnKind::Measure) continue;
    const std::string alias = quoted_identifier(dialect, column.alias);
    items.push_back(alias + " AS " + alias);
    columns.push_back(column);
  }
  OutputExpressions expressions(context, fact_view, base_columns);
  for (const auto& column : request.measures) {
    std::string alias = column_alias(column.output());
    items.push_back(expressions.of(column.member.view, column.member.name) + " AS " +
                    quoted_identifier(dialect, alias));
    columns.push_back({std::string(column.output()), std::move(alias), ColumnKind::Measure});
  }
  std::string sql = "SELECT\n  " + joined(items, ",\n  ") + "\nFROM __shift_aligned";
  std::vector<std::string> order;
  for (const auto& entry : request.request.order) {
    const auto matches = [&](const OutputColumn& column) {
      const std::string_view member = column.member;
      return member == entry.id ||
             (member.size() > entry.id.size() && member.substr(0, entry.id.size()) == entry.id &&
              member[entry.id.size()] == '.');
    };
    const auto found = std::find_if(columns.begin(), columns.end(), matches);
    if (found != columns.end())
      order.push_back(quoted_identifier(dialect, found->alias) + (entry.desc ? " DESC" : " ASC"));
  }
  if (!order.empty()) sql += "\nORDER BY\n  " + joined(order, ", ");
  if (request.request.limit) append_decimal(sql.append("\nLIMIT "), *request.request.limit);
  if (request.request.offset) append_decimal(sql.append("\nOFFSET "), *request.request.offset);
  return sql;
}

// What the statements are built from, each part checked in the order its messages are
// reported.
struct ShiftPlan {
  const View* fact_view = nullptr;
  ShiftTerms terms;
  const BoundColumn* time_column = nullptr;
  ShiftWindow window;
  std::optional<Cohort> cohort;
  std::vector<const Measure*> measures;  // the base measures
};

ShiftPlan plan_shift(GeneratorContext& context, const BoundRequest& request) {
  if (context.dialect == Dialect::Sqlite)
    throw query_error(
        "shift (comparison) measures are not supported on SQLite: it has no date_trunc or "
        "interval arithmetic for the required time bucketing");
  const std::vector<ShiftEntry> entries = collect_shift_entries(context.engine, request);
  const View& fact_view = *entries.front().view;
  ShiftTerms terms = agreed_terms(entries);
  const std::optional<CohortTerms> cohort_terms = agreed_cohort(entries);
  const BoundColumn& time_column = window_time_dimension(request);
  const TimeDimensionQuery& time_query = *time_column.time;
  ShiftWindow window = resolve_window(time_query);
  terms.bucket_granularity =
      time_query.granularity.value_or(std::string(unit_name(terms.interval.unit)));
  check_bucket(terms);
  widen_window(window, terms);
  std::optional<Cohort> cohort;
  if (cohort_terms)
    cohort = prepare_cohort(context, fact_view, *cohort_terms, window.extended_start,
                            window.extended_end);
  return {&fact_view,        std::move(terms),
          &time_column,      window,
          std::move(cohort), base_measures(context.engine, request, fact_view, entries)};
}

// __shift_base: the dimensions, the bucket and the base measures over the extended window, with
// the request's filters and segments and the cohort condition.
Projection base_statement(GeneratorContext& context, const BoundRequest& request,
                          const ShiftPlan& shift, const JoinPlan& plan, const EntityMap& entities) {
  const Dialect dialect = context.dialect;
  const View& fact_view = *shift.fact_view;
  const BoundColumn& time_column = *shift.time_column;
  const AliasMap& aliases = plan.aliases;
  Projection base;
  Statement& statement = base.statement;
  add_planned_joins(context, plan, statement);
  for (const auto& column : request.dimensions)
    add_dimension_item(context, column, aliases, entities, base);
  const std::string* time_alias = aliases.find(time_column.member.view);
  if (!time_alias)
    throw query_error("view '" + std::string(time_column.member.view) + "' not in query");
  const std::string time_sql = time_dimension_sql(context, time_column.member,
                                                  request.request.timezone, *time_alias, entities);
  const std::string& granularity = shift.terms.bucket_granularity;
  base.add(bucket_sql(dialect, granularity, time_sql),
           std::string(time_column.member.path) + "." + granularity, ColumnKind::TimeDimension);
  const std::string& fact_alias = alias_in_query(aliases, fact_view.name);
  for (const Measure* measure : shift.measures) {
    BoundSql expression;
    append_measure_sql(context, fact_alias, *measure, entities, expression.text);
    base.add(std::move(expression), fact_view.name + "." + measure->name, ColumnKind::Measure);
  }
  add_filter_conditions(context, request.filters, aliases, statement);
  add_segment_conditions(context, request.segments, aliases, entities, statement);
  statement.add_where(window_condition(dialect, time_sql, shift.window));
  if (shift.cohort)
    add_cohort_condition(context, *shift.cohort, fact_view, aliases, entities, statement);
  add_grouping(base, false);
  return base;
}

}  // namespace

CompileResult generate_shift(GeneratorContext& context, const BoundRequest& request) {
  const Engine& engine = context.engine;
  const Dialect dialect = context.dialect;
  const ShiftPlan shift = plan_shift(context, request);
  const View& fact_view = *shift.fact_view;
  const std::optional<Cohort>& cohort = shift.cohort;
  const std::vector<std::string> targets =
      join_targets(request, fact_view, cohort ? cohort_view(*cohort) : std::nullopt);
  const JoinPlan plan = plan_joins(engine, fact_view.name, targets, request.request.through,
                                   AliasMap(fact_view.name, fact_view.name));
  reject_multiplied_fact(plan, fact_view);
  const EntityMap entities = build_entity_map(engine, fact_view.name, targets);
  const Projection base = base_statement(context, request, shift, plan, entities);

  // Only the base statement binds values, and the text holds it once (the aligned statement
  // reads it by name, twice), so rendering it alone numbers or orders its placeholders right for
  // every dialect; the comparison's own layout is written around it.
  CompileResult result;
  RenderedSql rendered = render_statement(base.statement, dialect);
  std::string prefix;
  if (cohort && cohort->subquery)
    prefix = quoted_identifier(dialect, cohort->subquery_name) + " AS (\n" +
             indented(render_statement(*cohort->subquery, dialect).sql) + "\n),\n";
  const std::string aligned = aligned_statement(dialect, base.columns, shift.terms, shift.window);
  const std::string final_sql =
      final_statement(context, request, fact_view, base.columns, result.columns);
  result.sql = "WITH " + prefix + "__shift_base AS (\n" + indented(rendered.sql) +
               "\n),\n__shift_aligned AS (\n" + indented(aligned) + "\n)\n" + final_sql;
  result.params = std::move(rendered.params);
  return result;
}

}  // namespace orvane
