// A motif's parameters resolved to SQL texts: from the request's motif_params, from the
// parameters' defaults, or from the only base column that fits.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/value.h"
#include "engine/statement/compile_result.h"
#include "schema/models/motif.h"

namespace orvane {

// Parameter name -> SQL text. A base column is "b." and its alias.
using MotifParams = std::map<std::string, std::string, std::less<>>;

// The implicit `dimensions` (every dimension column of the base), then each declared parameter,
// then every other entry of `given` through the value rule. Throws a query error.
MotifParams resolve_motif_params(const Motif& motif, const std::map<std::string, Value>& given,
                                 const std::vector<OutputColumn>& base);

}  // namespace orvane
