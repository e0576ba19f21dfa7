// Calendar dates written as "YYYY-MM-DD", the form dates are bound and compared in.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace orvane {

// Years are written with at least four digits.
inline std::string iso_date(std::chrono::year_month_day date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace orvane
