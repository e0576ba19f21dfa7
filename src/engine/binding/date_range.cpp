/*
 * Turns the date_range of a time dimension into concrete dates when it is a single relative
 * phrase, and supplies helpers that finish date ranges. resolve_date_range trims and lowercases
 * the phrase and reads today's local date. It tries the fixed phrases of resolve_named_period
 * before the "last N <unit>" form of resolve_last_n, and passes through untouched anything neither
 * of them recognises. day_after turns an inclusive bare-date end into the next day's date.
 * check_time_dimension refuses a time dimension that neither groups nor filters.
 */
#include "engine/binding/date_range.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <utility>

#include "common/ascii.h"
#include "common/caller_text.h"
#include "common/failure.h"
#include "common/iso_date.h"
#include "common/unicode.h"

namespace orvane {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

using DatePair = std::pair<sys_days, sys_days>;

// Dates are written with four-digit years; a start before year 0 cannot be written.
constexpr int kEarliestYear = 0;

// Today's date in the host's local time zone, from the clock as it reads now; the zone setting
// is read again as well, so a changed TZ takes effect.
year_month_day local_today() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  tzset();
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
  return year_month_day{std::chrono::year{local.tm_year + 1900},
                        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

std::optional<int> read_number(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number. from_chars accepts a leading minus, so "-5" reads as -5 and
  // is left to the caller's range checks.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

sys_days first_of_month(year_month_day date) {
  return sys_days{date.year() / date.month() / std::chrono::day{1}};
}

sys_days first_of_quarter(year_month_day date) {
  // Example: May (5) gives (4 / 3) * 3 + 1 = 4, so that quarter starts on 1 April.
  unsigned quarter_month = (static_cast<unsigned>(date.month()) - 1) / 3 * 3 + 1;
  return sys_days{date.year() / std::chrono::month{quarter_month} / std::chrono::day{1}};
}

sys_days months_later(sys_days first_of_month, int count) {
  // Adding months to a first of month always gives a valid date, since every month has a first
  // day.
  return sys_days{year_month_day{first_of_month} + std::chrono::months{count}};
}

sys_days monday_of_week(sys_days date) {
  // iso_encoding runs from 1 for Monday to 7 for Sunday, so a Sunday steps back six days.
  unsigned since_monday = std::chrono::weekday{date}.iso_encoding() - 1;
  return date - days{since_monday};
}

// The fixed phrases, each a period relative to today.
std::optional<DatePair> resolve_named_period(std::string_view phrase, year_month_day today) {
  sys_days t{today};
  // Each phrase must equal the trimmed, lowercased text exactly, and both ends of every pair are
  // inclusive.
  if (phrase == "today") return DatePair{t, t};
  if (phrase == "yesterday") return DatePair{t - days{1}, t - days{1}};
  sys_days monday = monday_of_week(t);
  // Weeks run Monday to Sunday, and last week ends the day before this Monday.
  if (phrase == "this week") return DatePair{monday, monday + days{6}};
  if (phrase == "last week") return DatePair{monday - days{7}, monday - days{1}};
  sys_days month_start = first_of_month(today);
  // The last day of a month is the day before the next month's first.
  if (phrase == "this month") return DatePair{month_start, months_later(month_start, 1) - days{1}};
  if (phrase == "last month") return DatePair{months_later(month_start, -1), month_start - days{1}};
  sys_days quarter_start = first_of_quarter(today);
  if (phrase == "this quarter")
    return DatePair{quarter_start, months_later(quarter_start, 3) - days{1}};
  if (phrase == "last quarter")
    return DatePair{months_later(quarter_start, -3), quarter_start - days{1}};
  auto year = today.year();
  using std::chrono::December;
  using std::chrono::January;
  if (phrase == "this year")
    return DatePair{sys_days{year / January / 1}, sys_days{year / December / 31}};
  auto last_year = year - std::chrono::years{1};
  if (phrase == "last year")
    return DatePair{sys_days{last_year / January / 1}, sys_days{last_year / December / 31}};
  return std::nullopt;
}

// Consumes a run of at least one white-space character.
bool skip_whitespace_run(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  while (pos < text.size()) {
    std::size_t next = pos;
    // next_code_point advances only the copy, so pos moves past a character only when it is white
    // space.
    if (!is_unicode_whitespace(next_code_point(text, next))) break;
    pos = next;
  }
  return pos > start;
}

// A count of ASCII digits that fits 64 bits; a count written otherwise does not resolve.
std::optional<std::uint64_t> read_count(std::string_view text, std::size_t& pos) {
  std::size_t start = pos;
  std::uint64_t count = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  bool overflow = false;
  for (; pos < text.size() && is_ascii_digit(text[pos]); ++pos) {
    auto digit = static_cast<std::uint64_t>(text[pos] - '0');
    // Once a digit would carry the count past 2^64 - 1 the flag is set, but the loop still reads
    // the remaining digits.
    if (count > (kMax - digit) / 10) overflow = true;
    count = count * 10 + digit;
  }
  if (pos == start || overflow) return std::nullopt;
  return count;
}

// The start of `last N <unit>` (N counted back from today), or nothing when the unit is not
// known or that day precedes the earliest writable date; the day of month is capped at 28 for
// months and years.
std::optional<sys_days> start_of_last(std::uint64_t count, std::string_view unit,
                                      year_month_day today) {
  sys_days t{today};
  auto available_days =
      static_cast<std::uint64_t>((t - sys_days{std::chrono::year{kEarliestYear} / 1 / 1}).count());
  if (unit == "day" || unit == "days") {
    if (count > available_days) return std::nullopt;
    return t - days{static_cast<std::int64_t>(count)};
  }
  if (unit == "week" || unit == "weeks") {
    if (count > available_days / 7) return std::nullopt;
    return t - days{static_cast<std::int64_t>(count) * 7};
  }
  // Capping the day at 28 keeps the start valid in any month.
  auto capped_day = std::min(today.day(), std::chrono::day{28});
  auto months_since_origin =
      static_cast<std::uint64_t>(static_cast<int>(today.year()) - kEarliestYear) * 12 +
      static_cast<unsigned>(today.month()) - 1;
  if (unit == "month" || unit == "months") {
    if (count > months_since_origin) return std::nullopt;
    // Example: today 2024-03-31 with "last 1 month" gives 24290 months since the origin and 24289
    // after counting back. That is year 2024 and month 2, with the day capped to 28, so the start
    // is 2024-02-28.
    auto months = static_cast<int>(months_since_origin - count);
    return sys_days{std::chrono::year{kEarliestYear + months / 12} /
                    std::chrono::month{static_cast<unsigned>(months % 12 + 1)} / capped_day};
  }
  if (unit != "year" && unit != "years") return std::nullopt;
  if (count > months_since_origin / 12) return std::nullopt;
  auto start_year = today.year() - std::chrono::years{static_cast<int>(count)};
  // The start is the same month of the earlier year with the capped day, so 2024-02-29 counted
  // back one year starts on 2023-02-28.
  return sys_days{start_year / today.month() / capped_day};
}

// `last N <unit>`: runs of white space between the words, ending yesterday.
std::optional<DatePair> resolve_last_n(std::string_view phrase, year_month_day today) {
  constexpr std::string_view kLast = "last";
  // Both runs of white space are required, and the unit is all the text after the second run, so
  // "last 7 days" resolves while "last7 days" does not.
  if (phrase.substr(0, kLast.size()) != kLast) return std::nullopt;
  std::size_t pos = kLast.size();
  if (!skip_whitespace_run(phrase, pos)) return std::nullopt;
  std::optional<std::uint64_t> count = read_count(phrase, pos);
  if (!count || !skip_whitespace_run(phrase, pos)) return std::nullopt;
  std::optional<sys_days> start = start_of_last(*count, phrase.substr(pos), today);
  if (!start) return std::nullopt;
  // The range ends yesterday whatever the unit: on 2024-03-10, "last 7 days" gives 2024-03-03 to
  // 2024-03-09.
  return DatePair{*start, sys_days{today} - days{1}};
}

}  // namespace

std::optional<std::vector<std::string>> resolve_date_range(const TimeDimensionQuery& query) {
  if (!query.date_range) return std::nullopt;
  const std::vector<std::string>& range = *query.date_range;
  // Lists of any other length, the empty list included, pass through unchanged.
  if (range.size() != 1) return range;
  std::string phrase = to_lower_full(trim_unicode_whitespace(range.front()));
  year_month_day today = local_today();
  std::optional<DatePair> dates = resolve_named_period(phrase, today);
  if (!dates) dates = resolve_last_n(phrase, today);
  // An unrecognised phrase comes back as the caller wrote it, not in its trimmed lowercase form.
  if (!dates) return range;
  return std::vector<std::string>{iso_date(year_month_day{dates->first}),
                                  iso_date(year_month_day{dates->second})};
}

std::optional<std::string> day_after(std::string_view text) {
  text = trim_unicode_whitespace(text);
  // The search starts after the first character, so a leading minus is not taken for the year
  // separator; such a year then reads as negative and is refused.
  std::size_t first = text.find('-', 1);
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::string_view month_text = text.substr(first + 1, second - first - 1);
  std::string_view day_text = text.substr(second + 1);
  // Month and day may hold at most two characters, which rejects text with a time part after the
  // day, such as "2024-01-05 10:00".
  if (month_text.size() > 2 || day_text.size() > 2) return std::nullopt;
  auto year = read_number(text.substr(0, first));
  auto month = read_number(month_text);
  auto day = read_number(day_text);
  // The year itself has no fixed digit count, so "24-1-5" reads as year 24.
  if (!year || !month || !day || *month < 1 || *day < 1 || *year < 0 || *year > 9999)
    return std::nullopt;
  year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                      std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  // Example: "2024-12-31" gives 2025-01-01 once the day is added.
  return iso_date(year_month_day{sys_days{date} + days{1}});
}

void check_time_dimension(const TimeDimensionQuery& query,
                          const std::optional<std::vector<std::string>>& resolved) {
  // resolved is absent only when the query had no date_range, because resolve_date_range returns a
  // list for any date_range that is present.
  if (!query.granularity && !resolved)
    throw query_error("Time dimension '" + caller_text(query.dimension) +
                      "' has neither a granularity nor a date_range, so it would not affect the "
                      "query at all. Set a granularity to group by it, set a date_range to filter "
                      "by it, or drop it -- otherwise the result is an unscoped aggregate that "
                      "reads like a scoped one.");
}

}  // namespace orvane
