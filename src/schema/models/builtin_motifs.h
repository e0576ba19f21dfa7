// The twelve motifs every query can use without a motif document: their names, descriptions,
// parameters and the shape of their SQL. The SQL itself, which differs by dialect, lives with the
// motif expansions of the engine.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "schema/models/motif.h"

namespace orvane {

// The SQL a builtin motif adds. The five period comparisons share one.
enum class BuiltinExpansion {
  PeriodComparison,
  Anomaly,
  Contribution,
  Trend,
  MovingAverage,
  Rank,
  PercentOfTotal,
  Cumulative
};

// The builtin motifs in their fixed listing order, yoy first and cumulative last.
const std::vector<Motif>& builtin_motifs();

// True for exactly the twelve builtin names (exact, case-sensitive).
bool is_builtin_motif_name(std::string_view name);

// The expansion of the builtin of that exact name; nothing for any other name.
std::optional<BuiltinExpansion> builtin_expansion(std::string_view name);

// Whether the builtin's windows run in time order, so a query needs a time dimension for it.
bool is_time_based(BuiltinExpansion expansion);

}  // namespace orvane
