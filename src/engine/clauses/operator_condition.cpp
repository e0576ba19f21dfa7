#include "engine/clauses/operator_condition.h"

#include <optional>

#include "common/caller_text.h"
#include "common/failure.h"
#include "engine/binding/date_range.h"

namespace orvane {
namespace {

using Op = FilterOperator;

// The condition being written: `out` below is its text, and a value bound through the binder
// takes its place where that text ends.
struct Binder {
  BoundSql& condition;
  Dialect dialect;
  // The member is a number (a measure or a number dimension): its equality and order
  // comparisons read the bound text as a number.
  bool numeric_member;

  // Binds `value` where the text ends; `as_number` when the member compares as a number.
  void bind(std::string value, bool as_number = false) {
    const PlaceholderEnclosure enclosure =
        as_number ? numeric_placeholder_enclosure(dialect) : PlaceholderEnclosure{};
    condition.text.append(enclosure.before);
    condition.bind(std::move(value));
    condition.text.append(enclosure.after);
  }
};

// "member op placeholder", binding `value`.
void append_comparison(std::string& out, std::string_view member, std::string_view op,
                       Binder& binder, std::string value, bool as_number = false) {
  out.append(member).append(" ").append(op).append(" ");
  binder.bind(std::move(value), as_number);
}

// equals / notEquals: one value compares, several form a list.
void append_membership(std::string& out, Binder& binder, std::string_view member,
                       const std::vector<std::string>& values, bool negated) {
  if (values.size() == 1)
    return append_comparison(out, member, negated ? "<>" : "=", binder, values[0],
                             binder.numeric_member);
  out.append(member).append(negated ? " NOT IN (" : " IN (");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out.append(", ");
    binder.bind(values[i], binder.numeric_member);
  }
  out.append(")");
}

struct LikePattern {
  std::string_view prefix, suffix;
  bool negated;
};

std::optional<LikePattern> like_pattern(Op op) {
  switch (op) {
    case Op::Contains:
      return LikePattern{"%", "%", false};
    case Op::NotContains:
      return LikePattern{"%", "%", true};
    case Op::StartsWith:
      return LikePattern{"", "%", false};
    case Op::NotStartsWith:
      return LikePattern{"", "%", true};
    case Op::EndsWith:
      return LikePattern{"%", "", false};
    case Op::NotEndsWith:
      return LikePattern{"%", "", true};
    default:
      return std::nullopt;
  }
}

// One LIKE per value, each bound before the next; always parenthesised.
void append_like_condition(std::string& out, Binder& binder, std::string_view member,
                           const std::vector<std::string>& values, const LikePattern& pattern) {
  out.append("(");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out.append(pattern.negated ? " AND " : " OR ");
    std::string value;
    value.reserve(values[i].size() + 2);
    value.append(pattern.prefix).append(values[i]).append(pattern.suffix);
    append_comparison(out, member, pattern.negated ? "NOT LIKE" : "LIKE", binder, std::move(value));
  }
  out.append(")");
}

std::optional<std::string_view> single_value_comparison(Op op) {
  switch (op) {
    case Op::Gt:
      return ">";
    case Op::Gte:
    case Op::AfterOrOnDate:
      return ">=";
    case Op::Lt:
    case Op::BeforeDate:
      return "<";
    case Op::Lte:
      return "<=";
    default:
      return std::nullopt;
  }
}

// An inclusive or exclusive bound on a date: given as a bare date, the value is compared as the
// start of the next day (`next_day_op`), so timestamps during the day itself count as on it; a
// value with a time part keeps `plain_op`.
void append_whole_day_bound(std::string& out, Binder& binder, std::string_view member,
                            const std::string& value, std::string_view next_day_op,
                            std::string_view plain_op) {
  if (std::optional<std::string> next = day_after(value))
    return append_comparison(out, member, next_day_op, binder, std::move(*next));
  append_comparison(out, member, plain_op, binder, value);
}

void append_date_range(std::string& out, Binder& binder, std::string_view member,
                       const std::vector<std::string>& values, bool negated) {
  if (values.size() != 2)
    throw query_error(negated ? "notInDateRange requires exactly 2 values"
                              : "inDateRange requires exactly 2 values");
  if (negated) {
    out.append("(");
    append_comparison(out, member, "<", binder, values[0]);
    out.append(" OR ");
    append_whole_day_bound(out, binder, member, values[1], ">=", ">");
    out.append(")");
    return;
  }
  append_comparison(out, member, ">=", binder, values[0]);
  out.append(" AND ");
  append_whole_day_bound(out, binder, member, values[1], "<", "<=");
}

void append_on_the_date(std::string& out, Binder& binder, std::string_view member,
                        const std::string& value) {
  append_comparison(out, member, ">=", binder, value);
  out.append(" AND ");
  append_comparison(out, member, "<", binder, day_after(value).value_or(value));
}

[[noreturn]] void missing_values(std::string_view member_path, Op op, std::string_view needed) {
  throw query_error("Filter on '" + caller_text(member_path) + "' with operator '" +
                    std::string(spelling(op)) + "' has no values: it needs " + std::string(needed) +
                    ".");
}

}  // namespace

void append_operator_condition(BoundSql& condition, Dialect dialect, std::string_view member_sql,
                               bool numeric_member, FilterOperator op,
                               const std::vector<std::string>& values,
                               std::string_view member_path) {
  Binder binder{condition, dialect, numeric_member};
  std::string& out = condition.text;
  if (op == Op::Set) {
    out.append(member_sql).append(" IS NOT NULL");
    return;
  }
  if (op == Op::NotSet) {
    out.append(member_sql).append(" IS NULL");
    return;
  }
  if (op == Op::InDateRange || op == Op::NotInDateRange)
    return append_date_range(out, binder, member_sql, values, op == Op::NotInDateRange);
  if (op == Op::Equals || op == Op::NotEquals) {
    if (values.empty()) missing_values(member_path, op, "at least one value");
    return append_membership(out, binder, member_sql, values, op == Op::NotEquals);
  }
  if (auto pattern = like_pattern(op)) {
    if (values.empty()) missing_values(member_path, op, "at least one value");
    return append_like_condition(out, binder, member_sql, values, *pattern);
  }
  if (values.empty()) missing_values(member_path, op, "a value");
  if (op == Op::OnTheDate) return append_on_the_date(out, binder, member_sql, values[0]);
  if (op == Op::BeforeOrOnDate)
    return append_whole_day_bound(out, binder, member_sql, values[0], "<", "<=");
  if (op == Op::AfterDate)
    return append_whole_day_bound(out, binder, member_sql, values[0], ">=", ">");
  append_comparison(out, member_sql, *single_value_comparison(op), binder, values[0],
                    numeric_member);
}

}  // namespace orvane
