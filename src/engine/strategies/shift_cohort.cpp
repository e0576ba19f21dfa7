/*
 * Restricts shift measures declared `comparable_by` an entity to the members whose lifespan covers
 * the compared dates. agreed_cohort checks that every cohort shift in a request names the same
 * entity and maturity. prepare_cohort then finds the lifespan, computes the lower and upper date
 * bounds and, when the lifespan comes `from` another view, builds a per-key subquery and the key
 * pairs that join it. cohort_view tells the caller which view to join when the lifespan is read in
 * place. add_cohort_condition uses either that join's alias or the subquery, so prepare_cohort
 * must run before both.
 */
#include "engine/strategies/shift_cohort.h"

#include <memory>
#include <span>

#include "common/decimal_text.h"
#include "common/failure.h"
#include "common/iso_date.h"
#include "engine/binding/calendar_dates.h"
#include "engine/member_sql/render_template.h"

namespace orvane {
namespace {

using std::chrono::year_month_day;

// Dereferences without a check; it relies on ShiftEntry's rule that `measure->shift` is set.
const Shift& shift_of(const ShiftEntry& entry) {
  return *entry.measure->shift;
}

// "table.column", both quoted.
std::string column_of(Dialect dialect, std::string_view table, std::string_view column) {
  return quoted_identifier(dialect, table) + "." + quoted_identifier(dialect, column);
}

// The first entity of that name, in view order, that declares a lifespan.
std::pair<const View*, const Entity*> lifespan_source(const Engine& engine,
                                                      std::string_view entity) {
  // Views are scanned in layer order and the first match returns, so a lifespan on the same entity
  // in a later view is never used.
  for (const auto& view : engine.layer.views)
    for (const auto& candidate : view.entities)
      if (candidate.name == entity && candidate.lifespan) return {&view, &candidate};
  return {nullptr, nullptr};
}

// SELECT keys, start, end FROM the lifespan's view GROUP BY the keys: one lifespan per member.
SharedStatement lifespan_subquery(GeneratorContext& context, const View& from,
                                  std::span<const std::string> keys, const Lifespan& lifespan) {
  // The key columns are selected first, under their own names, so their select positions are 1..n,
  // which the GROUP BY below refers to.
  auto subquery = std::make_shared<Statement>();
  const Dialect dialect = context.dialect;
  for (const auto& key : keys) {
    BoundSql column;
    column.text = column_of(dialect, from.name, key);
    subquery->add_select(std::move(column), key);
  }
  BoundSql start;
  append_rendered(context, from.name, lifespan.start, no_entities(), start.text);
  subquery->add_select(std::move(start), "lifespan_start");
  // Without an end there is no `lifespan_end` column, and add_cohort_condition then reads no end
  // from the subquery.
  if (lifespan.end) {
    BoundSql end;
    append_rendered(context, from.name, *lifespan.end, no_entities(), end.text);
    subquery->add_select(std::move(end), "lifespan_end");
  }
  subquery->from = Source{&from, from.name};
  // Groups by ordinal position: two keys give GROUP BY 1, 2, leaving the start and end columns
  // ungrouped.
  for (std::size_t i = 1; i <= keys.size(); ++i) {
    BoundSql position;
    append_decimal(position.text, i);
    subquery->add_group_by(std::move(position));
  }
  return subquery;
}

// Checks the lifespan's `from` view against the fact view and builds the subquery over it.
void prepare_lifespan_subquery(GeneratorContext& context, const View& fact_view,
                               const Lifespan& lifespan, Cohort& cohort) {
  const std::string& entity = cohort.entity;
  const std::string& from_name = *lifespan.from;
  // Derived from the entity alone, so a query has one such subquery name per cohort entity.
  cohort.subquery_name = "__lifespan_" + entity;
  const View* from = context.engine.find_view(from_name);
  if (!from)
    throw query_error("lifespan `from: " + from_name +
                      "` names a view that does not exist (entity '" + entity + "')");
  const Entity* from_entity = find_entity(*from, entity);
  if (!from_entity)
    throw query_error("lifespan `from: " + from_name + "` must declare the `" + entity +
                      "` entity (so its keys can group the aggregation), but '" + from_name +
                      "' does not have entity '" + entity + "'");
  const auto from_keys = entity_keys(*from_entity);
  if (from_keys.empty())
    throw query_error("entity '" + entity + "' on view '" + from_name +
                      "' has no keys; cannot group lifespan aggregation");
  const Entity* fact_entity = find_entity(fact_view, entity);
  if (!fact_entity)
    throw query_error("fact view '" + fact_view.name + "' must declare the `" + entity +
                      "` entity for a `comparable_by` shift");
  const auto fact_keys = entity_keys(*fact_entity);
  // Keys are paired by position, so the i-th fact key joins the i-th lifespan key; only the counts
  // are checked, not the names.
  if (fact_keys.size() != from_keys.size())
    throw query_error("entity '" + entity + "' declares " + std::to_string(fact_keys.size()) +
                      " key(s) on fact view '" + fact_view.name + "' but " +
                      std::to_string(from_keys.size()) + " on lifespan `from: " + from_name +
                      "`; both must expose the same number of keys");
  for (std::size_t i = 0; i < fact_keys.size(); ++i)
    cohort.key_pairs.emplace_back(fact_keys[i], from_keys[i]);
  cohort.subquery = lifespan_subquery(context, *from, from_keys, lifespan);
}

// "start <= lower", and with an end "AND end >= upper"; a lifespan read in place may have no end
// yet (NULL), which counts as still alive.
BoundSql cohort_condition(Dialect dialect, const std::string& start,
                          const std::optional<std::string>& end, const Cohort& cohort,
                          bool open_end_allowed) {
  BoundSql condition;
  // The start is cast to a date and compared with a date literal, whatever type the rendered
  // expression has.
  condition.text = cast_to_date(dialect, start) + " <= " + date_literal(dialect, cohort.lower);
  if (!end) return condition;
  const std::string end_date = cast_to_date(dialect, *end);
  const std::string upper = date_literal(dialect, cohort.upper);
  // Only the in-place path passes true. With a lifespan `from` another view, a NULL end fails the
  // comparison.
  if (open_end_allowed)
    condition.text += " AND (" + end_date + " IS NULL OR " + end_date + " >= " + upper + ")";
  else
    condition.text += " AND " + end_date + " >= " + upper;
  return condition;
}

}  // namespace

std::optional<CohortTerms> agreed_cohort(const std::vector<ShiftEntry>& entries) {
  const Shift* first = nullptr;
  for (const auto& entry : entries) {
    const Shift& shift = shift_of(entry);
    if (!shift.comparable_by) continue;
    if (!first) {
      first = &shift;
      continue;
    }
    // Both sides are optionals, so a shift without `comparable_by` never reaches this point. A
    // shift without maturity and one with maturity differ at the next check.
    if (*shift.comparable_by != *first->comparable_by)
      throw query_error("shift measure '" + entry.measure->name +
                        "' is `comparable_by` a different entity than another cohort shift in "
                        "the same query; they must agree");
    if (shift.maturity != first->maturity)
      throw query_error("shift measure '" + entry.measure->name +
                        "' declares a different `maturity` than another cohort shift in the same "
                        "query; they must agree");
  }
  // No entry declared `comparable_by`, so there is no cohort even if other shifts exist.
  if (!first) return std::nullopt;
  CohortTerms terms{*first->comparable_by, std::nullopt};
  // Only the first shift's maturity is parsed; the loop has already made sure the others match its
  // text.
  if (first->maturity) terms.maturity = parse_query_interval(*first->maturity);
  return terms;
}

Cohort prepare_cohort(GeneratorContext& context, const View& fact_view, const CohortTerms& terms,
                      year_month_day window_start, year_month_day window_end) {
  const std::string& entity = terms.entity;
  // Checked before the lifespan search, so a missing entity on the fact view reports that error
  // rather than a missing lifespan.
  if (!find_entity(fact_view, entity))
    throw query_error("shift `comparable_by: " + entity +
                      "` names an entity that is not on the queried view '" + fact_view.name + "'");
  const auto [owner, owner_entity] = lifespan_source(context.engine, entity);
  if (!owner)
    throw query_error("shift `comparable_by: " + entity + "` requires entity '" + entity +
                      "' to declare a `lifespan`, but none is declared on any view");
  Cohort cohort;
  cohort.entity = entity;
  cohort.owner = owner;
  // Safe to dereference: lifespan_source returns only entities whose lifespan is set.
  cohort.lifespan = &*owner_entity->lifespan;
  // With a maturity, the lower bound moves from the window start by that interval. Without one, a
  // member must simply have started by the window start.
  const year_month_day lower =
      terms.maturity ? moved_by(window_start, *terms.maturity, false) : window_start;
  cohort.lower = iso_date(lower);
  cohort.upper = iso_date(window_end);
  // When `from` is absent, no subquery is built and the lifespan is read in place through the
  // owner view.
  if (cohort.lifespan->from)
    prepare_lifespan_subquery(context, fact_view, *cohort.lifespan, cohort);
  return cohort;
}

std::optional<std::string> cohort_view(const Cohort& cohort) {
  // A subquery means the lifespan comes from another view, so the base statement needs no extra
  // view join.
  if (cohort.subquery) return std::nullopt;
  return cohort.owner->name;
}

void add_cohort_condition(GeneratorContext& context, const Cohort& cohort, const View& fact_view,
                          const AliasMap& aliases, const EntityMap& entities,
                          Statement& statement) {
  const Dialect dialect = context.dialect;
  const Lifespan& lifespan = *cohort.lifespan;
  if (!cohort.subquery) {
    // The caller must have joined the view named by cohort_view into the plan; otherwise this
    // lookup fails.
    const std::string* alias = aliases.find(cohort.owner->name);
    if (!alias)
      throw query_error("lifespan view '" + cohort.owner->name +
                        "' could not be joined for the cohort predicate");
    std::string start;
    append_rendered(context, *alias, lifespan.start, entities, start);
    std::optional<std::string> end;
    if (lifespan.end) append_rendered(context, *alias, *lifespan.end, entities, end.emplace());
    statement.add_where(cohort_condition(dialect, start, end, cohort, true));
    return;
  }
  const std::string& name = cohort.subquery_name;
  BoundSql on;
  for (const auto& [fact_key, from_key] : cohort.key_pairs) {
    // Key pairs (a, x) and (b, y) give `fact.a = sub.x AND fact.b = sub.y`.
    if (!on.empty()) on.text += " AND ";
    on.text +=
        column_of(dialect, fact_view.name, fact_key) + " = " + column_of(dialect, name, from_key);
  }
  // Fact rows with no lifespan row get a NULL start, so the start comparison in WHERE drops them
  // despite the LEFT join.
  statement.add_join("LEFT", Source{TableName{name}, name}, std::move(on));
  std::optional<std::string> end;
  if (lifespan.end) end = column_of(dialect, name, "lifespan_end");
  statement.add_where(
      cohort_condition(dialect, column_of(dialect, name, "lifespan_start"), end, cohort, false));
}

}  // namespace orvane
