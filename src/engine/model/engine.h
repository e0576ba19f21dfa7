// The engine: everything generation reads about a schema, whatever the dialect. Read-only once
// built, so that calls on many threads may share one.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/join_graph/join_graph.h"
#include "engine/model/member_index.h"
#include "schema/models/semantic_layer.h"
#include "schema/promotions/promotions.h"
#include "schema/validation/warnings.h"

namespace orvane {

// Validates the schema, which leaves the promotion index, then builds the member index.
// Validation's warnings are appended to `warnings`; its failure is thrown as validation raised it
// (a Failure without a prefix, or an EngineError). Neither copied nor moved: views_by_name and
// the indexes point into the layer.
struct Engine {
  Engine(SemanticLayer schema, Warnings& warnings);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  SemanticLayer layer;
  // First view of each name, for constant-time look-ups.
  ViewsByName views_by_name;
  MemberIndex member_index;
  InducedMeasureIndex induced_measures;

  const View* find_view(std::string_view name) const;
  // The join graph, built on first use: a query over one view never needs it, and building it
  // costs a few allocations for every entity of every view. The first caller builds it while
  // any other waits, so a shared engine stays safe to read.
  const JoinGraph& join_graph() const;

 private:
  mutable std::once_flag join_graph_built_;
  mutable std::optional<JoinGraph> join_graph_;
};

}  // namespace orvane
