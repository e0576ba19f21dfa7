// The SQL of the builtin motifs: the templates of their intermediate and output columns, in
// which {{ measure }}, {{ time }}, {{ threshold }} and {{ window }} stand for parameter values
// and "s." names a column of the stage.
#pragma once

#include <vector>

#include "engine/dialect/dialect.h"
#include "schema/models/builtin_motifs.h"
#include "schema/models/motif.h"

namespace orvane {

// A motif's SQL: stages of intermediate columns, each stage reading the one before, then the
// output columns.
struct MotifExpansion {
  std::vector<std::vector<MotifOutputColumn>> stages;
  std::vector<MotifOutputColumn> outputs;
};

// Only anomaly (the standard deviation's name) and trend (whether regression exists) differ by
// dialect.
MotifExpansion builtin_sql(BuiltinExpansion expansion, Dialect dialect);

}  // namespace orvane
