// The joins of one statement: which views come in, in which order, along which relationships.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/join_graph/join_graph.h"
#include "engine/model/engine.h"

namespace orvane {

// View name -> the alias its columns are addressed by in the statement. A statement joins few
// views, so the entries are kept in a plain list, in the order they were added.
class AliasMap {
 public:
  AliasMap() = default;
  AliasMap(std::string_view view, std::string_view alias) { assign(view, alias); }

  // Sets the alias of `view`, replacing an earlier one.
  void assign(std::string_view view, std::string_view alias);
  // The alias of `view`, or null.
  const std::string* find(std::string_view view) const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The alias of a view the statement joins, or a query error naming the view.
const std::string& alias_in_query(const AliasMap& aliases, std::string_view view);

// One view the statement joins, along a relationship from a view joined before it.
struct PlannedJoin {
  Relationship relationship;   // `to` names the joined view, also its alias
  const View* view = nullptr;  // the joined view, in the engine's layer
  std::string from_alias;      // the alias of the relationship's `from` view
};

struct JoinPlan {
  std::string base_view;
  std::vector<PlannedJoin> joins;
  AliasMap aliases;                  // the base view and every joined view
  std::set<std::string> multiplied;  // views whose rows the joins repeat
};

// Plans the joins from `base_view` to `targets` along the join tree, steered by `hints`.
// `aliases` must hold the base view; joined views are added under their own names. Throws the
// join tree's errors.
JoinPlan plan_joins(const Engine& engine, const std::string& base_view,
                    const std::vector<std::string>& targets, const std::vector<std::string>& hints,
                    AliasMap aliases);

}  // namespace orvane
