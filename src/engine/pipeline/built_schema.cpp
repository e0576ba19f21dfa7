#include "engine/pipeline/built_schema.h"

#include <utility>

#include "common/failure.h"

namespace orvane {
namespace {

// The loaded records and the member index take a few times the bytes of the texts they come from
// (measured over generated and hand-written schemas: two to three and a half); the promotion
// index is counted as it is, since it can grow faster than the texts.
constexpr std::size_t kBuiltBytesPerTextByte = 4;

std::size_t estimate_footprint(const BuiltSchema& schema, const DocumentTexts& documents) {
  std::size_t bytes = sizeof(BuiltSchema) + text_bytes(documents) * kBuiltBytesPerTextByte;
  for (const auto& warning : schema.warnings) bytes += sizeof(warning) + warning.capacity();
  if (schema.engine) bytes += sizeof(Engine) + schema.engine->induced_measures.footprint();
  return bytes;
}

}  // namespace

// A failure is kept as the exception it was, so that every later call raises exactly what this
// one would have, at the step where it would have.
std::shared_ptr<const BuiltSchema> build_schema(const DocumentTexts& documents) {
  auto schema = std::make_shared<BuiltSchema>();
  SemanticLayer layer;
  try {
    layer = load_documents(documents, yaml::Documentation::CheckOnly);
  } catch (const Failure&) {
    schema->load_failure = std::current_exception();
    return schema;
  }
  try {
    schema->engine = std::make_unique<const Engine>(std::move(layer), schema->warnings);
  } catch (const Failure&) {
    schema->validation_failure = std::current_exception();
  } catch (...) {
    schema->validation_failure = std::current_exception();
    schema->reusable = false;
  }
  schema->footprint = estimate_footprint(*schema, documents);
  return schema;
}

void check_validation(const BuiltSchema& schema, std::span<const std::string>& warnings) {
  if (schema.load_failure) std::rethrow_exception(schema.load_failure);
  warnings = schema.warnings;
  if (schema.validation_failure) std::rethrow_exception(schema.validation_failure);
}

}  // namespace orvane
