#include "engine/strategies/generator.h"

#include <algorithm>

#include "common/failure.h"
#include "engine/binding/bound_request.h"
#include "engine/member_sql/entity_map.h"
#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/planning/required_views.h"
#include "engine/strategies/shift.h"
#include "engine/strategies/shift_detection.h"
#include "engine/strategies/single_fact.h"

namespace orvane {
namespace {

// A measure over rows that the joins repeat would be counted several times over; those requests
// need per-view pre-aggregation, which is not built yet.
void reject_multiplied_measures(const BoundRequest& request, const JoinPlan& plan) {
  for (const auto& column : request.measures) {
    const std::string_view view = column.member.view;
    if (plan.multiplied.find(std::string(view)) != plan.multiplied.end())
      throw sql_generation_error("measure '" + std::string(column.output()) + "' is on view '" +
                                 std::string(view) +
                                 "', whose rows the joins of this query repeat; queries over "
                                 "several fact views are not supported yet");
  }
}

std::vector<std::string> without(std::vector<std::string> views, std::string_view name) {
  views.erase(std::remove(views.begin(), views.end(), name), views.end());
  return views;
}

}  // namespace

CompileResult generate_sql(const Engine& engine, const QueryRequest& request) {
  GeneratorContext context(engine);
  const BoundRequest bound = bind_request(engine, request);
  if (first_shift_measure(engine, bound)) return generate_shift(context, bound);

  // A single view is its own base; only a choice among several needs the join graph.
  const std::vector<std::string>& views = bound.views;
  std::string base = views.size() == 1
                         ? views.front()
                         : choose_base_view(engine.join_graph(), views, view_weights(bound));
  std::vector<std::string> targets = without(required_views(engine, bound, views), base);
  JoinPlan plan = plan_joins(engine, base, targets, request.through, AliasMap(base, base));
  reject_multiplied_measures(bound, plan);

  EntityMap entities = build_entity_map(engine, base, targets);
  return generate_single_fact(context, bound, plan, entities);
}

}  // namespace orvane
