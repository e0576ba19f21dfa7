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

// The condition of a filter without groups; never empty.
void append_leaf(GeneratorContext& context, const BoundFilter& bound, const AliasMap& views,
                 FilterLeaves& leaves, BoundSql& out) {
  const QueryFilter& filter = *bound.filter;
  if (!filter.member) throw query_error("Filter must have a member");
  if (!filter.op) throw query_error("Filter must have an operator");
  const std::string& path = *filter.member;
  if (!bound.well_formed) reject_member_path(path);
  const BoundMember& member = *bound.member;
  const std::string& alias = alias_in_query(views, member.view);

  std::string operand;
  if (bound.names_measure) {
    const Measure* measure = member.found.measure;
    if (!measure) throw query_error("Measure '" + caller_text(path) + "' not found");
    leaves.measure = true;
    append_measure_sql(context, alias, *measure, no_entities(), operand);
    return append_operator_condition(out, context.dialect, operand, true, *filter.op, filter.values,
                                     path);
  }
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
                          const AliasMap& views, FilterLeaves& leaves);

// The children's conditions that say something, joined by `separator`; parenthesised when there
// are several.
BoundSql group_condition(GeneratorContext& context, const std::vector<BoundFilter>& children,
                         std::string_view separator, const AliasMap& views, FilterLeaves& leaves) {
  std::vector<BoundSql> parts;
  parts.reserve(children.size());
  for (const auto& child : children) {
    BoundSql part = filter_condition(context, child, views, leaves);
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
                          const AliasMap& views, FilterLeaves& leaves) {
  if (filter.filter->and_filters)
    return group_condition(context, filter.and_filters, " AND ", views, leaves);
  if (filter.filter->or_filters)
    return group_condition(context, filter.or_filters, " OR ", views, leaves);
  BoundSql out;
  append_leaf(context, filter, views, leaves, out);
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

}  // namespace

void add_filter_conditions(GeneratorContext& context, const std::vector<BoundFilter>& filters,
                           const AliasMap& views, Statement& statement) {
  for (const auto& filter : filters) {
    const bool in_having = filter.placement == FilterPlacement::Having;
    FilterLeaves leaves;
    BoundSql condition = filter_condition(context, filter, views, leaves);
    check_filter_placement(*filter.filter, leaves, in_having);
    if (condition.empty()) continue;
    if (in_having)
      statement.add_having(std::move(condition));
    else
      statement.add_where(std::move(condition));
  }
}

}  // namespace orvane
