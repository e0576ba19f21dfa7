// What every generation step of one compile call reads: the engine, the dialect, and the
// template nesting depth.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dialect/dialect.h"
#include "engine/model/engine.h"

namespace orvane {

// The grouped rows a rolling measure's window runs over: ordered by the statement's time bucket
// (its first time dimension with a granularity) and partitioned by its other grouping columns,
// each written as the statement selects it.
struct RollingWindowOrder {
  std::string bucket;
  std::vector<std::string> partition;
};

struct GeneratorContext {
  const Engine& engine;
  Dialect dialect;
  // Nesting depth of template rendering; only the renderer changes it, and restores it.
  std::uint32_t depth = 0;
  // Template renderings done so far in this call; bounds expansion through shared references.
  std::uint64_t renderings = 0;
  // Set while a statement's select items are rendered, when the statement buckets time; rolling
  // measures are refused wherever it is not set (conditions, subqueries, no time bucket).
  const RollingWindowOrder* rolling_window = nullptr;
  // Bytes the renderings of this call have written (a nested rendering's text counts again in
  // each rendering that contains it); bounds the text that expansion can build.
  std::uint64_t rendered_bytes = 0;

  GeneratorContext(const Engine& e, Dialect d) : engine(e), dialect(d) {}
};

}  // namespace orvane
