/*
 * Chooses the view a statement starts from by trying every requested view as the base and counting
 * the joins needed to reach all the others. A trial whose join search throws an EngineError is
 * dropped, and the rest are ranked by better. Weights are read by the same index as the sorted
 * views, so the two must line up.
 */
#include <optional>

#include "common/failure.h"
#include "engine/join_graph/join_graph.h"
#include "engine/join_graph/join_search.h"

namespace orvane {
namespace {

struct Candidate {
  std::size_t index;  // position in the sorted views
  // The number of distinct view-pair relationships the join search returned from this view.
  std::size_t joins;
  ViewWeight weight;
};

// Fewer joins first, then more requested measures, then more requested members; earlier
// candidates win remaining ties because they are tried first.
bool better(const Candidate& challenger, const Candidate& holder) {
  // Two joins beat three whatever the weights; at two joins each, three measures beat one.
  if (challenger.joins != holder.joins) return challenger.joins < holder.joins;
  if (challenger.weight.measures != holder.weight.measures)
    return challenger.weight.measures > holder.weight.measures;
  return challenger.weight.members > holder.weight.members;
}

std::vector<std::string> all_but(const std::vector<std::string>& views, std::size_t skipped) {
  std::vector<std::string> others;
  others.reserve(views.size());
  for (std::size_t i = 0; i < views.size(); ++i)
    if (i != skipped) others.push_back(views[i]);
  return others;
}

// The view named in the failure: the most requested one, else the first.
const std::string& most_requested(const std::vector<std::string>& sorted_views,
                                  const std::vector<ViewWeight>& weights) {
  std::size_t chosen = 0;
  std::size_t most = 0;
  for (std::size_t i = 0; i < sorted_views.size(); ++i) {
    // The comparison is strict, so the earliest of equally weighted views is kept; when every view
    // has zero members, the first one is named.
    std::size_t members = weights[i].members;
    if (members > most) {
      most = members;
      chosen = i;
    }
  }
  return sorted_views[chosen];
}

}  // namespace

std::string choose_base_view(const JoinGraph& graph, const std::vector<std::string>& sorted_views,
                             const std::vector<ViewWeight>& weights) {
  if (sorted_views.empty()) throw query_error("Query must reference at least one view");
  // A single view needs no joins, so it is returned without consulting the graph.
  if (sorted_views.size() == 1) return sorted_views.front();
  std::optional<Candidate> winner;
  for (std::size_t i = 0; i < sorted_views.size(); ++i) {
    std::size_t joins = 0;
    // No hints are passed, so the search takes its breadth-first path and counts plain join steps.
    try {
      joins = join_tree_relationships(graph, sorted_views[i], all_but(sorted_views, i), {}).size();
    } catch (const EngineError&) {
      continue;
    }
    Candidate candidate{i, joins, weights[i]};
    if (!winner || better(candidate, *winner)) winner = candidate;
  }
  if (!winner)
    throw query_error("No valid join tree found; using '" + most_requested(sorted_views, weights) +
                      "' as base view");
  return sorted_views[winner->index];
}

}  // namespace orvane
