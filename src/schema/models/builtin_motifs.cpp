/*
 * Builds the fixed catalogue of builtin motifs once and answers lookups against it.
 * make_builtin_catalog fills two parallel vectors through BuiltinCatalog::add, so a motif and its
 * expansion share an index, and builtin_catalog keeps the result in a function-local static that
 * every public lookup reads. The small param helpers give each motif the same parameter shapes: a
 * numeric measure, a temporal time dimension, and integer defaults for threshold and window.
 * Lookups match exact names against that listing order.
 */
#include "schema/models/builtin_motifs.h"

#include <cstdint>
#include <string>
#include <utility>

namespace orvane {
namespace {

// Always keyed "measure"; only the description differs between motifs.
std::pair<std::string, MotifParam> measure_param(std::string description) {
  MotifParam param;
  param.type = MotifParamType::Measure;
  param.constraints = {MotifConstraint::Numeric};
  param.description = std::move(description);
  return {"measure", std::move(param)};
}

std::pair<std::string, MotifParam> time_param() {
  MotifParam param;
  param.type = MotifParamType::Dimension;
  param.constraints = {MotifConstraint::Temporal};
  param.description = "Time dimension for ordering";
  return {"time", std::move(param)};
}

// The default is stored as an integer Value, so threshold gets 2 and window 6 as whole numbers,
// not floats.
std::pair<std::string, MotifParam> number_param(std::string name, std::int64_t default_value,
                                                std::string description) {
  MotifParam param;
  param.type = MotifParamType::Number;
  param.default_value = Value(default_value);
  param.description = std::move(description);
  return {std::move(name), std::move(param)};
}

std::pair<std::string, MotifParam> threshold_param() {
  return number_param("threshold", 2, "Z-score threshold for anomaly detection");
}

std::pair<std::string, MotifParam> window_param() {
  return number_param("window", 6, "Window size (ROWS BETWEEN N PRECEDING AND CURRENT ROW)");
}

// The listed motifs and, at the same index, the SQL each adds.
struct BuiltinCatalog {
  std::vector<Motif> motifs;
  std::vector<BuiltinExpansion> expansions;

  // Keeps motifs and expansions in step: each call pushes exactly one entry onto both, so index i
  // of one belongs to index i of the other, which builtin_expansion relies on.
  void add(std::string name, std::string description,
           std::vector<std::pair<std::string, MotifParam>> params, BuiltinExpansion expansion) {
    Motif motif;
    motif.name = std::move(name);
    motif.description = std::move(description);
    motif.kind = MotifKind::Builtin;
    // insert_or_assign means a repeated key keeps the last parameter given; no motif in this
    // catalogue repeats one.
    for (auto& [key, param] : params) motif.params.insert_or_assign(key, std::move(param));
    motifs.push_back(std::move(motif));
    expansions.push_back(expansion);
  }
};

BuiltinCatalog make_builtin_catalog() {
  using E = BuiltinExpansion;
  BuiltinCatalog catalog;
  // The five period comparisons differ only in name and description; all take measure and time and
  // share the PeriodComparison expansion.
  const auto comparison = [&](std::string name, std::string description) {
    catalog.add(std::move(name), std::move(description),
                {measure_param("Measure to compare"), time_param()}, E::PeriodComparison);
  };
  comparison("yoy", "Year-over-year comparison");
  comparison("qoq", "Quarter-over-quarter comparison");
  comparison("mom", "Month-over-month comparison");
  comparison("wow", "Week-over-week comparison");
  comparison("dod", "Day-over-day comparison");
  catalog.add("anomaly", "Anomaly detection using z-score",
              {measure_param("Measure to detect anomalies on"), threshold_param()}, E::Anomaly);
  catalog.add("contribution",
              "Contribution analysis \u2014 share of each row's measure relative to total",
              {measure_param("Measure to analyze contribution for")}, E::Contribution);
  catalog.add("trend", "Linear trend (regression slope + intercept)",
              {measure_param("Measure to fit trend on"), time_param()}, E::Trend);
  catalog.add("moving_average", "Moving average over a sliding window",
              {measure_param("Measure to average"), time_param(), window_param()},
              E::MovingAverage);
  catalog.add("rank", "Rank rows by measure descending", {measure_param("Measure to rank by")},
              E::Rank);
  catalog.add("percent_of_total", "Each row's measure as a percentage of the total",
              {measure_param("Measure to compute percentage for")}, E::PercentOfTotal);
  catalog.add("cumulative", "Running cumulative sum",
              {measure_param("Measure to accumulate"), time_param()}, E::Cumulative);
  // Twelve entries in all, in the order builtin_motifs returns them: the five comparisons, then
  // anomaly through cumulative.
  return catalog;
}

// Built once on first use and never changed afterwards.
const BuiltinCatalog& builtin_catalog() {
  // A function-local static is initialised once, on the first call, and the language makes that
  // initialisation thread-safe.
  static const BuiltinCatalog catalog = make_builtin_catalog();
  return catalog;
}

}  // namespace

const std::vector<Motif>& builtin_motifs() {
  return builtin_catalog().motifs;
}

bool is_builtin_motif_name(std::string_view name) {
  return builtin_expansion(name).has_value();
}

// Linear search over the twelve names; the matching index picks the expansion from the parallel
// vector. An empty or differently cased name finds nothing.
std::optional<BuiltinExpansion> builtin_expansion(std::string_view name) {
  const BuiltinCatalog& catalog = builtin_catalog();
  for (std::size_t i = 0; i < catalog.motifs.size(); ++i)
    if (catalog.motifs[i].name == name) return catalog.expansions[i];
  return std::nullopt;
}

// Four expansions are time-ordered; with the five comparisons sharing one, that makes eight
// time-based builtin motifs and four that are not.
bool is_time_based(BuiltinExpansion expansion) {
  switch (expansion) {
    case BuiltinExpansion::PeriodComparison:
    case BuiltinExpansion::Trend:
    case BuiltinExpansion::MovingAverage:
    case BuiltinExpansion::Cumulative:
      return true;
    case BuiltinExpansion::Anomaly:
    case BuiltinExpansion::Contribution:
    case BuiltinExpansion::Rank:
    case BuiltinExpansion::PercentOfTotal:
      return false;
  }
  // Reached only for a value outside the enumerators the switch names.
  return false;
}

}  // namespace orvane
