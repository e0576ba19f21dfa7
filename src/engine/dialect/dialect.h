// Everything that differs between SQL engines. No other file knows an engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class Dialect {
  Postgres,
  Mysql,
  Bigquery,
  Snowflake,
  Duckdb,
  Clickhouse,
  Databricks,
  Redshift,
  Sqlite,
  Domo,
  Presto
};

// The dialect for a caller's name: full Unicode lower-casing, then exact match against the
// accepted names. No trimming.
std::optional<Dialect> parse_dialect_name(std::string_view name);

// The canonical name ("postgres", "mysql", ...).
std::string_view dialect_name(Dialect dialect);

// Appends `name` as a quoted identifier.
void append_quoted_identifier(std::string& out, Dialect dialect, std::string_view name);
std::string quoted_identifier(Dialect dialect, std::string_view name);

// Whether this dialect's placeholder is a bare "?" (values bind in text order).
bool uses_positional_placeholders(Dialect dialect);

// Appends the placeholder for the parameter at 0-based `position`.
void append_placeholder(std::string& out, Dialect dialect, std::size_t position);
// What is written before and after a placeholder whose value is compared with a number. SQLite
// compares a computed value (an aggregate, an arithmetic expression) with a text parameter as
// text, and every number sorts before every text, so there the value is cast to a number first;
// elsewhere nothing.
struct PlaceholderEnclosure {
  std::string_view before, after;
};
PlaceholderEnclosure numeric_placeholder_enclosure(Dialect dialect);

// Granularity and zone texts are written into SQL, so both throw a query error for a text holding
// anything but what they may hold: letters, digits and underscores for a granularity; letters,
// digits and / _ + - : . for a zone. The truncation is appended to `out`.
void append_truncated_to_granularity(std::string& out, Dialect dialect,
                                     std::string_view granularity, std::string_view expression);
std::string convert_time_zone(Dialect dialect, std::string_view expression, std::string_view zone);

std::string approximate_count_distinct(Dialect dialect, std::string_view expression);
// The exact, interpolating median of `value` over a group; none where the engine has no such
// aggregate (its ordered-set form is missing or only a window function there).
std::optional<std::string> exact_median(Dialect dialect, std::string_view value);
std::string add_interval(Dialect dialect, std::string_view date_expression, std::int64_t count,
                         std::string_view unit);
std::string cast_to_date(Dialect dialect, std::string_view expression);
// The expression as a double-precision floating-point number, so that dividing it never
// truncates as integer or fixed-scale decimal division would.
std::string cast_to_real(Dialect dialect, std::string_view expression);
std::string date_literal(Dialect dialect, std::string_view text);
std::string null_safe_equals(Dialect dialect, std::string_view left, std::string_view right);
// A column that an outer query reads through a LEFT JOIN, which must come back NULL where the
// join finds no row: ClickHouse fills such a row's columns with their type's default (0 for a
// count) unless the column is Nullable.
std::string nullable_for_outer_join(Dialect dialect, std::string_view expression);

// The name of the population standard deviation aggregate (STDDEV_POP, STDDEV, stddevPop).
std::string_view population_stddev_function(Dialect dialect);
// Whether REGR_SLOPE and REGR_INTERCEPT exist as window aggregates.
bool has_regression_functions(Dialect dialect);

}  // namespace orvane
