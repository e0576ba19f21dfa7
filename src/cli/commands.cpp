#include "cli/commands.h"

#include <cstdio>
#include <string>

#include "cli/catalog_table.h"
#include "cli/query_text.h"
#include "common/list_notation.h"
#include "common/value.h"
#include "engine/pipeline/compile.h"
#include "schema/catalog/catalog.h"
#include "schema/validation/validation.h"
#include "schema/yaml/limits.h"

namespace orvane::cli {
namespace {

// Standard input, read up to the size of the largest document.
std::string read_standard_input() {
  std::string text;
  char buffer[1 << 16];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, stdin)) {
    text.append(buffer, got);
    if (text.size() > yaml::kMaxDocumentBytes)
      throw Failure("the query on standard input is larger than 64 MiB");
  }
  return text;
}

std::vector<std::string> step_names(const std::vector<SavedQueryStep>& steps) {
  std::vector<std::string> names;
  for (const auto& step : steps) names.push_back(step.name);
  return names;
}

const SavedQuery& find_saved_query(const SemanticLayer& layer, const std::string& name) {
  if (layer.saved_queries)
    for (const SavedQuery& query : *layer.saved_queries)
      if (query.name == name) return query;
  throw Failure("no saved query named '" + name + "'");
}

// The step to compile: the one named, or the only one.
SavedQueryStep choose_step(const SavedQuery& query, const std::optional<std::string>& wanted) {
  std::vector<SavedQueryStep> steps = effective_steps(query);
  if (wanted) {
    for (SavedQueryStep& step : steps)
      if (step.name == *wanted) return std::move(step);
    throw Failure("saved query '" + query.name + "' has no step named '" + *wanted +
                  "'; its steps: " + list_notation(step_names(steps)));
  }
  if (steps.size() == 1) return std::move(steps.front());
  if (steps.empty()) throw Failure("saved query '" + query.name + "' has no steps");
  throw Failure("saved query '" + query.name + "' has several steps, " +
                list_notation(step_names(steps)) + ": choose one with --step");
}

// Raises what `compile` reports about the documents and the dialect, if anything: compiling the
// empty query gets through loading, the dialect and validation, and then fails for its own
// reason (it names no view), which is not the documents' and is dropped.
void check_documents_as_compile_does(const DocumentTexts& texts, const std::string& dialect) {
  try {
    compile_query(texts, "{}", dialect);
  } catch (const EngineError& error) {
    if (error.kind() == EngineErrorKind::Schema) throw;
  }
}

// The query text for a saved query's step, written as `compile` reads query JSON. When the step
// cannot be found, the documents' own errors come first, exactly as `compile` reports them.
std::string saved_query_json(const Options& options, const DocumentTexts& texts) {
  try {
    const SemanticLayer layer = load_documents(texts, yaml::Documentation::CheckOnly);
    return query_json(choose_step(find_saved_query(layer, *options.saved), options.step).query);
  } catch (const Failure&) {
    check_documents_as_compile_does(texts, options.dialect);
    throw;
  }
}

// The compile result with the keys, key order and values of the dict `compile` returns.
Value result_value(const CompileResult& result) {
  ValueArray columns;
  for (const OutputColumn& column : result.columns)
    columns.emplace_back(ValueObject{{"alias", column.alias},
                                     {"kind", std::string(spelling(column.kind))},
                                     {"member", column.member}});
  ValueArray params(result.params.begin(), result.params.end());
  return ValueObject{{"columns", std::move(columns)},
                     {"default_limit_applied", result.default_limit_applied},
                     {"params", std::move(params)},
                     {"sql", result.sql}};
}

}  // namespace

void write_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int run_query(const Options& options, const DocumentFiles& files) {
  const DocumentTexts texts = files.texts();
  const std::string query = !options.query          ? saved_query_json(options, texts)
                            : *options.query == "-" ? read_standard_input()
                                                    : *options.query;
  const CompileResult result = compile_query(texts, query, options.dialect);
  if (options.json) {
    write_out(to_compact_json(result_value(result)) + "\n");
    return 0;
  }
  ValueArray params(result.params.begin(), result.params.end());
  write_out(result.sql + "\n-- params: " + to_compact_json(params) + "\n");
  return 0;
}

int run_validate(const DocumentFiles& files) {
  const SemanticLayer layer = load_documents(files.texts(), yaml::Documentation::CheckOnly);
  Warnings warnings;
  // Warnings reach standard error whether or not validation fails, as they do from the module.
  try {
    validate_schema(layer, warnings);
  } catch (...) {
    write_warnings(warnings);
    throw;
  }
  write_warnings(warnings);
  write_out("OK\n");
  return 0;
}

int run_catalog(const Options& options, const DocumentFiles& files) {
  const Value catalog = list_catalog(load_documents(files.texts(), yaml::Documentation::Keep));
  write_out(options.json ? to_compact_json(catalog) + "\n" : catalog_table(catalog));
  return 0;
}

}  // namespace orvane::cli
