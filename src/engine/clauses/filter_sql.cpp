#include "engine/clauses/filter_sql.h"

#include "common/ascii.h"
#include "common/caller_text.h"
#include "common/failure.h"
#include "common/unicode.h"
#include "engine/binding/member_path.h"
#include "engine/clauses/operator_condition.h"
#include "engine/member_sql/column_qualifier.h"
#include "engine/member_sql/measure_sql.h"
#include "engine/member_sql/render_template.h"
#include "engine/member_sql/subquery_dimension.h"

namespace orvane {
namespace {

// "true"/"1" and "false"/"0" (trimmed, ASCII case ignored) become SQL literals.
std::optional<std::string_view> boolean_literal(std::string_view value) {
  std::string_view trimmed = trim_unicode_whitespace(value);
  if (trimmed.size() > 5) return std::nullopt;
  std::string lowered(trimmed);
  for (char& c : lowered) c = to_ascii_lower(c);
  if (lowered == "true" || lowered == "1") return "true";
  if (lowered == "false" || lowered == "0") return "false";
  return std::nullopt;
}

// Which kinds of member the leaves of a condition named.
struct FilterLeaves {
  bool measure = false;
  bool dimension = false;
};

// Appends the literal comparison and returns true when the shortcut applies.
bool append_boolean_shortcut(const Dimension& dimension, const QueryFilter& filter,
                             std::string_view member_sql, std::string& out) {
  if (dimension.type != DimensionType::Boolean || filter.values.size() != 1) return false;
  if (*filter.op != FilterOperator::Equals && *filter.op != FilterOperator::NotEquals) return false;
  auto literal = boolean_literal(filter.values.front());
  if (!literal) return false;
  out.append(member_sql)
      .append(*filter.op == FilterOperator::Equals ? " = " : " <> ")
      .append(*literal);
  return true;
}

// The SQL a dimension is compared by: parenthesised unless it is a bare column name. A subquery
// dimension filters by its correlated subquery, as it is selected; its expression alone would put
// another view's aggregate into WHERE.
std::string dimension_operand(GeneratorContext& context, const Dimension& dimension,
                              std::string_view view, std::string_view alias) {
  if (dimension.sub_query.value_or(false))
    return subquery_dimension_sql(context, dimension, view, alias);
  const bool parenthesised = !is_bare_identifier(dimension.expr);
  std::string out;
  if (parenthesised) out.append("(");
  append_rendered(context, alias, dimension.expr, no_entities(), out);
  if (parenthesised) out.append(")");
  return out;
}

// Where a filter's members are addressed: views by their aliases, and measures either
// aggregated over those views or, when `measures` is set, by the column that already holds them.
struct FilterScope {
  const AliasMap& views;
  const MeasureOperands* measures = nullptr;
};

std::string measure_operand(GeneratorContext& context, const FilterScope& scope,
                            const BoundMember& member, const Measure& measure) {
  if (scope.measures) {
    auto found = scope.measures->find(member.path);
    if (found != scope.measures->end()) return found->second;
  }
  std::string operand;
  append_measure_sql(context, alias_in_query(scope.views, member.view), measure, no_entities(),
                     operand);
  return operand;
}

// The condition of a filter without groups; never empty.
void append_leaf(GeneratorContext& context, const BoundFilter& bound, const FilterScope& scope,
                 FilterLeaves& leaves, BoundSql& out) {
  const QueryFilter& filter = *bound.filter;
  if (!filter.member) throw query_error("Filter must have a member");
  if (!filter.op) throw query_error("Filter must have an operator");
  const std::string& path = *filter.member;
  if (!bound.well_formed) reject_member_path(path);
  const BoundMember& member = *bound.member;

  std::string operand;
  if (bound.names_measure) {
    const Measure* measure = member.found.measure;
    if (!measure) throw query_error("Measure '" + caller_text(path) + "' not found");
    leaves.measure = true;
    operand = measure_operand(context, scope, member, *measure);
    return append_operator_condition(out, context.dialect, operand, true, *filter.op, filter.values,
                                     path);
  }
  const std::string& alias = alias_in_query(scope.views, member.view);
  const Dimension* dimension = member.found.dimension;
  if (!dimension) throw query_error("Filter member '" + caller_text(path) + "' not found");
  leaves.dimension = true;
  operand = dimension_operand(context, *dimension, member.view, alias);
  if (append_boolean_shortcut(*dimension, filter, operand, out.text)) return;
  const bool numeric = dimension->type == DimensionType::Number;
  append_operator_condition(out, context.dialect, operand, numeric, *filter.op, filter.values,
                            path);
}

BoundSql filter_condition(GeneratorContext& context, const BoundFilter& filter,
                          const FilterScope& scope, FilterLeaves& leaves);

// The children's conditions that say something, joined by `separator`; parenthesised when there
// are several.
BoundSql group_condition(GeneratorContext& context, const std::vector<BoundFilter>& children,
                         std::string_view separator, const FilterScope& scope,
                         FilterLeaves& leaves) {
  std::vector<BoundSql> parts;
  parts.reserve(children.size());
  for (const auto& child : children) {
    BoundSql part = filter_condition(context, child, scope, leaves);
    if (!part.empty()) parts.push_back(std::move(part));
  }
  if (parts.size() <= 1) return parts.empty() ? BoundSql{} : std::move(parts.front());
  BoundSql out;
  out.text.append("(");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.text.append(separator);
    out.append(std::move(parts[i]));
  }
  out.text.append(")");
  return out;
}

// The condition of a leaf or group; empty when a group has nothing to say. An `and` list wins
// over an `or` list, and either over the filter's own member.
BoundSql filter_condition(GeneratorContext& context, const BoundFilter& filter,
                          const FilterScope& scope, FilterLeaves& leaves) {
  if (filter.filter->and_filters)
    return group_condition(context, filter.and_filters, " AND ", scope, leaves);
  if (filter.filter->or_filters)
    return group_condition(context, filter.or_filters, " OR ", scope, leaves);
  BoundSql out;
  append_leaf(context, filter, scope, leaves, out);
  return out;
}

// A condition placed in WHERE must not aggregate, and one group cannot be both.
void check_filter_placement(const QueryFilter& filter, const FilterLeaves& leaves, bool in_having) {
  if (leaves.measure && (leaves.dimension || !in_having)) {
    std::string named = filter.member ? " on '" + caller_text(*filter.member) + "'" : std::string();
    throw query_error("Filter group" + named +
                      " mixes measures and dimensions: a measure condition belongs in HAVING and "
                      "a dimension condition in WHERE, so they cannot share one group. Split it "
                      "into separate filters.");
  }
}

// The condition of a filter, checked for its placement; empty when it has nothing to say.
BoundSql placed_condition(GeneratorContext& context, const BoundFilter& filter,
                          const FilterScope& scope) {
  FilterLeaves leaves;
  BoundSql condition = filter_condition(context, filter, scope, leaves);
  check_filter_placement(*filter.filter, leaves, filter.placement == FilterPlacement::Having);
  return condition;
}

}  // namespace

