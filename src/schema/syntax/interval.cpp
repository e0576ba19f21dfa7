/*
 * Parses interval text such as "3 months" into a count and a calendar unit, and describes units by
 * measure, length and name. parse_interval splits the text on Unicode white space, reads the first
 * piece as a signed 64-bit decimal and the second through parse_calendar_unit. Any problem throws
 * Failure with a message quoting both the piece and the whole text. is_month_based and unit_length
 * together express a unit in months or days, so a quarter is 3 months and a week is 7 days.
 */
#include "schema/syntax/interval.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/unicode.h"

namespace orvane {
namespace {

// Splits on runs of Unicode white space, dropping empty pieces at either end.
std::vector<std::string_view> split_on_whitespace(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  // start is the byte offset where the current non-space piece began, or npos while between
  // pieces.
  std::size_t start = std::string_view::npos;
  while (pos < text.size()) {
    // here is the first byte of the code point; pos is moved past the whole code point, so a
    // multi-byte character never splits a piece.
    const std::size_t here = pos;
    const bool space = is_unicode_whitespace(next_code_point(text, pos));
    if (space && start != std::string_view::npos) {
      parts.push_back(text.substr(start, here - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = here;
    }
  }
  // A piece that runs to the end of the text has no space after it, so it is flushed here; "1
  // year" gives "1" and "year".
  if (start != std::string_view::npos) parts.push_back(text.substr(start));
  return parts;
}

// A signed 64-bit decimal: an optional sign, then one or more ASCII digits, nothing else.
std::optional<std::int64_t> parse_signed_decimal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = text;
  // A lone "-" or "+" leaves digits empty and is rejected, so a sign alone is not a number.
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  // from_chars takes a minus sign but not a plus sign.
  const std::string_view number = negative ? text : digits;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value beyond the 64-bit range, such as 9223372036854775808, makes from_chars report an
  // error, so it yields nothing rather than a wrapped value.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

Interval parse_interval(std::string_view text) {
  const auto parts = split_on_whitespace(text);
  // Exactly two pieces are needed, so both "1year" and "1 calendar year" fail here.
  if (parts.size() != 2)
    throw Failure("invalid interval " + quoted(text) +
                  ": expected \"<int> <unit>\" (e.g. \"1 year\")");
  const auto count = parse_signed_decimal(parts[0]);
  if (!count) throw Failure("invalid interval count " + quoted(parts[0]) + " in " + quoted(text));
  // The sign is checked after parsing so that "-1 day" gets its own message; "-0 day" parses to
  // zero and passes.
  if (*count < 0) throw Failure("interval count must be non-negative, got " + quoted(text));
  const auto unit = parse_calendar_unit(parts[1]);
  if (!unit) throw Failure("unknown interval unit " + quoted(parts[1]) + " in " + quoted(text));
  return Interval{*count, *unit};
}

std::optional<CalendarUnit> parse_calendar_unit(std::string_view text) {
  std::string name = to_lower_full(trim_unicode_whitespace(text));
  // Only one trailing "s" is dropped, so "days" matches "day" but "dayss" does not; a lone "s"
  // becomes empty and matches nothing.
  if (!name.empty() && name.back() == 's') name.pop_back();
  if (name == "day") return CalendarUnit::Day;
  if (name == "week") return CalendarUnit::Week;
  if (name == "month") return CalendarUnit::Month;
  if (name == "quarter") return CalendarUnit::Quarter;
  if (name == "year") return CalendarUnit::Year;
  return std::nullopt;
}

bool is_month_based(CalendarUnit unit) {
  return unit == CalendarUnit::Month || unit == CalendarUnit::Quarter || unit == CalendarUnit::Year;
}

std::int64_t unit_length(CalendarUnit unit) {
  switch (unit) {
    case CalendarUnit::Week:
      return 7;
    case CalendarUnit::Quarter:
      return 3;
    case CalendarUnit::Year:
      return 12;
    case CalendarUnit::Day:
    case CalendarUnit::Month:
      return 1;
  }
  // Reached only for a value outside the five enumerators; it falls back to 1.
  return 1;
}

std::string_view unit_name(CalendarUnit unit) {
  switch (unit) {
    case CalendarUnit::Day:
      return "day";
    case CalendarUnit::Week:
      return "week";
    case CalendarUnit::Month:
      return "month";
    case CalendarUnit::Quarter:
      return "quarter";
    case CalendarUnit::Year:
      return "year";
  }
  // Reached only for a value outside the five enumerators; it falls back to "day".
  return "day";
}

}  // namespace orvane
