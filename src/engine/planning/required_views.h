// Which views a statement for a request must join, and what the request names on each.
#pragma once

#include <string>
#include <vector>

#include "engine/binding/bound_request.h"
#include "engine/join_graph/join_graph.h"
#include "engine/model/engine.h"

namespace orvane {

// `start` extended, in order of discovery, by the views that the expressions of the request's
// members refer to, directly or through other members (`{{ view.member }}`, and `{{ member }}`
// of the same view); `{{ entity.field }}` brings in the first view (by name) owning the entity
// unless one owner is already required.
std::vector<std::string> required_views(const Engine& engine, const BoundRequest& request,
                                        std::vector<std::string> start);

// The weight of each of the request's views, in the order of `request.views`.
std::vector<ViewWeight> view_weights(const BoundRequest& request);

}  // namespace orvane
