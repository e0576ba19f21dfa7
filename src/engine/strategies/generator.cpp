#include "engine/strategies/generator.h"

#include <algorithm>

#include "engine/binding/bound_request.h"
#include "engine/member_sql/entity_map.h"
#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/planning/required_views.h"
#include "engine/strategies/multi_fact.h"
#include "engine/strategies/shift.h"
#include "engine/strategies/shift_detection.h"
#include "engine/strategies/single_fact.h"

namespace orvane {
namespace {

std::vector<std::string> without(std::vector<std::string> views, std::string_view name) {
  views.erase(std::remove(views.begin(), views.end(), name), views.end());
  return views;
}

}  // namespace

CompileResult generate_sql(const Engine& engine, Dialect dialect, const QueryRequest& request) {
  GeneratorContext context(engine, dialect);
  const BoundRequest bound = bind_request(engine, request);
  if (first_shift_measure(engine, bound)) return generate_shift(context, bound);

  // A single view is its own base; only a choice among several needs the join graph.
  const std::vector<std::string>& views = bound.views;
  std::string base = views.size() == 1
                         ? views.front()
                         : choose_base_view(engine.join_graph(), views, view_weights(bound));
  std::vector<std::string> targets = without(required_views(engine, bound, views), base);
  JoinPlan plan = plan_joins(engine, base, targets, request.through, AliasMap(base, base));
  // Measures of views the joins repeat are aggregated per view before they meet.
  if (needs_multi_fact(bound, plan)) return generate_multi_fact(context, bound);

  EntityMap entities = build_entity_map(engine, base, targets);
  return generate_single_fact(context, bound, plan, entities);
}

}  // namespace orvane
