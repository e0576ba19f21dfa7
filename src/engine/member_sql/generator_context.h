// What every generation step of one compile call reads: the engine, the dialect, and the
// template nesting depth.
#pragma once

#include <cstdint>

#include "engine/dialect/dialect.h"
#include "engine/model/engine.h"

namespace orvane {

struct GeneratorContext {
  const Engine& engine;
  Dialect dialect;
  // Nesting depth of template rendering; only the renderer changes it, and restores it.
  std::uint32_t depth = 0;
  // Template renderings done so far in this call; bounds expansion through shared references.
  std::uint64_t renderings = 0;
  // Bytes the renderings of this call have written (a nested rendering's text counts again in
  // each rendering that contains it); bounds the text that expansion can build.
  std::uint64_t rendered_bytes = 0;

  explicit GeneratorContext(const Engine& e) : engine(e), dialect(e.dialect) {}
};

}  // namespace orvane
