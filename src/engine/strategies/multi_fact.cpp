#include "engine/strategies/multi_fact.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/decimal_text.h"
#include "common/failure.h"
#include "engine/binding/date_range.h"
#include "engine/binding/member_path.h"
#include "engine/clauses/filter_sql.h"
#include "engine/clauses/joins.h"
#include "engine/clauses/row_conditions.h"
#include "engine/member_sql/entity_map.h"
#include "engine/member_sql/measure_sql.h"
#include "engine/member_sql/render_template.h"
#include "engine/motifs/motif_statement.h"
#include "engine/planning/required_views.h"
#include "engine/statement/render.h"
#include "schema/syntax/template_scan.h"

namespace orvane {
namespace {

constexpr std::string_view kSpine = "__dim_spine";
constexpr std::string_view kSpineRows = "__spine_rows";
constexpr std::string_view kGrain = "__grain";

std::string subquery_name(std::string_view view) {
  return "__measures_" + std::string(view);
}

// table."column", for the tables the statement names itself, which are written bare
std::string column_of(Dialect dialect, std::string_view table, std::string_view column) {
  std::string out(table);
  out.append(".");
  append_quoted_identifier(out, dialect, column);
  return out;
}

// "table"."column"
BoundSql qualified(Dialect dialect, std::string_view table, std::string_view column) {
  BoundSql out;
  append_quoted_identifier(out.text, dialect, table);
  out.text.append(".");
  append_quoted_identifier(out.text, dialect, column);
  return out;
}

bool is_pass_through(const Measure& measure) {
  return (measure.type == MeasureType::Custom || measure.type == MeasureType::Number) &&
         measure.expr.has_value();
}

bool is_additive(MeasureType type) {
  return type == MeasureType::Count || type == MeasureType::Sum || type == MeasureType::Min ||
         type == MeasureType::Max;
}

// Repeated rows change count, sum, average, median and whatever a pass-through expression
// computes from them; min, max and distinct counts come out the same.
bool distorted_by_repeats(MeasureType type) {
  return type != MeasureType::Min && type != MeasureType::Max &&
         type != MeasureType::CountDistinct && type != MeasureType::CountDistinctApprox;
}

// A measure of one view named by a reference: views into the engine's layer.
struct MeasureName {
  std::string_view view;
  std::string_view name;
  const Measure* measure = nullptr;
};

// The measure a reference names: "{{ view.measure }}", or "{{ measure }}" of `own_view`. Null
// measure when it names none.
MeasureName referenced_measure(const Engine& engine, std::string_view own_view,
                               const ReferenceMatch& match, bool dotted) {
  MeasureName named{dotted ? match.first : own_view, dotted ? match.second : match.first};
  const View* view = engine.find_view(named.view);
  if (!view) return named;
  named.view = view->name;
  named.measure = find_measure(*view, named.name);
  return named;
}

// Each `{{ ... }}` reference of an expression, left to right, with whether it is dotted.
template <typename Visit>
void for_each_reference(std::string_view text, Visit visit) {
  std::size_t pos = 0;
  while ((pos = text.find("{{", pos)) != std::string_view::npos) {
    if (auto match = match_dotted_reference(text, pos)) {
      visit(*match, true);
      pos = match->end;
    } else if (auto bare = match_bare_reference(text, pos)) {
      visit(*bare, false);
      pos = bare->end;
    } else {
      pos += 2;
    }
  }
}

bool is_variables(const ReferenceMatch& match, bool dotted) {
  return dotted && match.first == "variables";
}

// A measure whose expression combines measures of several views: the leaf measures it is
// computed from, whether its references name anything besides measures, and their views.
struct Components {
  std::vector<MeasureName> leaves;
  std::set<std::string, std::less<>> views;
  bool other_content = false;
};

// Pass-through measures referenced are followed into their own references; one already being
// followed is taken as a leaf, so reference cycles end.
void collect_components(const Engine& engine, std::string_view view, const Measure& measure,
                        std::set<const Measure*>& following, Components& out) {
  following.insert(&measure);
  for_each_reference(*measure.expr, [&](const ReferenceMatch& match, bool dotted) {
    if (is_variables(match, dotted)) return;
    MeasureName named = referenced_measure(engine, view, match, dotted);
    if (!named.measure) {
      out.other_content = true;
      return;
    }
    if (is_pass_through(*named.measure) && !following.count(named.measure)) {
      collect_components(engine, named.view, *named.measure, following, out);
      return;
    }
    out.views.emplace(named.view);
    out.leaves.push_back(named);
  });
  following.erase(&measure);
}

std::string member_path(std::string_view view, std::string_view name) {
  std::string path;
  path.reserve(view.size() + 1 + name.size());
  return path.append(view).append(".").append(name);
}

// The expression with each measure reference replaced by the subquery column that holds it, in
// parentheses; followed pass-through measures are rewritten alike. Other references stay.
void append_rewritten(const Engine& engine, Dialect dialect, std::string_view view,
                      const Measure& measure, std::set<const Measure*>& following,
                      std::string& out) {
  following.insert(&measure);
  const std::string& text = *measure.expr;
  std::size_t copied = 0;
  for_each_reference(text, [&](const ReferenceMatch& match, bool dotted) {
    if (is_variables(match, dotted)) return;
    MeasureName named = referenced_measure(engine, view, match, dotted);
    if (!named.measure) return;
    out.append(text, copied, match.begin - copied).append("(");
    if (is_pass_through(*named.measure) && !following.count(named.measure))
      append_rewritten(engine, dialect, named.view, *named.measure, following, out);
    else
      out.append(column_of(dialect, subquery_name(named.view),
                           column_alias(member_path(named.view, named.name))));
    out.append(")");
    copied = match.end;
  });
  out.append(text, copied);
  following.erase(&measure);
}

std::string joined(const std::set<std::string, std::less<>>& names) {
  std::string out;
  for (const auto& name : names) out.append(out.empty() ? "" : ", ").append(name);
  return out;
}

// The measures each view's subquery computes and the outer expression of every measure the
// request selects or filters by.
class MeasureGroups {
 public:
  explicit MeasureGroups(GeneratorContext& context) : context_(context) {}

