#include "engine/clauses/row_conditions.h"

#include "common/caller_text.h"
#include "common/failure.h"
#include "common/list_notation.h"
#include "engine/binding/date_range.h"
#include "engine/member_sql/render_template.h"

namespace orvane {
namespace {

// A range that is present but not a start and an end would otherwise drop the condition
// silently and return an unscoped aggregate that reads like a scoped one, so it is refused.
BoundSql date_range_condition(const PreparedTimeDimension& prepared) {
  const std::vector<std::string>& range = *prepared.date_range;
  const TimeDimensionQuery& query = *prepared.query;
  if (range.size() != 2)
    throw query_error("Time dimension '" + caller_text(query.dimension) + "' has a date_range " +
                      caller_text(list_notation(query.date_range.value_or(range))) +
                      " that does not resolve to a start and an end date. Give two dates "
                      "(YYYY-MM-DD) or one relative phrase such as 'last 7 days' or 'this month'.");
  BoundSql condition;
  condition.text.append(prepared.expression).append(" >= ");
  condition.bind(range[0]);
  // The end is inclusive: a bare date takes in the whole day, up to the start of the next.
  std::optional<std::string> after_end = day_after(range[1]);
  condition.text.append(" AND ").append(prepared.expression).append(after_end ? " < " : " <= ");
  condition.bind(after_end ? std::move(*after_end) : range[1]);
  return condition;
}

}  // namespace

void add_segment_conditions(GeneratorContext& context, const std::vector<BoundMember>& segments,
                            const AliasMap& aliases, const EntityMap& entities,
                            Statement& statement) {
  for (const auto& segment : segments) {
    BoundSql condition;
    append_rendered(context, alias_in_query(aliases, segment.view), segment.found.segment->expr,
                    entities, condition.text);
    statement.add_where(std::move(condition));
  }
}

void add_date_range_conditions(const std::vector<PreparedTimeDimension>& time_dimensions,
                               Statement& statement) {
  for (const auto& prepared : time_dimensions)
    if (prepared.date_range) statement.add_where(date_range_condition(prepared));
}

}  // namespace orvane
