#include "engine/model/engine.h"

#include <utility>

#include "schema/validation/validation.h"

namespace orvane {

const View* Engine::find_view(std::string_view name) const {
  auto it = views_by_name.find(name);
  return it == views_by_name.end() ? nullptr : it->second;
}

const JoinGraph& Engine::join_graph() const {
  std::call_once(join_graph_built_, [this] { join_graph_ = JoinGraph::build(layer); });
  return *join_graph_;
}

// The layer moves in first: the promotion index and the view names validation leaves hold
// views into it.
Engine::Engine(SemanticLayer schema, Warnings& warnings) : layer(std::move(schema)) {
  validate_schema(layer, warnings, &induced_measures, &views_by_name);
  member_index = MemberIndex::build(layer, views_by_name);
}

}  // namespace orvane
