// Intervals such as "1 year": a non-negative count of calendar units.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvane {

enum class CalendarUnit { Day, Week, Month, Quarter, Year };

// Trimmed, lower-cased, one trailing "s" dropped, then matched against the five unit names.
std::optional<CalendarUnit> parse_calendar_unit(std::string_view text);

struct Interval {
  std::int64_t count = 0;
  CalendarUnit unit = CalendarUnit::Day;
};

// Reads "<count> <unit>" (a shift's `by` or `maturity`). Throws Failure with the message alone;
// callers add whatever context or prefix they report it under.
Interval parse_interval(std::string_view text);

// Month, quarter and year are counted in months; day and week in days.
bool is_month_based(CalendarUnit unit);
// The unit's length in its own measure: 1, 3 or 12 months; 1 or 7 days.
std::int64_t unit_length(CalendarUnit unit);

// "day", "week", "month", "quarter" or "year".
std::string_view unit_name(CalendarUnit unit);

}  // namespace orvane
