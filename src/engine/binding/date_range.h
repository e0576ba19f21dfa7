// Date ranges of time dimensions: relative phrases resolved against today's local date.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/models/query_request.h"

namespace orvane {

// Absent without a date_range; a relative phrase becomes two "%Y-%m-%d" dates; any other list is
// returned unchanged. Reads the host's local date afresh on every call.
std::optional<std::vector<std::string>> resolve_date_range(const TimeDimensionQuery& query);

// The day after a date written year-month-day (surrounding whitespace allowed), as "%Y-%m-%d";
// nothing when the text is not a bare date (a time part, or no date at all). An inclusive end
// given as a bare date takes in its whole day: compared with the start of the next.
std::optional<std::string> day_after(std::string_view text);

// A time dimension must group (granularity) or filter (date_range); otherwise a query error.
void check_time_dimension(const TimeDimensionQuery& query,
                          const std::optional<std::vector<std::string>>& resolved);

}  // namespace orvane
