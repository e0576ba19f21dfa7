/*
 * Turns engine-neutral requests into the SQL text each dialect needs. Accepted caller names map to
 * a Dialect, and every other function switches on that Dialect to quote identifiers, write
 * placeholders, truncate and zone-convert timestamps, and spell aggregates, casts, intervals and
 * comparisons. Most functions return or append text built from their string arguments. Only
 * granularity and zone texts are checked first; a refused text goes to refuse_in_sql, which throws
 * a query error naming the field. Helpers in the anonymous namespace build the longer forms: the
 * truncation for engines without date_trunc, and enclosing a name with an escape character.
 */
#include "engine/dialect/dialect.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "common/ascii.h"
#include "common/caller_text.h"
#include "common/decimal_text.h"
#include "common/failure.h"
#include "common/unicode.h"
#include "common/value.h"

namespace orvane {
namespace {

using D = Dialect;

// Pairs one accepted caller name with its dialect; several names map to the same dialect.
struct NamedDialect {
  std::string_view name;
  Dialect dialect;
};

// Accepted names, in the order they are tried.
constexpr std::array<NamedDialect, 23> kDialectNames = {{
    {"postgres", D::Postgres},   {"postgresql", D::Postgres},   {"pg", D::Postgres},
    {"mysql", D::Mysql},         {"bigquery", D::Bigquery},     {"bq", D::Bigquery},
    {"snowflake", D::Snowflake}, {"sf", D::Snowflake},          {"duckdb", D::Duckdb},
    {"duck", D::Duckdb},         {"motherduck", D::Duckdb},     {"gsheets", D::Duckdb},
    {"vettra", D::Duckdb},       {"vettra_managed", D::Duckdb}, {"clickhouse", D::Clickhouse},
    {"ch", D::Clickhouse},       {"databricks", D::Databricks}, {"redshift", D::Redshift},
    {"rs", D::Redshift},         {"sqlite", D::Sqlite},         {"domo", D::Domo},
    {"presto", D::Presto},       {"trino", D::Presto},
}};

// Appends the parts one after another, growing `out` at most once.
void append_all(std::string& out, std::initializer_list<std::string_view> parts) {
  std::size_t size = out.size();
  for (std::string_view part : parts) size += part.size();
  out.reserve(size);
  for (std::string_view part : parts) out.append(part);
}

// The parts one after another, in one allocation.
std::string concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  append_all(out, parts);
  return out;
}

// Appends `name` between two `quote` characters, each inner `quote` preceded by `escape`.
void append_enclosed(std::string& out, std::string_view name, char quote, char escape) {
  out.reserve(out.size() + name.size() + 2);
  out += quote;
  // When the name holds no quote character, it is copied whole and the scan below is skipped.
  if (name.find(quote) == std::string_view::npos) {
    out.append(name);
    out += quote;
    return;
  }
  // Copies the text before each quote, then writes escape and quote in its place. For a"b with
  // quote and escape both '"' this gives "a""b"; with escape '\\' it gives "a\"b".
  std::size_t start = 0;
  for (std::size_t at = name.find(quote); at != std::string_view::npos;
       at = name.find(quote, at + 1)) {
    out.append(name.substr(start, at - start));
    out += escape;
    out += quote;
    start = at + 1;
  }
  out.append(name.substr(start));
  out += quote;
}

// Builds a message of the field, the caller's text as a JSON string, and the reason, then throws
// it as a query error; it never returns.
[[noreturn]] void refuse_in_sql(std::string_view field, std::string_view text,
                                std::string_view reason) {
  std::string message(field);
  message += ' ';
  append_json_string(message, caller_text(text));
  message += " cannot be written into SQL: ";
  message += reason;
  throw query_error(std::move(message));
}

// Granularity words are the only request texts written into SQL as they are: bare (BigQuery) or
// between single quotes. Only what a granularity can be passes, so nothing a driver might read
// as a placeholder (?, $1, %s, :p, @p) or a template ({{ }}) reaches the SQL.
void ensure_granularity_word(std::string_view granularity) {
  // An empty granularity passes, since there is no character to refuse.
  for (char c : granularity)
    if (!is_ascii_word(c))
      refuse_in_sql("granularity", granularity, "only letters, digits and underscores are allowed");
}

// Zone names go between single quotes. Every IANA zone name and every UTC offset is letters,
// digits and / _ + - : . alone, with a colon only inside an offset, before a digit, so that no
// named placeholder (:p) can form.
void ensure_zone_name(std::string_view zone) {
  constexpr std::string_view kPunctuation = "/_+-.";
  for (std::size_t i = 0; i < zone.size(); ++i) {
    const char c = zone[i];
    // In +05:30 the colon is followed by a digit and passes; in :p, or as the last character, it
    // is refused.
    const bool offset_colon = c == ':' && i + 1 < zone.size() && is_ascii_digit(zone[i + 1]);
    if (!is_ascii_word(c) && kPunctuation.find(c) == std::string_view::npos && !offset_colon)
      refuse_in_sql("timezone", zone,
                    "only letters, digits and the characters / _ + - : . are allowed, a colon "
                    "only before a digit");
  }
}

// For quarter, month 5 gives (5 - 1) % 3 = 1, so one month is subtracted and the first of that
// month, the quarter start, is formatted. For week, DAYOFWEEK counts Sunday as 1, so the bucket
// starts on the Sunday. Any unlisted granularity falls back to DATE(x), the same as day.
std::string mysql_truncate(std::string_view granularity, std::string_view e) {
  std::string x(e);
  if (granularity == "year") return "DATE_FORMAT(" + x + ", '%Y-01-01')";
  if (granularity == "quarter")
    return "DATE_FORMAT(DATE_SUB(" + x + ", INTERVAL (MONTH(" + x +
           ") - 1) % 3 MONTH), '%Y-%m-01')";
  if (granularity == "month") return "DATE_FORMAT(" + x + ", '%Y-%m-01')";
  if (granularity == "week")
    return "DATE(DATE_SUB(" + x + ", INTERVAL DAYOFWEEK(" + x + ") - 1 DAY))";
  if (granularity == "day") return "DATE(" + x + ")";
  if (granularity == "hour") return "DATE_FORMAT(" + x + ", '%Y-%m-%d %H:00:00')";
  if (granularity == "minute") return "DATE_FORMAT(" + x + ", '%Y-%m-%d %H:%i:00')";
  if (granularity == "second") return "DATE_FORMAT(" + x + ", '%Y-%m-%d %H:%i:%s')";
  return "DATE(" + x + ")";
}

// SQLite has no date_trunc: its date functions with modifiers give the same bucket starts, as
// dates ('YYYY-MM-DD') down to days and as 'YYYY-MM-DD HH:MM:SS' texts below. Weeks start on
// Monday: six days back, then forward to the next Monday (the day itself when it is one).
std::string sqlite_truncate(std::string_view granularity, std::string_view e) {
  if (granularity == "year") return concat({"date(", e, ", 'start of year')"});
  // Month 5 builds the modifier '-1 months', so the date steps from the first of the month back to
  // the first month of its quarter.
  if (granularity == "quarter")
    return concat({"date(", e, ", 'start of month', '-' || ((CAST(strftime('%m', ", e,
                   ") AS INTEGER) - 1) % 3) || ' months')"});
  if (granularity == "month") return concat({"date(", e, ", 'start of month')"});
  // For a Wednesday, six days back is the previous Thursday, and the next Monday after that is the
  // Monday of the Wednesday's own week.
  if (granularity == "week") return concat({"date(", e, ", '-6 days', 'weekday 1')"});
  if (granularity == "hour") return concat({"strftime('%Y-%m-%d %H:00:00', ", e, ")"});
  if (granularity == "minute") return concat({"strftime('%Y-%m-%d %H:%M:00', ", e, ")"});
  if (granularity == "second") return concat({"strftime('%Y-%m-%d %H:%M:%S', ", e, ")"});
  // Day, and any granularity not listed above, yields the plain date.
  return concat({"date(", e, ")"});
}

// Only the function name is chosen here; an unlisted granularity gets toDate, the same as day.
std::string_view clickhouse_truncate_function(std::string_view granularity) {
  if (granularity == "year") return "toStartOfYear";
  if (granularity == "quarter") return "toStartOfQuarter";
  if (granularity == "month") return "toStartOfMonth";
  if (granularity == "week") return "toMonday";
  if (granularity == "day") return "toDate";
  if (granularity == "hour") return "toStartOfHour";
  if (granularity == "minute") return "toStartOfMinute";
  if (granularity == "second") return "toStartOfSecond";
  return "toDate";
}

}  // namespace