void add_filter_conditions(GeneratorContext& context, const std::vector<BoundFilter>& filters,
                           const AliasMap& views, Statement& statement) {
  for (const auto& filter : filters) {
    BoundSql condition = placed_condition(context, filter, {views});
    if (condition.empty()) continue;
    if (filter.placement == FilterPlacement::Having)
      statement.add_having(std::move(condition));
    else
      statement.add_where(std::move(condition));
  }
}

void add_row_filter_conditions(GeneratorContext& context, const std::vector<BoundFilter>& filters,
                               const AliasMap& views, Statement& statement) {
  for (const auto& filter : filters) {
    if (filter.placement != FilterPlacement::Where) continue;
    BoundSql condition = placed_condition(context, filter, {views});
    if (!condition.empty()) statement.add_where(std::move(condition));
  }
}

void add_measure_filter_conditions(GeneratorContext& context,
                                   const std::vector<BoundFilter>& filters,
                                   const MeasureOperands& measures, Statement& statement) {
  const AliasMap no_views;
  for (const auto& filter : filters) {
    if (filter.placement != FilterPlacement::Having) continue;
    BoundSql condition = placed_condition(context, filter, {no_views, &measures});
    if (!condition.empty()) statement.add_where(std::move(condition));
  }
}

}  // namespace orvane
