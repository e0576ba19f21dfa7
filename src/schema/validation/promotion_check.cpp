// Runs the promotion analysis over the views: its failure is one error line, its findings are
// warnings.
#include "common/failure.h"
#include "schema/promotions/promotions.h"
#include "schema/validation/checks.h"
#include "schema/validation/debug_form.h"
#include "schema/validation/warnings.h"

namespace orvane {
namespace {

// "orders[customer→region], returns[customer]"
std::string describe_sources(const PromotionReportEntry& entry) {
  std::string text;
  for (std::size_t i = 0; i < entry.sources.size(); ++i) {
    // Sources {orders, [customer, region]} and {returns, [customer]} give
    // "orders[customer→region], returns[customer]"; an empty path gives "orders[]".
    const auto& [source, path] = entry.sources[i];
    if (i > 0) text += ", ";
    text += source + "[";
    for (std::size_t step = 0; step < path.size(); ++step) {
      if (step > 0) text += "\u2192";
      text += path[step];
    }
    text += "]";
  }
  return text;
}

std::string shadowed_warning(const PromotionReportEntry& entry) {
  return "Warning: [" + entry.view + "] explicit measure '" + entry.measure +
         "' shadows promoted measure(s) from " + describe_sources(entry) +
         " \u2014 the induced measure is not exposed.\n";
}

std::string ambiguous_warning(const PromotionReportEntry& entry) {
  // The text opens with a line feed, so the warning is written after a blank line.
  return "\nWarning: [" + entry.view + "] measure '" + entry.measure +
         "' is induced from multiple source views (" + describe_sources(entry) +
         "). Queries must use `through` to disambiguate.\n";
}

}  // namespace

void check_promotions(const std::vector<View>& views, ErrorLines& errors, Warnings& warnings,
                      InducedMeasureIndex* induced) {
  try {
    auto analysis = analyse_promotions(views);
    for (const auto& entry : analysis.shadowed) warnings.push_back(shadowed_warning(entry));
    for (const auto& entry : analysis.ambiguous) warnings.push_back(ambiguous_warning(entry));
    // The index is moved only after both warning loops have run; if analyse_promotions throws, no
    // warnings are added and induced is left as it was.
    if (induced != nullptr) *induced = std::move(analysis.index);
  } catch (const EngineError& error) {
    // A failed analysis becomes a single error line in its debug form, and the other checks still
    // run.
    errors.push_back(debug_form(error));
  }
}

}  // namespace orvane