  // A measure combining measures of several views is computed in the outer query from its
  // components' columns; every other measure in its own view's subquery.
  void add(const BoundMember& member) {
    if (outer_.count(member.path)) return;
    const Measure& measure = *member.found.measure;
    if (is_pass_through(measure)) {
      Components components;
      std::set<const Measure*> following;
      collect_components(context_.engine, member.view, measure, following, components);
      components.views.emplace(member.view);
      if (components.views.size() >= 2) return add_cross_view(member, measure, components);
    }
    add_to_view(member.view, member.name, measure);
    outer_.emplace(std::string(member.path), column_of(context_.dialect, subquery_name(member.view),
                                                       column_alias(member.path)));
  }

  const std::map<std::string, std::vector<BoundColumn>, std::less<>>& groups() const {
    return groups_;
  }
  const MeasureOperands& outer() const { return outer_; }
  // Whether the measure is computed in the outer query from its components' columns.
  bool rebuilt(std::string_view path) const { return rebuilt_.count(path) != 0; }

 private:
  void add_cross_view(const BoundMember& member, const Measure& measure,
                      const Components& components) {
    if (components.other_content)
      throw query_error(
          "Measure '" + std::string(member.path) +
          "' combines named measures from multiple views (" + joined(components.views) +
          ") with additional cross-view content in the same expression — this cannot be safely "
          "isolated per view (each term would need its own join grain). Rewrite the expression "
          "so every cross-view reference is a plain {{view.measure}} reference to an existing "
          "measure.");
    for (const auto& leaf : components.leaves) add_to_view(leaf.view, leaf.name, *leaf.measure);
    std::string expression;
    std::set<const Measure*> following;
    append_rewritten(context_.engine, context_.dialect, member.view, measure, following,
                     expression);
    outer_.emplace(std::string(member.path), std::move(expression));
    rebuilt_.emplace(member.path);
  }

  void add_to_view(std::string_view view, std::string_view name, const Measure& measure) {
    std::vector<BoundColumn>& group = groups_[std::string(view)];
    std::string wanted = member_path(view, name);
    for (const auto& column : group)
      if (column.output() == wanted) return;
    const std::string& path = paths_.emplace_back(std::move(wanted));
    NamedMembers found;
    found.measure = &measure;
    const std::string_view stored = path;
    group.push_back({{stored, stored.substr(0, view.size()), stored.substr(view.size() + 1), found},
                     nullptr,
                     {}});
  }

