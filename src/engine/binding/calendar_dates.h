// Calendar dates of shift windows: read from "YYYY-MM-DD" and moved by intervals.
#pragma once

#include <chrono>
#include <string_view>

#include "schema/syntax/interval.h"

namespace orvane {

// The first ten characters of the text (all of a shorter one) read as year-month-day, the year
// in four digits. Throws a query error naming the whole text otherwise.
std::chrono::year_month_day parse_calendar_date(std::string_view text);

// parse_interval, its message reported as a query error.
Interval parse_query_interval(std::string_view text);

// The date moved forward (or back) by the interval. Months move year and month and keep the day,
// clamped to the last day of the target month, so 31 January plus one month is the last day of
// February. Only dates with four-digit years can be written into a statement: a result outside
// 0000-01-01 to 9999-12-31 is a query error.
std::chrono::year_month_day moved_by(std::chrono::year_month_day date, const Interval& interval,
                                     bool forward);

}  // namespace orvane
