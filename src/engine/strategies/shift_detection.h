// Whether a request compares periods, which a statement of its own must compute.
#pragma once

#include <optional>
#include <string>

#include "engine/binding/bound_request.h"
#include "engine/model/engine.h"

namespace orvane {

// The first requested measure that has a `shift`, or whose expression refers (through
// `{{ view.measure }}` references, at any depth) to a measure that has one.
std::optional<std::string> first_shift_measure(const Engine& engine, const BoundRequest& request);

}  // namespace orvane