  GeneratorContext& context_;
  std::map<std::string, std::vector<BoundColumn>, std::less<>> groups_;  // by view name
  MeasureOperands outer_;
  std::set<std::string, std::less<>> rebuilt_;
  std::deque<std::string> paths_;  // the paths the groups' members view; never relocated
};

void add_filter_measures(const BoundFilter& filter, MeasureGroups& groups) {
  if (filter.member && filter.names_measure && filter.member->found.measure)
    groups.add(*filter.member);
  for (const auto& child : filter.and_filters) add_filter_measures(child, groups);
  for (const auto& child : filter.or_filters) add_filter_measures(child, groups);
}

// Requested measures visited by view name, each view's in request order, then the measures
// filters compare.
MeasureGroups group_measures(GeneratorContext& context, const BoundRequest& request) {
  std::vector<const BoundColumn*> measures;
  for (const auto& column : request.measures) measures.push_back(&column);
  std::stable_sort(measures.begin(), measures.end(),
                   [](const auto* a, const auto* b) { return a->member.view < b->member.view; });
  MeasureGroups groups(context);
  for (const auto* column : measures) groups.add(column->member);
  for (const auto& filter : request.filters) add_filter_measures(filter, groups);
  return groups;
}

bool is_primary_entity(const View& view, std::string_view name) {
  return std::any_of(view.entities.begin(), view.entities.end(), [&](const Entity& entity) {
    return entity.type == EntityType::Primary && entity.name == name;
  });
}

// A measure whose expression or filters reach into other views depends on the joined row, so
// removing repeated rows of its own view would not make it right.
bool is_row_dependent(const View& view, const Measure& measure) {
  auto reaches_out = [&](std::string_view text) {
    for (const auto& [first, second] : dotted_references(text))
      if (first != "variables" && first != view.name && !is_primary_entity(view, first))
        return true;
    return false;
  };
  if (measure.expr && reaches_out(*measure.expr)) return true;
  if (measure.filters)
    for (const auto& filter : *measure.filters)
      if (reaches_out(filter.expr)) return true;
  return false;
}

std::vector<std::string> primary_key_columns(const View& view) {
  std::vector<std::string> keys;
  for (const auto& entity : view.entities)
    if (entity.type == EntityType::Primary)
      for (const auto& key : entity_keys(entity)) keys.push_back(key);
  return keys;
}

void collect_filter_views(const BoundFilter& filter, std::vector<std::string>& views) {
  if (filter.member) views.emplace_back(filter.member->view);
  for (const auto& child : filter.and_filters) collect_filter_views(child, views);
  for (const auto& child : filter.or_filters) collect_filter_views(child, views);
}

// What every view's subquery shares: the request's columns and row conditions.
struct SharedParts {
  const BoundRequest& request;
  std::vector<BoundColumn> time_dimensions;  // those that group or filter
  std::vector<BoundFilter> row_filters;      // the filters that are not on measures
};

// The views a view's subquery joins: those its columns and conditions name, directly or through
// member expressions, without the view itself, sorted by name.
std::vector<std::string> subquery_targets(const Engine& engine, const SharedParts& shared,
                                          std::string_view view,
                                          const std::vector<BoundColumn>& measures) {
  const BoundRequest& request = shared.request;
  std::vector<std::string> start{std::string(view)};
  for (const auto& column : request.dimensions) start.emplace_back(column.member.view);
  for (const auto& column : shared.time_dimensions) start.emplace_back(column.member.view);
  for (const auto& segment : request.segments) start.emplace_back(segment.view);
  for (const auto& filter : shared.row_filters) collect_filter_views(filter, start);
  std::sort(start.begin(), start.end());
  start.erase(std::unique(start.begin(), start.end()), start.end());
  const BoundRequest sub{request.request,
                         start,
                         measures,
                         request.dimensions,
                         shared.time_dimensions,
                         request.segments,
                         shared.row_filters};
  std::vector<std::string> targets = required_views(engine, sub, start);
  targets.erase(std::remove(targets.begin(), targets.end(), view), targets.end());
  std::sort(targets.begin(), targets.end());
  return targets;
}

// Additive and non-additive measures of a view whose own expressions reach the joined rows
// cannot share one subquery over repeated rows.
void check_row_dependent_mix(std::string_view view, const std::vector<BoundColumn>& measures) {
  bool additive = false, other = false;
  for (const auto& column : measures)
    (is_additive(column.member.found.measure->type) ? additive : other) = true;
  if (additive && other)
    throw query_error(
        "Cannot combine additive (sum/count/min/max) and non-additive "
        "(avg/count_distinct/median/number/custom/etc.) measures from view '" +
        std::string(view) +
        "' in one query when a requested dimension, filter, or segment requires a one-to-many "
        "join into that view — the additive measure(s) would be double-counted by the fan-out. "
        "Query them in separate requests.");
}

const Relationship* first_fan_out(const std::vector<Relationship>& path) {
  for (const auto& relationship : path)
    if (relationship.kind == RelationshipKind::OneToMany) return &relationship;
  return nullptr;
}

// The key columns that de-duplicate the view's rows, or the query error saying why there are
// none.
std::vector<std::string> grain_keys(const View& view, const Relationship& fan_out) {
  std::vector<std::string> keys = primary_key_columns(view);
  if (!keys.empty()) return keys;
  const std::string& name = view.name;
  throw query_error("Measures from view '" + name +
                    "' cannot be aggregated correctly in this query: reaching a requested "
                    "dimension, filter, segment or time bucket needs a one-to-many join into '" +
                    fan_out.to + "', which duplicates '" + name + "''s rows, and '" + name +
                    "' declares no primary entity to deduplicate them by. Declare a `type: "
                    "primary` entity on '" +
                    name +
                    "' whose key identifies one of its rows, or drop the member that forces that "
                    "join.");
}

// A measure of a subquery, which the outer query reads through a LEFT JOIN.
void add_joined_measure_item(GeneratorContext& context, const BoundColumn& column,
                             const AliasMap& aliases, const EntityMap& entities,
                             Projection& projection) {
  std::string sql;
  append_measure_sql(context, alias_in_query(aliases, column.member.view),
                     *column.member.found.measure, entities, sql);
  BoundSql expression;
  expression.text = nullable_for_outer_join(context.dialect, sql);
  projection.add(std::move(expression), column.output(), ColumnKind::Measure);
}

// The grouping columns of a subquery, its rows restricted by the request's conditions: the
// dimensions and time buckets of the request, each reachable from the view.
void add_grouping_columns(GeneratorContext& context, const SharedParts& shared,
                          std::string_view view, const AliasMap& scope, const EntityMap& entities,
                          Projection& rows) {
  const BoundRequest& request = shared.request;
  for (const auto& column : request.dimensions) {
    if (!scope.find(column.member.view))
      throw query_error("Dimension '" + std::string(column.member.path) +
                        "' is not reachable from source view '" + std::string(view) +
                        "' via the entity graph");
    add_dimension_item(context, column, scope, entities, rows);
  }
  std::vector<PreparedTimeDimension> time_dimensions;
  for (const auto& column : shared.time_dimensions) {
    if (!scope.find(column.member.view))
      throw query_error("Time dimension '" + std::string(column.member.path) +
                        "' is not reachable from view '" + std::string(view) +
                        "' via the entity graph");
    time_dimensions.push_back(
        add_time_dimension_item(context, column, request.request.timezone, scope, entities, rows));
  }
  Statement& statement = rows.statement;
  add_row_filter_conditions(context, shared.row_filters, scope, statement);
  std::vector<BoundMember> segments;
  for (const auto& segment : request.segments)
    if (scope.find(segment.view)) segments.push_back(segment);
  add_segment_conditions(context, segments, scope, entities, statement);
  add_date_range_conditions(time_dimensions, statement);
}

void group_by_positions(std::size_t count, Statement& statement) {
  for (std::size_t i = 1; i <= count; ++i) {
    BoundSql position;
    append_decimal(position.text, i);
    statement.add_group_by(std::move(position));
  }
}

// One view's measures at the request's grain. When the joins its columns need repeat the
// view's rows, and its measures are distorted by that, the view's rows are first reduced to
// their distinct (primary key, grouping columns) combinations (`__grain`), so each row counts
// once for every combination it reaches however often the joins repeat it.
SharedStatement view_subquery(GeneratorContext& context, const SharedParts& shared,
                              const std::string& view_name,
                              const std::vector<BoundColumn>& measures) {
  const Engine& engine = context.engine;
  const View* view = engine.find_view(view_name);
  if (!view) throw query_error("View '" + view_name + "' not found");
  std::vector<std::string> targets = subquery_targets(engine, shared, view_name, measures);
  std::vector<Relationship> path =
      targets.empty()
          ? std::vector<Relationship>{}
          : join_tree(engine.join_graph(), view_name, targets, shared.request.request.through);

  const Relationship* fan_out = first_fan_out(path);
  const bool row_dependent = std::any_of(measures.begin(), measures.end(), [&](const auto& c) {
    return is_row_dependent(*view, *c.member.found.measure);
  });
  if (fan_out && row_dependent) check_row_dependent_mix(view_name, measures);
  const bool deduplicate =
      fan_out && !row_dependent && std::any_of(measures.begin(), measures.end(), [](const auto& c) {
        return distorted_by_repeats(c.member.found.measure->type);
      });
  std::vector<std::string> keys;
  if (deduplicate) keys = grain_keys(*view, *fan_out);

  AliasMap scope(view_name, view_name);
  std::vector<std::string> joined;
  for (const auto& relationship : path) {
    scope.assign(relationship.to, relationship.to);
    joined.push_back(relationship.to);
  }
  const EntityMap entities = build_entity_map(engine, view_name, joined);

  // The rows: the view and its joins, restricted, with the grouping columns (after the grain
  // keys when de-duplicating).
  Projection rows;
  rows.statement.layout = StatementLayout::Indented;
  rows.statement.from = {view, view_name};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    BoundSql key;
    append_key_expression(context, view_name, keys[i], view_name, key.text);
    std::string grain = "__grain_k";
    append_decimal(grain, i);
    rows.statement.add_select(std::move(key), grain);
  }
  for (const auto& relationship : path) {
    const View* to = engine.find_view(relationship.to);
    if (!to) throw join_error("View '" + relationship.to + "' not found");
    rows.statement.add_join(
        "LEFT", {to, relationship.to},
        join_condition(context, relationship, *scope.find(relationship.from), relationship.to));
  }
  add_grouping_columns(context, shared, view_name, scope, entities, rows);
  const std::size_t grouping = rows.columns.size();

