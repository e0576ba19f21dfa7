/*
 * Turns a motif's parameters into SQL texts that the templates substitute. A parameter naming a
 * measure or dimension becomes a base column written "b." plus its alias. Other values pass
 * through the value rule of motif_values. A parameter the request omits is inferred from the base
 * columns, or taken from its default. Errors name the columns that were available.
 */
#include "engine/motifs/motif_params.h"

#include <algorithm>

#include "common/failure.h"
#include "engine/motifs/motif_values.h"

namespace orvane {
namespace {

std::string base_column(const OutputColumn& column) {
  return "b." + column.alias;
}

std::vector<const OutputColumn*> columns_of_kind(const std::vector<OutputColumn>& columns,
                                                 std::initializer_list<ColumnKind> kinds) {
  std::vector<const OutputColumn*> found;
  for (const auto& column : columns)
    if (std::find(kinds.begin(), kinds.end(), column.kind) != kinds.end()) found.push_back(&column);
  return found;
}

template <class Text>
std::string joined(const std::vector<const OutputColumn*>& columns, Text text) {
  std::string out;
  for (const auto* column : columns) {
    if (!out.empty()) out += ", ";
    out += text(*column);
  }
  return out;
}

std::string members(const std::vector<const OutputColumn*>& columns) {
  return joined(columns, [](const OutputColumn& column) { return column.member; });
}

bool is_temporal(const MotifParam& param) {
  const auto& constraints = param.constraints;
  return std::find(constraints.begin(), constraints.end(), MotifConstraint::Temporal) !=
         constraints.end();
}

// A measure or dimension named by the caller: the base column with that member, of any kind.
std::string given_member(const std::string& name, const MotifParam& param, const Value& value,
                         const std::vector<OutputColumn>& base) {
  // A member parameter must be given as a string; any other JSON type is refused and echoed back
  // compactly.
  const auto* member = std::get_if<std::string>(&value.data);
  if (!member)
    throw query_error("Motif param '" + name +
                      "' expects a member name (string), got: " + to_compact_json(value));
  // The match is on member name against every base column, whatever its kind, and the first match
  // in base order wins. So a dimension passed where a measure is declared is still accepted.
  for (const auto& column : base)
    if (column.member == *member) return base_column(column);
  // This list feeds only the error message, filtered to the kinds the parameter's type expects.
  const auto available =
      param.type == MotifParamType::Measure
          ? columns_of_kind(base, {ColumnKind::Measure})
          : columns_of_kind(base, {ColumnKind::Dimension, ColumnKind::TimeDimension});
  throw query_error("Motif param '" + name + "' references '" + *member +
                    "' which is not in the query. Available: [" + members(available) + "]");
}

// The only column of its kind, else a message naming the choices and how to pick one.
std::string only_column(const Motif& motif, const std::string& name,
                        const std::vector<const OutputColumn*>& columns, std::string_view type,
                        std::string_view plural, std::string_view which) {
  if (columns.size() == 1) return base_column(*columns.front());
  const std::string head = "Motif '" + motif.name + "' requires param '" + name +
                           "' (type: " + std::string(type) + ") but the query has ";
  if (columns.empty()) throw query_error(head + "no " + std::string(plural));
  // With several candidates the message suggests the first one's member name as an example value.
  throw query_error(head + std::to_string(columns.size()) + " " + std::string(plural) + ": [" +
                    members(columns) + "]. Specify which" + std::string(which) +
                    " via motif_params, e.g. \"motif_params\": {\"" + name + "\": \"" +
                    columns.front()->member + "\"}");
}

// A declared parameter the request leaves out: its default, or the base columns that fit.
std::optional<std::string> implied_value(const Motif& motif, const std::string& name,
                                         const MotifParam& param,
                                         const std::vector<OutputColumn>& base) {
  switch (param.type) {
    case MotifParamType::Measure:
      // An omitted measure parameter, or a temporal dimension, needs exactly one fitting column.
      // Zero or several throw rather than returning nothing.
      return only_column(motif, name, columns_of_kind(base, {ColumnKind::Measure}), "measure",
                         "measures", " measure");
    case MotifParamType::Dimension: {
      if (is_temporal(param))
        return only_column(motif, name, columns_of_kind(base, {ColumnKind::TimeDimension}),
                           "time dimension", "time dimensions", "");
      const auto dimensions = columns_of_kind(base, {ColumnKind::Dimension});
      // A plain dimension parameter takes every dimension column, joined with commas, for example
      // "b.country, b.city". With none, the parameter stays unset.
      if (dimensions.empty()) return std::nullopt;
      return joined(dimensions, base_column);
    }
    case MotifParamType::Number:
    case MotifParamType::String:
    case MotifParamType::Enum:
      break;
  }
  // With no default the parameter is left out, so a template that uses it fails later as an
  // unresolved param. Defaults go through motif_default_sql, which returns strings as written
  // rather than checking them like given values.
  if (!param.default_value) return std::nullopt;
  return motif_default_sql(name, *param.default_value);
}

}  // namespace

MotifParams resolve_motif_params(const Motif& motif, const std::map<std::string, Value>& given,
                                 const std::vector<OutputColumn>& base) {
  MotifParams resolved;
  const auto dimensions = columns_of_kind(base, {ColumnKind::Dimension});
  // This is inserted before the loop, so a declared parameter named dimensions replaces it through
  // insert_or_assign.
  if (!dimensions.empty()) resolved["dimensions"] = joined(dimensions, base_column);

  for (const auto& [name, param] : motif.params) {
    std::optional<std::string> value;
    if (auto entry = given.find(name); entry != given.end()) {
      const bool names_member =
          param.type == MotifParamType::Measure || param.type == MotifParamType::Dimension;
      value = names_member ? given_member(name, param, entry->second, base)
                           : motif_value_sql(name, entry->second);
    } else {
      value = implied_value(motif, name, param, base);
    }
    if (value) resolved.insert_or_assign(name, std::move(*value));
  }
  // Entries the motif does not declare are still resolved, and only through the value rule, so
  // they can fill placeholders in the templates. Declared names are skipped here because the loop
  // above already resolved them.
  for (const auto& [name, value] : given)
    if (!motif.params.contains(name)) resolved.insert_or_assign(name, motif_value_sql(name, value));
  return resolved;
}

}  // namespace orvane
