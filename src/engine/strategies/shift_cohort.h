// Cohort shifts: a shift `comparable_by` an entity counts only the members of that entity whose
// lifespan covers the compared periods (and, with a `maturity`, began that much earlier).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/member_sql/entity_map.h"
#include "engine/member_sql/generator_context.h"
#include "engine/planning/join_plan.h"
#include "engine/statement/statement.h"
#include "schema/syntax/interval.h"

namespace orvane {

// One shift measure of the request; `measure->shift` is set. Both point into the engine's layer.
struct ShiftEntry {
  const View* view = nullptr;
  const Measure* measure = nullptr;
};

// What the request's cohort shifts agree on.
struct CohortTerms {
  std::string entity;
  std::optional<Interval> maturity;
};

// The lifespan an entity's members are checked against, and the dates they must cover.
struct Cohort {
  std::string entity;
  const View* owner = nullptr;  // the view whose entity declares the lifespan
  const Lifespan* lifespan = nullptr;
  std::string lower;  // the lifespan must start on or before this date
  std::string upper;  // and, when it has an end, not end before this one
  // With a lifespan `from` another view: the subquery that aggregates it per key, its name and
  // the (fact key, lifespan key) pairs it joins on.
  std::string subquery_name;
  SharedStatement subquery;
  std::vector<std::pair<std::string, std::string>> key_pairs;
};

// Nothing without cohort shifts. Every cohort shift must name the same entity and the same
// maturity; a query error names the first that differs. Maturity errors pass through.
std::optional<CohortTerms> agreed_cohort(const std::vector<ShiftEntry>& entries);

// Finds the lifespan and computes the bounds from the extended window; with a lifespan `from`
// another view, builds the subquery that aggregates it. Throws a query error.
Cohort prepare_cohort(GeneratorContext& context, const View& fact_view, const CohortTerms& terms,
                      std::chrono::year_month_day window_start,
                      std::chrono::year_month_day window_end);

// The view the base statement must join to read the lifespan, when it is read in place.
std::optional<std::string> cohort_view(const Cohort& cohort);

// Joins the lifespan subquery, if any, and appends the cohort condition to WHERE. A query error
// when the lifespan's view is not in the plan.
void add_cohort_condition(GeneratorContext& context, const Cohort& cohort, const View& fact_view,
                          const AliasMap& aliases, const EntityMap& entities, Statement& statement);

}  // namespace orvane
