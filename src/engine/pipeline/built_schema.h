// What a call finds in its documents before it reads its query: the loading outcome, the
// validation outcome with its warnings, and the engine. Depends on the document texts alone, so
// one build serves every call over the same texts, on any thread.
#pragma once

#include <exception>
#include <memory>
#include <span>
#include <string>

#include "engine/model/engine.h"
#include "schema/parser/loader.h"
#include "schema/validation/warnings.h"

namespace orvane {

// Immutable once built. Exactly one of `load_failure`, `validation_failure` and `engine` is set.
struct BuiltSchema {
  // The loader's error for the first document that failed; nothing was validated.
  std::exception_ptr load_failure;
  // Validation's warnings, which every call that reaches validation writes again.
  Warnings warnings;
  // As validation raised it: a Failure without a prefix, or an EngineError; or, when the build
  // ran out of memory or met a fault, that exception, which a call reaches only after the dialect.
  std::exception_ptr validation_failure;
  std::unique_ptr<const Engine> engine;
  // An estimate of the memory all this holds, in bytes.
  std::size_t footprint = 0;
  // False when the build failed for a reason other than the documents: it may be retried.
  bool reusable = true;
};

// Loads the documents (views keep only checked documentation) and builds the engine. A loading
// failure other than the documents' own (memory exhaustion) is thrown, as it would end a call
// before the dialect is read; every later failure is recorded.
std::shared_ptr<const BuiltSchema> build_schema(const DocumentTexts& documents);

// The steps of `validate` over built documents: throws the loading failure, else sets `warnings`
// to validation's and throws its failure as it is.
void check_validation(const BuiltSchema& schema, std::span<const std::string>& warnings);

}  // namespace orvane
