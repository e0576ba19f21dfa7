// The compile pipeline: document texts, query text and dialect name in; SQL and metadata out.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/pipeline/built_schema.h"
#include "engine/statement/compile_result.h"
#include "schema/parser/loader.h"

namespace orvane {

// Compiles the query against documents already built. Failures are thrown in the order the
// steps run: loading, the dialect, validation, the query text, generation. Once the dialect has
// resolved, `warnings` is set to validation's, which the caller writes whether or not the call
// goes on to fail. Throws Failure (or EngineError) with the message the caller reads.
CompileResult compile_query(const BuiltSchema& schema, std::string_view query_json,
                            std::string_view dialect_name, std::span<const std::string>& warnings);

// The whole pipeline from document texts, writing validation's warnings to standard error.
CompileResult compile_query(const DocumentTexts& documents, std::string_view query_json,
                            std::string_view dialect_name);

}  // namespace orvane