// Every accepted name is ASCII, and lower-casing never turns a character into nothing, so a text
// of more characters than the longest name (four bytes each at most) cannot match; it is not
// lower-cased at all, which keeps a huge name cheap.
std::optional<Dialect> parse_dialect_name(std::string_view name) {
  // Computed at compile time from the table, so a longer accepted name raises the limit with no
  // other edit.
  constexpr std::size_t kLongestName = [] {
    std::size_t longest = 0;
    for (const auto& entry : kDialectNames) longest = std::max(longest, entry.name.size());
    return longest;
  }();
  if (name.size() > 4 * kLongestName) return std::nullopt;
  // Matching happens after lower-casing, so PG and Postgres are accepted; a name with surrounding
  // spaces is not.
  std::string lowered = to_lower_full(name);
  for (const auto& entry : kDialectNames)
    if (entry.name == lowered) return entry.dialect;
  return std::nullopt;
}

// The array is indexed by the enumerator's value, so it must keep the enum's declaration order:
// Postgres at 0 through Presto at 10.
std::string_view dialect_name(Dialect dialect) {
  static constexpr std::string_view names[] = {"postgres", "mysql",      "bigquery",   "snowflake",
                                               "duckdb",   "clickhouse", "databricks", "redshift",
                                               "sqlite",   "domo",       "presto"};
  return names[static_cast<int>(dialect)];
}

