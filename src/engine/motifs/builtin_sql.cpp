/*
 * Builds the column templates of each builtin motif, keeping {{ }} placeholders for parameter
 * substitution to fill later. The dialect picks the standard deviation function and decides
 * whether a trend gets a regression stage. Anomaly, and trend where regression exists, compute
 * per-row window values in a stage so the output select can read them back as s. columns.
 */
#include "engine/motifs/builtin_sql.h"

#include <string>

namespace orvane {
namespace {

// Every row compared with the row before it in time order, so the period is the query's
// granularity whatever the motif is called.
MotifExpansion period_comparison() {
  // LAG is NULL on the first row, so growth_rate checks for that and for zero before dividing.
  // Dividing by the absolute previous value makes a rise from -50 to -40 give 0.2, the same as a
  // rise from 50 to 60.
  const std::string lag = "LAG({{ measure }}, 1) OVER (ORDER BY {{ time }})";
  return {{},
          {{"previous_value", lag},
           {"growth_rate", "CASE WHEN " + lag + " IS NOT NULL AND " + lag +
                               " != 0 THEN ({{ measure }} - " + lag + ") * 1.0 / ABS(" + lag +
                               ") ELSE NULL END"}}};
}

MotifExpansion anomaly(Dialect dialect) {
  // With mean 10, deviation 2 and a value of 15, z_score is 2.5, flagged when {{ threshold }} is
  // below it. A deviation of 0 (all values equal) gives 0 and no flag instead of a division.
  const std::string stddev(population_stddev_function(dialect));
  return {{{{"mean_value", "AVG({{ measure }}) OVER ()"},
            {"stddev_value", stddev + "({{ measure }}) OVER ()"}}},
          {{"mean_value", "s.mean_value"},
           {"stddev_value", "s.stddev_value"},
           {"z_score",
            "CASE WHEN s.stddev_value > 0 THEN ({{ measure }} - s.mean_value) / s.stddev_value "
            "ELSE 0 END"},
           {"is_anomaly",
            "CASE WHEN s.stddev_value > 0 AND ABS(({{ measure }} - s.mean_value) / "
            "s.stddev_value) > {{ threshold }} THEN 1 ELSE 0 END"}}};
}

// The row number in time order; where the dialect has regression aggregates, a stage numbers
// the rows and the final select fits the measure against that number.
MotifExpansion trend(Dialect dialect) {
  const MotifOutputColumn row_number{"row_n", "ROW_NUMBER() OVER (ORDER BY {{ time }})"};
  // Without regression aggregates only the row number is output, and there is no stage.
  if (!has_regression_functions(dialect)) return {{}, {row_number}};
  const std::string slope = "REGR_SLOPE({{ measure }}, s.row_n) OVER ()";
  const std::string intercept = "REGR_INTERCEPT({{ measure }}, s.row_n) OVER ()";
  return {{{row_number}},
          {{"row_n", "s.row_n"},
           {"slope", slope},
           {"intercept", intercept},
           {"trend_value", intercept + " + " + slope + " * s.row_n"}}};
}

}  // namespace

MotifExpansion builtin_sql(BuiltinExpansion expansion, Dialect dialect) {
  switch (expansion) {
    case BuiltinExpansion::PeriodComparison:
      return period_comparison();
    case BuiltinExpansion::Anomaly:
      return anomaly(dialect);
    case BuiltinExpansion::Contribution:
      return {{},
              {{"total", "SUM({{ measure }}) OVER ()"},
               {"share", "{{ measure }} * 1.0 / NULLIF(SUM({{ measure }}) OVER (), 0)"}}};
    case BuiltinExpansion::Trend:
      return trend(dialect);
    case BuiltinExpansion::MovingAverage:
      // With {{ window }} at 2, each average covers the current row and the two before it, so
      // three rows.
      return {{},
              {{"moving_avg",
                "AVG({{ measure }}) OVER (ORDER BY {{ time }} ROWS BETWEEN {{ window }} "
                "PRECEDING AND CURRENT ROW)"}}};
    case BuiltinExpansion::Rank:
      return {{}, {{"rank", "RANK() OVER (ORDER BY {{ measure }} DESC)"}}};
    case BuiltinExpansion::PercentOfTotal:
      return {
          {},
          {{"percent_of_total", "100.0 * {{ measure }} / NULLIF(SUM({{ measure }}) OVER (), 0)"}}};
    case BuiltinExpansion::Cumulative:
      return {{},
              {{"cumulative_value",
                "SUM({{ measure }}) OVER (ORDER BY {{ time }} ROWS UNBOUNDED PRECEDING)"}}};
  }
  // This is reached only for a value outside the enum. Its empty outputs make expansion_of in
  // motif_statement.cpp throw "has no output columns".
  return {};
}

}  // namespace orvane