  if (!deduplicate) {
    for (const auto& column : measures)
      add_joined_measure_item(context, column, scope, entities, rows);
    group_by_positions(grouping, rows.statement);
    return std::make_shared<const Statement>(std::move(rows.statement));
  }

  rows.statement.distinct = true;
  Projection measured;
  Statement& statement = measured.statement;
  statement.layout = StatementLayout::Indented;
  statement.from = {view, view_name};
  BoundSql on;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i) on.text.append(" AND ");
    append_key_expression(context, view_name, keys[i], view_name, on.text);
    on.text.append(" = ");
    on.append(qualified(context.dialect, kGrain, rows.statement.select[i].alias));
  }
  for (const auto& column : rows.columns)
    measured.add(qualified(context.dialect, kGrain, column.alias), column.member, column.kind);
  const AliasMap own(view_name, view_name);
  const EntityMap own_entities = build_entity_map(engine, view_name, {});
  for (const auto& column : measures)
    add_joined_measure_item(context, column, own, own_entities, measured);
  statement.add_join(
      "INNER", {std::make_shared<const Statement>(std::move(rows.statement)), std::string(kGrain)},
      std::move(on));
  group_by_positions(grouping, statement);
  return std::make_shared<const Statement>(std::move(statement));
}

// The distinct combinations of grouping columns that any subquery holds: every dimension value
// that has a measure row, whichever view it comes from, so none is lost for want of a row in
// another view.
SharedStatement dimension_spine(Dialect dialect, const std::vector<std::string>& subqueries,
                                const std::vector<OutputColumn>& columns) {
  Statement rows;
  for (std::size_t i = 0; i < subqueries.size(); ++i) {
    Statement branch;
    branch.layout = StatementLayout::Indented;
    branch.from = {TableName{subqueries[i]}, subqueries[i]};
    for (const auto& column : columns) {
      BoundSql value;
      value.text = column_of(dialect, subqueries[i], column.alias);
      branch.add_select(std::move(value), column.alias);
    }
    if (i == 0)
      rows = std::move(branch);
    else
      rows.union_all.push_back(std::make_shared<const Statement>(std::move(branch)));
  }
  Statement spine;
  spine.layout = StatementLayout::Indented;
  spine.distinct = true;
  spine.from = {std::make_shared<const Statement>(std::move(rows)), std::string(kSpineRows)};
  for (const auto& column : columns)
    spine.add_select(qualified(dialect, kSpineRows, column.alias), column.alias);
  return std::make_shared<const Statement>(std::move(spine));
}

