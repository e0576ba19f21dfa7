/*
 * Builds a statement's FROM and LEFT JOIN clauses from a join plan, with join_condition turning a
 * relationship's key pairs into an equality conjunction.
 */
#include "engine/clauses/joins.h"

#include "common/failure.h"
#include "engine/member_sql/render_template.h"

namespace orvane {
namespace {

const View* base_view(const Engine& engine, const std::string& name) {
  const View* view = engine.find_view(name);
  if (!view) throw sql_generation_error("Base view '" + name + "' not found");
  return view;
}

}  // namespace

BoundSql join_condition(GeneratorContext& context, const Relationship& relationship,
                        std::string_view from_alias, std::string_view to_alias) {
  BoundSql condition;
  for (const auto& [from_key, to_key] : relationship.key_pairs) {
    // " AND " goes only between pairs, so two pairs give "a = b AND c = d"; a relationship without
    // pairs yields an empty condition.
    if (!condition.empty()) condition.text.append(" AND ");
    append_key_expression(context, relationship.from, from_key, from_alias, condition.text);
    condition.text.append(" = ");
    append_key_expression(context, relationship.to, to_key, to_alias, condition.text);
  }
  return condition;
}

void add_planned_joins(GeneratorContext& context, const JoinPlan& plan, Statement& statement) {
  statement.from = {base_view(context.engine, plan.base_view), plan.base_view};
  for (const auto& join : plan.joins) {
    const Relationship& relationship = join.relationship;
    // The joined view is aliased by the relationship's target name, and that same name is the
    // condition's to-side alias, so the ON clause refers to the new join.
    statement.add_join("LEFT", {join.view, relationship.to},
                       join_condition(context, relationship, join.from_alias, relationship.to));
  }
}

}  // namespace orvane
