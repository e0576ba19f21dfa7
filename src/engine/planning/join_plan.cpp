/*
 * Keeps the view-to-alias map of one statement and plans its joins. plan_joins takes the join tree
 * from the base view to the target views, records each joined view under its own name as alias,
 * and resolves each relationship's `from` alias from the views recorded so far. alias_in_query
 * turns a missing alias into a query error that names the view.
 */
#include "engine/planning/join_plan.h"

#include "common/caller_text.h"
#include "common/failure.h"

namespace orvane {

// Linear search; replacing an alias keeps the entry at its original position.
void AliasMap::assign(std::string_view view, std::string_view alias) {
  for (auto& entry : entries_)
    if (entry.first == view) {
      entry.second = alias;
      return;
    }
  entries_.emplace_back(view, alias);
}

const std::string* AliasMap::find(std::string_view view) const {
  for (const auto& entry : entries_)
    if (entry.first == view) return &entry.second;
  return nullptr;
}

const std::string& alias_in_query(const AliasMap& aliases, std::string_view view) {
  const std::string* alias = aliases.find(view);
  if (!alias) throw query_error("View '" + caller_text(view) + "' not in query");
  return *alias;
}

JoinPlan plan_joins(const Engine& engine, const std::string& base_view,
                    const std::vector<std::string>& targets, const std::vector<std::string>& hints,
                    AliasMap aliases) {
  JoinPlan plan;
  plan.base_view = base_view;
  // Without targets there is nothing to join, and the join graph need not be built.
  std::vector<Relationship> tree = targets.empty()
                                       ? std::vector<Relationship>{}
                                       : join_tree(engine.join_graph(), base_view, targets, hints);
  plan.multiplied = multiplied_views(tree);
  plan.joins.reserve(tree.size());
  // Each joined view gets its alias before the next relationship looks up its `from` side, so a
  // join from a view joined earlier in the tree finds that alias.
  for (auto& relationship : tree) {
    const View* joined = engine.find_view(relationship.to);
    // A tree edge leading to a view the engine does not know fails as a join error.
    if (!joined) throw join_error("View '" + relationship.to + "' not found in join graph");
    aliases.assign(relationship.to, relationship.to);
    const std::string* from_alias = aliases.find(relationship.from);
    // A `from` view without an alias falls back to its own name.
    std::string from_name = from_alias ? *from_alias : relationship.from;
    plan.joins.push_back({std::move(relationship), joined, std::move(from_name)});
  }
  plan.aliases = std::move(aliases);
  return plan;
}

}  // namespace orvane