// Mysql, Databricks and Domo double a backtick inside the name, Bigquery puts a backslash before
// it, and the rest double a double quote. Snowflake upper-cases the name first, so order_id
// becomes "ORDER_ID".
void append_quoted_identifier(std::string& out, Dialect dialect, std::string_view name) {
  switch (dialect) {
    case D::Mysql:
    case D::Databricks:
    case D::Domo:
      return append_enclosed(out, name, '`', '`');
    case D::Bigquery:
      return append_enclosed(out, name, '`', '\\');
    case D::Snowflake:
      return append_enclosed(out, to_upper_full(name), '"', '"');
    default:
      return append_enclosed(out, name, '"', '"');
  }
}

std::string quoted_identifier(Dialect dialect, std::string_view name) {
  std::string out;
  append_quoted_identifier(out, dialect, name);
  return out;
}

// The dialects listed here get a bare ? from append_placeholder; the others get a numbered or
// named placeholder.
bool uses_positional_placeholders(Dialect dialect) {
  switch (dialect) {
    case D::Mysql:
    case D::Snowflake:
    case D::Databricks:
    case D::Sqlite:
    case D::Domo:
    case D::Presto:
      return true;
    default:
      return false;
  }
}

// The numbered forms differ in base: position 0 becomes $1 for the dollar dialects and @p0 for
// Bigquery; every other dialect gets ? whatever the position.
void append_placeholder(std::string& out, Dialect dialect, std::size_t position) {
  switch (dialect) {
    case D::Postgres:
    case D::Duckdb:
    case D::Clickhouse:
    case D::Redshift:
      out += '$';
      return append_decimal(out, position + 1);
    case D::Bigquery:
      out.append("@p");
      return append_decimal(out, position);
    default:
      out += '?';
      return;
  }
}

PlaceholderEnclosure numeric_placeholder_enclosure(Dialect dialect) {
  // Only Sqlite wraps the placeholder, as CAST(? AS NUMERIC); every other dialect gets two empty
  // views.
  if (dialect == D::Sqlite) return {"CAST(", " AS NUMERIC)"};
  return {};
}

