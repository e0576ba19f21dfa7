/*
 * Turns a built schema, a query's JSON text and a dialect name into SQL. compile_query runs fixed
 * steps: it rethrows a loading failure, resolves the dialect, publishes validation's warnings,
 * rethrows validation's failure, and parses the query. It then rewrites induced measure paths to
 * their source views and fills in the limit before SQL generation. After generation it refuses SQL
 * that still holds an unresolved template reference, and it puts the requested induced names back
 * on the output columns from the restore map filled during rewriting. The overload taking document
 * texts builds the schema itself and writes the warnings whether the call returns or throws.
 */
#include "engine/pipeline/compile.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <span>

#include "common/caller_text.h"
#include "common/failure.h"
#include "common/list_notation.h"
#include "common/value.h"
#include "engine/member_sql/references.h"
#include "engine/model/engine.h"
#include "engine/query/query_parser.h"
#include "engine/strategies/generator.h"

namespace orvane {
namespace {

// Applied when the request gives no limit; the result then reports default_limit_applied as true.
constexpr std::uint64_t kDefaultLimit = 10000;
// Larger limits are lowered to this, so a limit always fits a signed 64-bit integer.
constexpr std::uint64_t kLargestLimit = std::numeric_limits<std::int64_t>::max();

// Rewritten measure path -> the requested paths rewritten to it, in request order.
using AliasRestoreMap = std::map<std::string, std::deque<std::string>, std::less<>>;

// An unknown name fails with the caller's text passed through caller_text.
Dialect resolve_dialect(std::string_view name) {
  auto dialect = parse_dialect_name(name);
  if (!dialect) throw Failure("Unknown dialect: " + caller_text(name));
  return *dialect;
}

// Engine errors pass through unchanged; any other parser Failure is rethrown with the "Invalid
// query JSON: " prefix added to its message.
QueryRequest parse_request(std::string_view query_json) {
  try {
    return parse_query_json(query_json);
  } catch (const EngineError&) {
    throw;
  } catch (const Failure& failure) {
    throw Failure("Invalid query JSON: " + std::string(failure.message()));
  }
}

std::vector<std::string> sources_of(const std::vector<const InducedCandidate*>& candidates) {
  std::vector<std::string> sources;
  for (const auto* candidate : candidates) sources.emplace_back(candidate->source);
  return sources;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  for (const auto& entry : list)
    if (entry == item) return true;
  return false;
}

// True when any hint equals one of the names in `haystack`, here the names on a candidate's path.
bool any_contained(std::span<const std::string_view> haystack,
                   const std::vector<std::string>& hints) {
  for (const auto& hint : hints)
    if (std::find(haystack.begin(), haystack.end(), hint) != haystack.end()) return true;
  return false;
}

// The candidate an induced measure path resolves to, or null to keep the path as requested.
const InducedCandidate* choose_induced_candidate(const Engine& engine, const QueryRequest& request,
                                                 const std::string& path) {
  // A path that is already a declared measure is never rewritten, even when an induced candidate
  // also matches it.
  if (engine.member_index.is_measure(path)) return nullptr;
  std::size_t dot = path.find('.');
  // Only paths of exactly two parts, `view.measure`, are looked up; `a` or `a.b.c` is kept as
  // requested.
  if (dot == std::string::npos || path.find('.', dot + 1) != std::string::npos) return nullptr;
  const std::string_view view(path.data(), dot);
  const auto candidates =
      engine.induced_measures.find(view, std::string_view(path).substr(dot + 1));
  if (candidates.empty()) return nullptr;
  // A single candidate is chosen without consulting `through`.
  if (candidates.size() == 1) return &candidates.front();

  // Narrowing runs in two rounds: first the candidates whose source view is named in `through`,
  // and only when none is, the candidates whose path contains any `through` name.
  std::vector<const InducedCandidate*> remaining;
  for (const auto& candidate : candidates)
    if (contains(request.through, candidate.source)) remaining.push_back(&candidate);
  if (remaining.empty())
    for (const auto& candidate : candidates)
      if (any_contained(candidate.path, request.through)) remaining.push_back(&candidate);
  // For example, candidates from sources `orders` and `returns` with `through: [orders]` narrow to
  // one, which is chosen.
  if (remaining.size() == 1) return remaining.front();

  // No candidate matched the hints, or none were given: the error lists every source and suggests
  // a qualified path built from the first candidate.
  if (remaining.empty()) {
    std::vector<const InducedCandidate*> all;
    for (const auto& candidate : candidates) all.push_back(&candidate);
    throw query_error("Induced measure '" + caller_text(path) + "' is ambiguous: reachable from " +
                      list_notation(sources_of(all)) +
                      ". Disambiguate by qualifying the measure with its source view (e.g. '" +
                      std::string(candidates.front().source) + "." +
                      std::string(candidates.front().measure) +
                      "') or by setting `through:` to a source view name or an entity in the "
                      "desired path.");
  }
  // Reached when two or more candidates survived the hints.
  throw query_error(
      "Induced measure '" + caller_text(path) + "' is still ambiguous after applying `through: " +
      caller_text(list_notation(request.through)) + "`: " + list_notation(sources_of(remaining)) +
      " all match. Tighten the hint or qualify the measure with a source view.");
}

// Rewrites induced measure paths to their sources; returns the rewritten list, or nothing when
// no path changed.
std::optional<std::vector<std::string>> resolve_induced_measures(const Engine& engine,
                                                                 const QueryRequest& request,
                                                                 AliasRestoreMap& restore) {
  // With no induced measures in the engine nothing can be rewritten, so the request's own list is
  // kept.
  if (engine.induced_measures.empty()) return std::nullopt;
  std::vector<std::string> measures;
  measures.reserve(request.measures.size());
  bool rewritten = false;
  for (const auto& path : request.measures) {
    const InducedCandidate* chosen = choose_induced_candidate(engine, request, path);
    if (!chosen) {
      measures.push_back(path);
      continue;
    }
    // The rewritten path is `source.measure`, sized up front to avoid growing the string twice.
    std::string source_path;
    source_path.reserve(chosen->source.size() + 1 + chosen->measure.size());
    source_path.append(chosen->source).append(".").append(chosen->measure);
    // The requested path is queued under the rewritten one, so when two requested paths map to the
    // same source, the output columns get their names back in request order.
    restore[source_path].push_back(path);
    measures.push_back(std::move(source_path));
    rewritten = true;
  }
  if (!rewritten) return std::nullopt;
  return measures;
}

// Any `{{ ... }}` that first_unresolved_reference finds in the generated SQL fails the call as a
// generation error instead of being returned.
void reject_unresolved_references(const std::string& sql) {
  if (auto reference = first_unresolved_reference(sql)) {
    throw sql_generation_error(
        "unresolved reference `{{ " + *reference +
        " }}` left in compiled SQL: a measure or dimension `expr` used a reference orvane could "
        "not resolve. Reference raw columns directly, or use `{{ entity.field }}` with unquoted "
        "identifiers (`{{ variables.X }}` is the only placeholder preserved in output SQL).");
  }
}

// Each output column whose member is a rewritten path takes the next name queued for it; once its
// queue is empty, further columns with that member keep the rewritten path.
void restore_induced_names(std::vector<OutputColumn>& columns, AliasRestoreMap& restore) {
  if (restore.empty()) return;
  for (auto& column : columns) {
    auto found = restore.find(column.member);
    if (found == restore.end() || found->second.empty()) continue;
    column.member = std::move(found->second.front());
    found->second.pop_front();
  }
}

// Validation's failure becomes a schema error here rather than where it is kept, because
// `validate` raises the same failure without the prefix.
const Engine& validated_engine(const BuiltSchema& schema) {
  // An EngineError is rethrown as it is; any other Failure becomes a schema error carrying the
  // same message.
  if (schema.validation_failure) {
    try {
      std::rethrow_exception(schema.validation_failure);
    } catch (const EngineError&) {
      throw;
    } catch (const Failure& failure) {
      throw schema_error(std::string(failure.message()));
    }
  }
  // Reached only when no validation failure was recorded, and the caller has already ruled out a
  // loading failure, so the build holds an engine.
  return *schema.engine;
}

}  // namespace

// Warnings are assigned before validated_engine runs, so a call that fails in validation or later
// still hands them to its caller; a call that fails on loading or the dialect leaves `warnings`
// untouched.
CompileResult compile_query(const BuiltSchema& schema, std::string_view query_json,
                            std::string_view dialect_name, std::span<const std::string>& warnings) {
  if (schema.load_failure) std::rethrow_exception(schema.load_failure);
  const Dialect dialect = resolve_dialect(dialect_name);
  warnings = schema.warnings;
  const Engine& engine = validated_engine(schema);
  QueryRequest parsed = parse_request(query_json);

  AliasRestoreMap restore;
  auto measures = resolve_induced_measures(engine, parsed, restore);
  // Taken before the limit is filled in, because it later decides default_limit_applied.
  const bool had_limit = parsed.limit.has_value();
  // The parsed request is ours alone, so rewriting it in place costs no copy.
  if (measures) parsed.measures = std::move(*measures);
  // For example, no limit gives 10000 with default_limit_applied true; a limit of 2^63 is lowered
  // to 2^63-1 and the flag stays false.
  if (!had_limit)
    parsed.limit = kDefaultLimit;
  else if (*parsed.limit > kLargestLimit)
    parsed.limit = kLargestLimit;

  CompileResult result = generate_sql(engine, dialect, parsed);
  reject_unresolved_references(result.sql);
  // Names are restored only after the SQL has been checked, on the columns generation produced for
  // the rewritten paths.
  restore_induced_names(result.columns, restore);
  result.default_limit_applied = !had_limit;
  return result;
}

// The span views the schema's warnings; `schema` stays alive until return, so the span is valid
// both when the warnings are written after success and when they are written before a rethrow.
CompileResult compile_query(const DocumentTexts& documents, std::string_view query_json,
                            std::string_view dialect_name) {
  const auto schema = build_schema(documents);
  std::span<const std::string> warnings;
  try {
    CompileResult result = compile_query(*schema, query_json, dialect_name, warnings);
    write_warnings(warnings);
    return result;
  } catch (...) {
    write_warnings(warnings);
    throw;
  }
}

}  // namespace orvane
