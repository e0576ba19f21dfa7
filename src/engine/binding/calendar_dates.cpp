/*
 * Reads calendar dates written year-month-day and moves them by intervals counted in months or
 * days, keeping every result within the four-digit years a statement can hold. parse_calendar_date
 * reads only the first ten characters and then checks that the date exists. moved_by refuses an
 * interval too large for the range before doing any arithmetic. It then moves the date by months
 * through months_moved, or by days on the system day count, and refuses a result outside years 0
 * to 9999. These failures, and interval parse failures, all surface as query errors.
 */
#include "engine/binding/calendar_dates.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "common/ascii.h"
#include "common/decimal_text.h"
#include "common/failure.h"
#include "common/iso_date.h"

namespace orvane {
namespace {

using std::chrono::year_month_day;

constexpr int kFirstYear = 0;
constexpr int kLastYear = 9999;
// Every date that can be written lies within this many months, or days, of any other; a larger
// amount leaves the range whatever the date, and is refused before it could overflow.
constexpr std::int64_t kMonthsInRange = (kLastYear - kFirstYear + 1) * 12;
// That is 120000 months and 3720000 days. moved_by checks the count against these limits so that
// the product it computes stays within them.
constexpr std::int64_t kDaysInRange = kMonthsInRange * 31;

// One to `max_digits` ASCII digits at `pos`.
std::optional<unsigned> read_digits(std::string_view text, std::size_t& pos, std::size_t min_digits,
                                    std::size_t max_digits) {
  const std::size_t start = pos;
  unsigned value = 0;
  // Reading stops after max_digits digits even when more follow, and leaves pos on the extra digit
  // for the caller to reject.
  while (pos < text.size() && pos - start < max_digits && is_ascii_digit(text[pos]))
    value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
  if (pos - start < min_digits) return std::nullopt;
  return value;
}

std::optional<year_month_day> read_date(std::string_view text) {
  std::size_t pos = 0;
  const auto year = read_digits(text, pos, 4, 4);
  // The year takes exactly four digits and the month and day take one or two, so "2024-2-5" reads
  // but "24-02-05" does not.
  if (!year || pos >= text.size() || text[pos++] != '-') return std::nullopt;
  const auto month = read_digits(text, pos, 1, 2);
  if (!month || pos >= text.size() || text[pos++] != '-') return std::nullopt;
  const auto day = read_digits(text, pos, 1, 2);
  if (!day || pos != text.size()) return std::nullopt;
  const year_month_day date{std::chrono::year{static_cast<int>(*year)}, std::chrono::month{*month},
                            std::chrono::day{*day}};
  // ok() rejects month 0 or 13 and days past the end of the month, such as 2023-02-29.
  if (!date.ok()) return std::nullopt;
  return date;
}

[[noreturn]] void reject_moved_date(year_month_day date, const Interval& interval, bool forward) {
  std::string amount;
  append_decimal(amount, static_cast<std::uint64_t>(interval.count));
  throw query_error("date " + iso_date(date) + (forward ? " plus " : " minus ") + amount + " " +
                    std::string(unit_name(interval.unit)) +
                    " falls outside the dates a statement can hold (0000-01-01 to 9999-12-31)");
}

bool writable(year_month_day date) {
  const int year = static_cast<int>(date.year());
  return year >= kFirstYear && year <= kLastYear;
}

year_month_day months_moved(year_month_day date, std::int64_t months) {
  const std::int64_t index = static_cast<std::int64_t>(static_cast<int>(date.year())) * 12 +
                             static_cast<unsigned>(date.month()) - 1 + months;
  // Flooring division keeps month indexes before year 0 in their own year.
  const std::int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
  // Example: 2024-01-31 plus one month gives index 24289, year 2024 and month 2; February 2024
  // ends on the 29th, so the day becomes 29. Going back one month from January of year 0 gives
  // index -1, year -1 and month 12.
  const auto month = static_cast<unsigned>(index - year * 12 + 1);
  const std::chrono::year_month target{std::chrono::year{static_cast<int>(year)},
                                       std::chrono::month{month}};
  const std::chrono::day last = std::chrono::year_month_day_last{target / std::chrono::last}.day();
  return target / std::min(date.day(), last);
}

}  // namespace

year_month_day parse_calendar_date(std::string_view text) {
  // Only the first ten characters are read, so a trailing time as in "2024-02-05T10:00" is
  // accepted. "2024-2-5 10:00" fails, because the cut falls inside its time part and gives
  // "2024-2-5 1".
  const auto date = read_date(text.substr(0, 10));
  if (!date) throw query_error("invalid date '" + std::string(text) + "': expected YYYY-MM-DD");
  return *date;
}

Interval parse_query_interval(std::string_view text) {
  try {
    return parse_interval(text);
  } catch (const Failure& failure) {
    // Only the message of the original failure carries over.
    throw query_error(std::string(failure.message()));
  }
}

year_month_day moved_by(year_month_day date, const Interval& interval, bool forward) {
  const bool monthly = is_month_based(interval.unit);
  const std::int64_t per_count = unit_length(interval.unit);
  const std::int64_t limit = monthly ? kMonthsInRange : kDaysInRange;
  // The count is checked by division before any multiplication: with the limit in the same unit as
  // per_count, count times per_count then cannot exceed the limit.
  if (interval.count > limit / per_count) reject_moved_date(date, interval, forward);
  const std::int64_t amount = (forward ? 1 : -1) * interval.count * per_count;
  const year_month_day moved =
      monthly ? months_moved(date, amount)
              : year_month_day{std::chrono::sys_days{date} + std::chrono::days{amount}};
  // A move within the limit can still leave years 0 to 9999, for example 9999-12-01 plus one
  // month.
  if (!writable(moved)) reject_moved_date(date, interval, forward);
  return moved;
}

}  // namespace orvane