void append_truncated_to_granularity(std::string& out, Dialect dialect,
                                     std::string_view granularity, std::string_view expression) {
  // The check runs before the switch, so every dialect refuses the same texts, including those
  // that write the granularity bare or upper-cased.
  ensure_granularity_word(granularity);
  switch (dialect) {
    case D::Postgres:
    case D::Duckdb:
    case D::Databricks:
    case D::Redshift:
      // Granularity month over created_at gives date_trunc('month', created_at).
      return append_all(out, {"date_trunc('", granularity, "', ", expression, ")"});
    case D::Sqlite:
      out.append(sqlite_truncate(granularity, expression));
      return;
    case D::Snowflake:
    case D::Presto:
      return append_all(out, {"DATE_TRUNC('", granularity, "', ", expression, ")"});
    case D::Bigquery:
      // Bigquery takes the part as a bare keyword, so month is written as MONTH with no quotes.
      return append_all(out,
                        {"TIMESTAMP_TRUNC(", expression, ", ", to_upper_full(granularity), ")"});
    case D::Mysql:
    case D::Domo:
      out.append(mysql_truncate(granularity, expression));
      return;
    case D::Clickhouse:
      return append_all(out, {clickhouse_truncate_function(granularity), "(", expression, ")"});
  }
  // Reached only for a value outside the enumerators; the expression is then appended untruncated.
  out.append(expression);
}

std::string convert_time_zone(Dialect dialect, std::string_view expression, std::string_view zone) {
  // The zone is checked before the UTC shortcut, so even that text must pass.
  ensure_zone_name(zone);
  std::string e(expression), z(zone);
  // Only the exact text UTC skips conversion; utc or Etc/UTC go through the switch like any other
  // zone.
  if (zone == "UTC") return e;
  switch (dialect) {
    case D::Postgres:
    case D::Redshift:
      return "(" + e + "::timestamptz AT TIME ZONE '" + z + "')";
    case D::Mysql:
      return "CONVERT_TZ(" + e + ", 'UTC', '" + z + "')";
    case D::Bigquery:
      return "DATETIME(" + e + ", '" + z + "')";
    case D::Snowflake:
      return "CONVERT_TIMEZONE('UTC', '" + z + "', " + e + "::TIMESTAMP_NTZ)";
    case D::Duckdb:
      return "timezone('" + z + "', " + e + "::TIMESTAMPTZ)";
    case D::Clickhouse:
      return "toTimeZone(" + e + ", '" + z + "')";
    case D::Databricks:
      return "from_utc_timestamp(" + e + ", '" + z + "')";
    case D::Presto:
      return "(" + e + " AT TIME ZONE '" + z + "')";
    // Sqlite and Domo return the expression unconverted, as for UTC.
    case D::Sqlite:
    case D::Domo:
      return e;
  }
  // Reached only for a value outside the enumerators.
  return e;
}

// Dialects without a listed approximate form fall back to an exact COUNT(DISTINCT ...).
std::string approximate_count_distinct(Dialect dialect, std::string_view expression) {
  switch (dialect) {
    case D::Bigquery:
    case D::Snowflake:
    case D::Databricks:
    case D::Presto:
      return concat({"APPROX_COUNT_DISTINCT(", expression, ")"});
    case D::Redshift:
      return concat({"APPROXIMATE COUNT(DISTINCT ", expression, ")"});
    case D::Clickhouse:
      return concat({"uniqHLL12(", expression, ")"});
    default:
      return concat({"COUNT(DISTINCT ", expression, ")"});
  }
}

// Yields none for the five dialects that break out of the switch, and for a value outside the
// enumerators.
std::optional<std::string> exact_median(Dialect dialect, std::string_view value) {
  switch (dialect) {
    case D::Clickhouse:
      // The plain quantile is refused on Decimal columns; this one interpolates like
      // PERCENTILE_CONT.
      return concat({"quantileExactInclusive(0.5)(toFloat64(", value, "))"});
    case D::Duckdb:
      // Over a DECIMAL column DuckDB keeps the column's scale and rounds the midpoint.
      return concat({"PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY CAST(", value, " AS DOUBLE))"});
    case D::Postgres:
    case D::Snowflake:
    case D::Databricks:
    case D::Redshift:
      return concat({"PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY ", value, ")"});
    case D::Mysql:
    case D::Bigquery:
    case D::Sqlite:
    case D::Domo:
    case D::Presto:
      break;
  }
  return std::nullopt;
}

