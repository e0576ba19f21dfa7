#include "engine/motifs/motif_statement.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/failure.h"
#include "engine/motifs/builtin_sql.h"
#include "schema/models/builtin_motifs.h"
#include "schema/syntax/template_scan.h"

namespace orvane {
namespace {

constexpr std::string_view kBase = "__base";

// A motif document hides the builtin of the same name.
const Motif& find_motif(const SemanticLayer& layer, const std::string& name) {
  if (layer.motifs)
    for (const auto& motif : *layer.motifs)
      if (motif.name == name) return motif;
  for (const auto& motif : builtin_motifs())
    if (motif.name == name) return motif;
  throw query_error("Unknown motif: '" + name + "'");
}

bool has_column_of_kind(const std::vector<OutputColumn>& columns, ColumnKind kind) {
  return std::any_of(columns.begin(), columns.end(),
                     [&](const OutputColumn& column) { return column.kind == kind; });
}

// A builtin that runs in time order needs a time dimension whatever parameters its record
// declares, since a document of type builtin may declare none.
bool needs_time_dimension(const Motif& motif) {
  for (const auto& [name, param] : motif.params)
    if (std::find(param.constraints.begin(), param.constraints.end(), MotifConstraint::Temporal) !=
        param.constraints.end())
      return true;
  if (motif.kind != MotifKind::Builtin) return false;
  auto expansion = builtin_expansion(motif.name);
  return expansion && is_time_based(*expansion);
}

void check_base_columns(const Motif& motif, const std::vector<OutputColumn>& columns) {
  if (!has_column_of_kind(columns, ColumnKind::Measure))
    throw query_error("Motif '" + motif.name + "' requires at least one measure in the query");
  if (needs_time_dimension(motif) && !has_column_of_kind(columns, ColumnKind::TimeDimension))
    throw query_error("Motif '" + motif.name + "' requires a time_dimension in the query");
}

// A custom motif, or one whose document lists outputs, adds exactly those columns; a builtin
// without outputs adds its builtin SQL.
MotifExpansion expansion_of(const Motif& motif, Dialect dialect) {
  MotifExpansion expansion;
  if (motif.kind == MotifKind::Custom || !motif.outputs.empty())
    expansion.outputs = motif.outputs;
  else if (auto builtin = builtin_expansion(motif.name))
    expansion = builtin_sql(*builtin, dialect);
  if (expansion.outputs.empty())
    throw query_error("Motif '" + motif.name + "' has no output columns defined");
  return expansion;
}

// An output that only reads a stage column back under its own name ("s.mean_value" as
// mean_value): "s.*" already carries that column, and selecting it again would give the rows
// more values than the result's columns describe.
bool rereads_stage_column(const MotifOutputColumn& output,
                          const std::vector<MotifOutputColumn>& stage) {
  return output.expr == "s." + output.name &&
         std::any_of(stage.begin(), stage.end(),
                     [&](const MotifOutputColumn& column) { return column.name == output.name; });
}

// A stage's select, or the final one: every column of `source` read under `alias`, then the
// motif's columns other than those `carried` already holds.
Statement select_over(const Motif& motif, std::string_view role,
                      const std::vector<MotifOutputColumn>& columns, const MotifParams& params,
                      std::string source, std::string alias,
                      const std::vector<MotifOutputColumn>& carried = {}) {
  Statement statement;
  statement.layout = StatementLayout::Bare;
  BoundSql all;
  all.text = alias + ".*";
  statement.add_select(std::move(all), "");
  for (const auto& column : columns) {
    if (rereads_stage_column(column, carried)) continue;
    BoundSql expression;
    try {
      expression.text = substitute_motif_params(column.expr, params);
    } catch (const EngineError& error) {
      throw query_error("Motif '" + motif.name + "' " + std::string(role) + " column '" +
                        column.name + "': " + error.detail());
    }
    statement.add_select(std::move(expression), column.name);
  }
  statement.from = Source{TableName{std::move(source)}, std::move(alias)};
  return statement;
}

// The final select reads the last stage as s, so base columns are read there.
MotifParams read_from_stage(MotifParams params) {
  for (auto& [name, value] : params)
    if (value.starts_with("b.")) value.replace(0, 1, "s");
  return params;
}

}  // namespace

std::string substitute_motif_params(std::string_view text, const MotifParams& params) {
  std::string out;
  std::string unresolved;
  std::size_t from = 0;
  while (auto match = find_reference(text, from, match_bare_reference)) {
    out.append(text, from, match->begin - from);
    if (auto value = params.find(match->first); value != params.end()) {
      out += value->second;
    } else {
      if (!unresolved.empty()) unresolved += ", ";
      unresolved += match->first;
    }
    from = match->end;
  }
  if (!unresolved.empty()) throw query_error("unresolved param(s): " + unresolved);
  out.append(text, from);
  return out;
}

Projection wrap_in_motif(const SemanticLayer& layer, Dialect dialect, const QueryRequest& request,
                         Projection base) {
  const Motif& motif = find_motif(layer, *request.motif);
  check_base_columns(motif, base.columns);
  MotifParams params = resolve_motif_params(motif, request.motif_params, base.columns);
  const MotifExpansion expansion = expansion_of(motif, dialect);

  std::vector<CommonTable> with;
  with.push_back(
      {std::string(kBase), std::make_shared<const Statement>(std::move(base.statement))});
  std::string source(kBase);
  for (std::size_t i = 0; i < expansion.stages.size(); ++i) {
    std::string name = "__stage" + std::to_string(i + 1);
    with.push_back(
        {name, std::make_shared<const Statement>(select_over(
                   motif, "intermediate", expansion.stages[i], params, std::move(source), "b"))});
    source = std::move(name);
  }
  const bool staged = !expansion.stages.empty();
  Projection wrapped;
  Statement& statement = wrapped.statement;
  if (staged)
    statement = select_over(motif, "output", expansion.outputs, read_from_stage(params),
                            std::move(source), "s", expansion.stages.back());
  else
    statement = select_over(motif, "output", expansion.outputs, params, std::move(source), "b");
  statement.with = std::move(with);

  // Ordered by the base columns as the base statement orders by them, so an entry naming a time
  // dimension without its granularity orders the outer rows too.
  statement.order_by = order_items(request.order, base.columns);
  statement.limit = request.limit;
  statement.offset = request.offset;

  wrapped.columns = std::move(base.columns);
  for (const auto& column : expansion.outputs)
    wrapped.columns.push_back({"__motif." + column.name, column.name, ColumnKind::MotifComputed});
  return wrapped;
}

}  // namespace orvane