// Each grouping column of the spine equals the subquery's, NULL matching NULL.
BoundSql spine_condition(Dialect dialect, std::string_view subquery,
                         const std::vector<OutputColumn>& columns) {
  BoundSql on;
  for (const auto& column : columns) {
    if (!on.empty()) on.text.append(" AND ");
    on.text.append(null_safe_equals(dialect, column_of(dialect, kSpine, column.alias),
                                    column_of(dialect, subquery, column.alias)));
  }
  if (on.empty()) on.text = "TRUE";
  return on;
}

}  // namespace

bool needs_multi_fact(const BoundRequest& request, const JoinPlan& plan) {
  if (request.measures.empty()) return false;
  auto multiplied = [&](std::string_view view) {
    return plan.multiplied.find(std::string(view)) != plan.multiplied.end();
  };
  for (const auto& column : request.measures)
    if (multiplied(column.member.view)) return true;
  std::vector<std::string> filtered;
  for (const auto& filter : request.filters)
    if (filter.placement == FilterPlacement::Having) collect_filter_views(filter, filtered);
  return std::any_of(filtered.begin(), filtered.end(), multiplied);
}

Projection build_multi_fact(GeneratorContext& context, const BoundRequest& request) {
  const QueryRequest& query = request.request;
  const Dialect dialect = context.dialect;
  SharedParts shared{request, {}, {}};
  for (const auto& column : request.time_dimensions) {
    std::optional<std::vector<std::string>> range = resolve_date_range(*column.time);
    check_time_dimension(*column.time, range);
    shared.time_dimensions.push_back(column);
  }
  for (const auto& filter : request.filters)
    if (filter.placement == FilterPlacement::Where) shared.row_filters.push_back(filter);
  const MeasureGroups groups = group_measures(context, request);

  Projection projection;
  Statement& outer = projection.statement;
  outer.layout = StatementLayout::Indented;
  std::vector<std::string> subqueries;
  std::vector<OutputColumn> grouping;
  for (const auto& [view, measures] : groups.groups()) {
    subqueries.push_back(subquery_name(view));
    outer.with.push_back({subqueries.back(), view_subquery(context, shared, view, measures)});
  }
  // The grouping columns every subquery selects first: the dimensions, then the time buckets.
  for (const auto& column : request.dimensions)
    grouping.push_back(
        {std::string(column.output()), column_alias(column.output()), ColumnKind::Dimension});
  for (const auto& column : request.time_dimensions)
    if (column.time->granularity)
      grouping.push_back(
          {std::string(column.output()), column_alias(column.output()), ColumnKind::TimeDimension});

  if (!grouping.empty()) {
    outer.with.push_back({std::string(kSpine), dimension_spine(dialect, subqueries, grouping)});
    outer.from = {TableName{std::string(kSpine)}, std::string(kSpine)};
    for (const auto& column : grouping) {
      BoundSql value;
      value.text = column_of(dialect, kSpine, column.alias);
      // Named, though the column keeps its name: every subquery holds a column of that name,
      // so ordering by it would be ambiguous on engines that look past the select list.
      projection.add(std::move(value), column.member, column.kind);
    }
    for (const auto& name : subqueries)
      outer.add_join("LEFT", {TableName{name}, name}, spine_condition(dialect, name, grouping));
  } else {
    outer.from = {TableName{subqueries.front()}, subqueries.front()};
    for (std::size_t i = 1; i < subqueries.size(); ++i)
      outer.add_join("LEFT", {TableName{subqueries[i]}, subqueries[i]},
                     spine_condition(dialect, subqueries[i], grouping));
  }
  for (const auto& column : request.measures) {
    BoundSql expression;
    expression.text = groups.outer().at(std::string(column.member.path));
    projection.add(std::move(expression), column.output(), ColumnKind::Measure);
    // A subquery's column keeps its name; only an expression rebuilt here is named.
    if (!groups.rebuilt(column.member.path)) outer.select.back().alias.clear();
  }
  add_measure_filter_conditions(context, request.filters, groups.outer(), outer);
  add_order_items(query.order, projection);
  // As over a single fact, the motif's windows see every row and the motif pages its result:
  // paging the base too would apply the offset twice.
  if (query.motif)
    return wrap_in_motif(context.engine.layer, dialect, query, std::move(projection));
  outer.limit = query.limit;
  outer.offset = query.offset;
  return projection;
}

CompileResult generate_multi_fact(GeneratorContext& context, const BoundRequest& request) {
  Projection projection = build_multi_fact(context, request);
  RenderedSql rendered = render_statement(projection.statement, context.dialect);
  return {std::move(rendered.sql), std::move(rendered.params), std::move(projection.columns)};
}

}  // namespace orvane