std::string add_interval(Dialect dialect, std::string_view date_expression, std::int64_t count,
                         std::string_view unit) {
  // The count is written in decimal, so a negative count subtracts: -1 with unit day gives
  // INTERVAL '-1 day' on the first three dialects and DATEADD(day, -1, d) on Snowflake.
  std::string d(date_expression), n = std::to_string(count), u(unit);
  switch (dialect) {
    case D::Postgres:
    case D::Duckdb:
    case D::Redshift:
      // Adding an interval to a date gives a timestamp on these engines, so the sum is cast back
      // to a date.
      return cast_to_date(dialect, "(" + d + " + INTERVAL '" + n + " " + u + "')");
    case D::Mysql:
    case D::Domo:
    case D::Bigquery:
      // The unit is upper-cased, so month is written as MONTH.
      return "DATE_ADD(" + d + ", INTERVAL " + n + " " + to_upper_full(u) + ")";
    case D::Snowflake:
      return "DATEADD(" + u + ", " + n + ", " + d + ")";
    case D::Clickhouse:
      // Only month is recognised here; any other unit is added as days.
      return std::string(unit == "month" ? "addMonths" : "addDays") + "(" + d + ", " + n + ")";
    case D::Databricks:
      return unit == "month" ? "add_months(" + d + ", " + n + ")"
                             : "date_add(" + d + ", " + n + ")";
    case D::Sqlite:
      // An s is appended to the unit, so count 3 with unit month gives the modifier '+3 months'.
      return "date(" + d + ", '+" + n + " " + u + "s')";
    case D::Presto:
      // Here the unit is a quoted string argument, as in date_add('month', 3, d).
      return "date_add('" + u + "', " + n + ", " + d + ")";
  }
  return d;
}

std::string cast_to_date(Dialect dialect, std::string_view expression) {
  // Clickhouse uses toDate; every other dialect uses a standard CAST to DATE.
  if (dialect == D::Clickhouse) return "toDate(" + std::string(expression) + ")";
  return "CAST(" + std::string(expression) + " AS DATE)";
}

std::string cast_to_real(Dialect dialect, std::string_view expression) {
  switch (dialect) {
    case D::Clickhouse:
      return concat({"toFloat64(", expression, ")"});
    case D::Postgres:
    case D::Redshift:
      return concat({"CAST(", expression, " AS DOUBLE PRECISION)"});
    case D::Sqlite:
      return concat({"CAST(", expression, " AS REAL)"});
    case D::Bigquery:
      return concat({"CAST(", expression, " AS FLOAT64)"});
    default:
      return concat({"CAST(", expression, " AS DOUBLE)"});
  }
}

// Puts the text between single quotes and casts it, giving CAST('text' AS DATE), or toDate('text')
// on Clickhouse.
std::string date_literal(Dialect dialect, std::string_view text) {
  return cast_to_date(dialect, "'" + std::string(text) + "'");
}

// The comparison counts two NULLs as equal, and NULL as unequal to any value.
std::string null_safe_equals(Dialect dialect, std::string_view left, std::string_view right) {
  std::string l(left), r(right);
  switch (dialect) {
    case D::Postgres:
    case D::Bigquery:
    case D::Snowflake:
    case D::Duckdb:
    case D::Presto:
      return l + " IS NOT DISTINCT FROM " + r;
    case D::Mysql:
    case D::Databricks:
      return l + " <=> " + r;
    case D::Clickhouse:
    case D::Redshift:
    case D::Domo:
      // Without a null-safe operator, the test is spelled out, and each operand is written twice
      // into the SQL.
      return "(" + l + " = " + r + " OR (" + l + " IS NULL AND " + r + " IS NULL))";
    case D::Sqlite:
      return l + " IS " + r;
  }
  // Reached only for a value outside the enumerators.
  return l + " = " + r;
}

std::string nullable_for_outer_join(Dialect dialect, std::string_view expression) {
  if (dialect == D::Clickhouse) return "toNullable(" + std::string(expression) + ")";
  return std::string(expression);
}

std::string_view population_stddev_function(Dialect dialect) {
  switch (dialect) {
    case D::Mysql:
      return "STDDEV";
    case D::Clickhouse:
      return "stddevPop";
    default:
      return "STDDEV_POP";
  }
}

bool has_regression_functions(Dialect dialect) {
  switch (dialect) {
    case D::Mysql:
    case D::Clickhouse:
    case D::Sqlite:
    case D::Domo:
      return false;
    default:
      return true;
  }
}

}  // namespace orvane
