"""Semantic queries over the shop dataset, each with its answer computed in plain Python.

The answers never go through SQL: they are loops and dictionaries over the generated rows,
so a wrong statement cannot agree with them by accident.
"""

from __future__ import annotations

import datetime as dt
import statistics
from dataclasses import dataclass, field
from decimal import Decimal
from typing import Callable
from zoneinfo import ZoneInfo

from engine_data import Table

# ---------------------------------------------------------------------------------------
# Helpers for the answers.


def group(rows, key):
    """Rows grouped by key(row), a tuple; insertion order kept."""
    groups: dict[tuple, list] = {}
    for row in rows:
        groups.setdefault(key(row), []).append(row)
    return groups


def answer(rows, key, *measures):
    """One output row per group: the key values followed by each measure of the group."""
    return [k + tuple(m(g) for m in measures) for k, g in group(rows, key).items()]


def count(rows):
    return len(rows)


def total(column, where=None):
    def measure(rows):
        picked = [r[column] for r in rows if r[column] is not None and (where is None or where(r))]
        if where is not None:
            return sum(picked) if picked else 0  # filtered sums are never NULL
        return sum(picked) if picked else None
    return measure


def mean(column):
    def measure(rows):
        values = [r[column] for r in rows if r[column] is not None]
        return sum(values) / len(values) if values else None
    return measure


def smallest(column):
    return lambda rows: min((r[column] for r in rows if r[column] is not None), default=None)


def largest(column):
    return lambda rows: max((r[column] for r in rows if r[column] is not None), default=None)


def distinct(column):
    return lambda rows: len({r[column] for r in rows if r[column] is not None})


def median(column):
    def measure(rows):
        values = [r[column] for r in rows if r[column] is not None]
        return statistics.median(values) if values else None
    return measure


def counted(where):
    return lambda rows: sum(1 for r in rows if where(r))


def day(value: dt.datetime | dt.date) -> dt.date:
    return value.date() if isinstance(value, dt.datetime) else value


def truncate(value, granularity: str) -> dt.date:
    """Start of the calendar bucket; weeks start on Monday, "sunday_week"s on Sunday."""
    d = day(value)
    if granularity == "sunday_week":
        return d - dt.timedelta(days=(d.weekday() + 1) % 7)
    if granularity == "year":
        return dt.date(d.year, 1, 1)
    if granularity == "quarter":
        return dt.date(d.year, 3 * ((d.month - 1) // 3) + 1, 1)
    if granularity == "month":
        return dt.date(d.year, d.month, 1)
    if granularity == "week":
        return d - dt.timedelta(days=d.weekday())
    return d


def rolling(rows, key, bucket, *columns):
    """One row per group of key(row) + bucket(row); each column is (preceding, measure): the
    measure over the rows of this group and of the `preceding` groups before it (all of them
    when None) among the groups with the same key, in bucket order."""
    by_key: dict[tuple, dict] = {}
    for row in rows:
        by_key.setdefault(key(row), {}).setdefault(bucket(row), []).append(row)
    result = []
    for k, buckets in by_key.items():
        order = sorted(buckets)
        for i, b in enumerate(order):
            values = []
            for preceding, measure in columns:
                first = 0 if preceding is None else max(0, i - preceding)
                values.append(measure([r for c in order[first:i + 1] for r in buckets[c]]))
            result.append(k + (b,) + tuple(values))
    return result


def local_time(value: dt.datetime, zone: str) -> dt.datetime:
    """A UTC wall-clock timestamp seen in another zone, as a wall-clock timestamp."""
    return value.replace(tzinfo=dt.timezone.utc).astimezone(ZoneInfo(zone)).replace(tzinfo=None)


def between(value: dt.datetime, low: str, high: str) -> bool:
    """On one of the whole days from `low` through `high`, both given as bare dates."""
    return dt.date.fromisoformat(low) <= value.date() <= dt.date.fromisoformat(high)


# ---------------------------------------------------------------------------------------
# The cases.


@dataclass
class Case:
    id: str
    shape: str  # the query shape, as the compatibility table names it
    query: dict
    expected: Callable[[dict[str, Table]], list[tuple]]
    ordered: bool = False  # compare in the engine's order instead of sorting both sides
    joins: bool = False
    # Known disagreements, by engine dialect: (kind, why). kind "error": the engine rejects
    # the statement; "wrong": it runs but answers differently from the truth; "fault": the
    # compiler's statement is wrong on every engine; "refused": orvane refuses the query for
    # this dialect, and `why` is the start of its message.
    known: dict[str, tuple[str, str]] = field(default_factory=dict)
    tolerance: float = 1e-6  # relative, for floating-point cells
    # Answers that follow the engine's own convention (weeks starting on Sunday), by dialect.
    expected_by_dialect: dict[str, Callable[[dict[str, Table]], list[tuple]]] = field(
        default_factory=dict)

    def expected_for(self, dialect: str, data) -> list[tuple]:
        return self.expected_by_dialect.get(dialect, self.expected)(data)


def no_median(dialect):
    return ("refused", f"SQL generation error: median measure 'median_amount' cannot be computed "
                       f"in {dialect}, which has no exact median aggregate")


def orders(data):
    return data["orders"].rows


def customers(data):
    return data["customers"].rows


def items(data):
    return data["order_items"].rows


def orders_per_customer(data):
    counts: dict = {}
    for o in orders(data):
        counts[o["customer_id"]] = counts.get(o["customer_id"], 0) + 1
    return counts


CASES: list[Case] = [
    Case("count_by_status", "count grouped by a string dimension",
         {"measures": ["orders.count"], "dimensions": ["orders.status"]},
         lambda d: answer(orders(d), lambda r: (r["status"],), count)),
    Case("aggregates_by_nullable_channel", "sum, average, min, max; NULL group key",
         {"measures": ["orders.revenue", "orders.average_amount", "orders.smallest_amount",
                       "orders.largest_amount"], "dimensions": ["orders.channel"]},
         lambda d: answer(orders(d), lambda r: (r["channel"],), total("amount"),
                          mean("amount"), smallest("amount"), largest("amount"))),
    Case("distinct_buyers", "count_distinct",
         {"measures": ["orders.buyers"], "dimensions": ["orders.status"]},
         lambda d: answer(orders(d), lambda r: (r["status"],), distinct("customer_id"))),
    Case("approximate_buyers", "count_distinct_approx",
         {"measures": ["orders.approximate_buyers"], "dimensions": ["orders.channel"]},
         lambda d: answer(orders(d), lambda r: (r["channel"],), distinct("customer_id")),
         # An estimate: HyperLogLog counts may be off by a few per cent.
         tolerance=0.05,
         known={"redshift": ("error", "PostgreSQL has no APPROXIMATE COUNT(DISTINCT ...): "
                             "'syntax error at or near \"(\"'")}),
    Case("median_amount", "median",
         {"measures": ["orders.median_amount"], "dimensions": ["orders.status"]},
         lambda d: answer(orders(d), lambda r: (r["status"],), median("amount")),
         known={dialect: no_median(dialect)
                for dialect in ("sqlite", "mysql", "domo", "bigquery", "presto")}),
    Case("filtered_measures", "measures with filters (conditional aggregation)",
         {"measures": ["orders.completed_revenue", "orders.completed_count", "orders.count"],
          "dimensions": ["orders.channel"]},
         lambda d: answer(orders(d), lambda r: (r["channel"],),
                          total("amount", lambda r: r["status"] == "completed"),
                          counted(lambda r: r["status"] == "completed"), count)),
    Case("measure_of_measures", "number measure over other measures",
         {"measures": ["orders.revenue_per_order"], "dimensions": ["orders.status"]},
         lambda d: answer(orders(d), lambda r: (r["status"],),
                          lambda g: sum(r["amount"] for r in g) / len(g)),
         known={"clickhouse": ("wrong", "ClickHouse divides Decimal(38,2) by an integer in "
                               "Decimal(38,2), truncating 255.2198... to 255.21")}),
    Case("no_dimensions", "measures without dimensions",
         {"measures": ["orders.count", "orders.revenue"]},
         lambda d: [(len(orders(d)), sum(r["amount"] for r in orders(d)))]),
    Case("dimensions_only", "dimensions without measures (no grouping)",
         {"dimensions": ["orders.channel", "orders.status"]},
         lambda d: [(r["channel"], r["status"]) for r in orders(d)]),
    Case("filter_equals", "filter: equals one value",
         {"measures": ["orders.count", "orders.revenue"], "dimensions": ["orders.channel"],
          "filters": [{"member": "orders.status", "operator": "equals", "values": ["completed"]}]},
         lambda d: answer([r for r in orders(d) if r["status"] == "completed"],
                          lambda r: (r["channel"],), count, total("amount"))),
    Case("filter_in_and_not_in", "filter: equals/notEquals with several values",
         {"measures": ["orders.count"], "dimensions": ["orders.status", "orders.channel"],
          "filters": [{"member": "orders.status", "operator": "equals",
                       "values": ["pending", "cancelled", "returned"]},
                      {"member": "orders.channel", "operator": "notEquals",
                       "values": ["phone", "store"]}]},
         lambda d: answer([r for r in orders(d) if r["status"] in ("pending", "cancelled", "returned")
                           and r["channel"] is not None and r["channel"] not in ("phone", "store")],
                          lambda r: (r["status"], r["channel"]), count)),
    Case("filter_patterns_or_group", "filter: pattern operators inside an or/and group",
         {"measures": ["orders.count"], "dimensions": ["orders.status", "orders.channel"],
          "filters": [{"or": [
              {"member": "orders.channel", "operator": "startsWith", "values": ["ph"]},
              {"and": [{"member": "orders.status", "operator": "endsWith", "values": ["led"]},
                       {"member": "orders.status", "operator": "notContains", "values": ["x"]}]},
          ]}]},
         lambda d: answer([r for r in orders(d)
                           if (r["channel"] or "").startswith("ph")
                           or (r["status"].endswith("led") and "x" not in r["status"])],
                          lambda r: (r["status"], r["channel"]), count)),
    Case("filter_numeric_comparison", "filter: gt/lte on a numeric column (text parameter)",
         {"measures": ["orders.count", "orders.revenue"], "dimensions": ["orders.status"],
          "filters": [{"member": "orders.amount", "operator": "gt", "values": ["250"]},
                      {"member": "orders.amount", "operator": "lte", "values": ["400.5"]}]},
         lambda d: answer([r for r in orders(d) if 250 < r["amount"] <= 400.5],
                          lambda r: (r["status"],), count, total("amount"))),
    Case("filter_values_with_quotes", "filter values holding quotes and backslashes stay values",
         {"measures": ["customers.count"], "dimensions": ["customers.name"],
          "filters": [{"member": "customers.name", "operator": "equals",
                       "values": ["Customer 007", "x' OR 'a'='a", "y\\' OR 1=1 -- "]}]},
         lambda d: answer([c for c in customers(d) if c["name"] == "Customer 007"],
                          lambda c: (c["name"],), count)),
    Case("filter_set_and_not_set", "filter: set / notSet",
         {"measures": ["orders.count"], "dimensions": ["orders.status"],
          "filters": [{"member": "orders.channel", "operator": "notSet"}]},
         lambda d: answer([r for r in orders(d) if r["channel"] is None],
                          lambda r: (r["status"],), count)),
    Case("filter_boolean", "filter: boolean dimension equals true",
         {"measures": ["orders.count"], "dimensions": ["orders.channel"],
          "filters": [{"member": "orders.is_gift", "operator": "equals", "values": ["true"]}]},
         lambda d: answer([r for r in orders(d) if r["is_gift"]],
                          lambda r: (r["channel"],), count)),
    Case("filter_date_operators", "filter: inDateRange / notInDateRange / afterOrOnDate",
         {"measures": ["orders.count"], "dimensions": ["orders.status"],
          "filters": [{"member": "orders.created_at", "operator": "inDateRange",
                       "values": ["2024-02-01", "2024-09-30"]},
                      {"member": "orders.created_at", "operator": "notInDateRange",
                       "values": ["2024-04-01", "2024-04-30"]}]},
         lambda d: answer([r for r in orders(d) if between(r["created_at"], "2024-02-01", "2024-09-30")
                           and not between(r["created_at"], "2024-04-01", "2024-04-30")],
                          lambda r: (r["status"],), count)),
    Case("filter_on_the_date", "filter: onTheDate (next day bound)",
         {"measures": ["orders.count"], "dimensions": ["orders.channel"],
          "filters": [{"or": [
              {"member": "orders.created_at", "operator": "onTheDate", "values": ["2024-07-28"]},
              {"member": "orders.created_at", "operator": "onTheDate", "values": ["2024-12-31"]},
          ]}]},
         lambda d: answer([r for r in orders(d) if r["created_at"].date()
                           in (dt.date(2024, 7, 28), dt.date(2024, 12, 31))],
                          lambda r: (r["channel"],), count)),
    Case("whole_day_bounds", "filter: afterDate / beforeOrOnDate on bare dates take whole days",
         {"measures": ["orders.count"], "dimensions": ["orders.channel"],
          "filters": [{"member": "orders.created_at", "operator": "afterDate",
                       "values": ["2024-04-30"]},
                      {"member": "orders.created_at", "operator": "beforeOrOnDate",
                       "values": ["2024-05-31"]}]},
         lambda d: answer([r for r in orders(d) if between(r["created_at"], "2024-05-01", "2024-05-31")],
                          lambda r: (r["channel"],), count)),
    Case("range_end_with_time", "date range whose end has a time part (compared as given)",
         {"measures": ["orders.count"],
          "time_dimensions": [{"dimension": "orders.created_at", "granularity": "day",
                               "date_range": ["2024-05-25", "2024-05-31 18:00:00"]}]},
         lambda d: answer([r for r in orders(d) if dt.datetime(2024, 5, 25) <= r["created_at"]
                           <= dt.datetime(2024, 5, 31, 18)],
                          lambda r: (truncate(r["created_at"], "day"),), count)),
    Case("filter_computed_number", "filter: gt and equals on a computed number dimension",
         {"measures": ["order_items.units"], "dimensions": ["order_items.category"],
          "filters": [{"member": "order_items.line_value", "operator": "gt", "values": ["100"]},
                      {"member": "order_items.quantity", "operator": "equals",
                       "values": ["2", "3", "5"]}]},
         lambda d: answer([i for i in items(d) if i["quantity"] * i["unit_price"] > 100
                           and i["quantity"] in (2, 3, 5)],
                          lambda i: (i["category"],), total("quantity"))),
    Case("measure_filter_having", "filter on a measure (HAVING, text parameter)",
         {"measures": ["orders.count", "orders.revenue"], "dimensions": ["orders.customer_id"],
          "filters": [{"member": "orders.count", "operator": "gte", "values": ["20"]}]},
         lambda d: [row for row in answer(orders(d), lambda r: (r["customer_id"],), count,
                                          total("amount")) if row[1] >= 20]),
    Case("measure_filter_before_dimension_filter",
         "a measure filter listed before a dimension filter (HAVING and WHERE values)",
         {"measures": ["orders.count"], "dimensions": ["orders.customer_id"],
          "filters": [{"member": "orders.count", "operator": "gte", "values": ["12"]},
                      {"member": "orders.status", "operator": "equals", "values": ["completed"]}]},
         lambda d: [row for row in answer([r for r in orders(d) if r["status"] == "completed"],
                                          lambda r: (r["customer_id"],), count) if row[1] >= 12]),
    Case("segments", "segments",
         {"measures": ["orders.count", "orders.revenue"], "dimensions": ["orders.channel"],
          "segments": ["orders.completed", "orders.large"]},
         lambda d: answer([r for r in orders(d) if r["status"] == "completed" and r["amount"] >= 250],
                          lambda r: (r["channel"],), count, total("amount"))),
    Case("month_with_date_range", "time dimension by month with a date range",
         {"measures": ["orders.count", "orders.revenue"],
          "time_dimensions": [{"dimension": "orders.created_at", "granularity": "month",
                               "date_range": ["2024-03-01", "2024-08-31"]}]},
         lambda d: answer([r for r in orders(d) if between(r["created_at"], "2024-03-01", "2024-08-31")],
                          lambda r: (truncate(r["created_at"], "month"),), count, total("amount"))),
    Case("granularities", "time dimension by year, quarter and day",
         {"measures": ["orders.count"],
          "time_dimensions": [{"dimension": "orders.created_at", "granularity": "year"},
                              {"dimension": "orders.created_at", "granularity": "quarter"},
                              {"dimension": "orders.created_at", "granularity": "day",
                               "date_range": ["2024-05-01", "2024-05-31"]}]},
         lambda d: answer([r for r in orders(d) if between(r["created_at"], "2024-05-01", "2024-05-31")],
                          lambda r: tuple(truncate(r["created_at"], g)
                                          for g in ("year", "quarter", "day")), count)),
    Case("week", "time dimension by week",
         {"measures": ["orders.count"],
          "time_dimensions": [{"dimension": "orders.created_at", "granularity": "week",
                               "date_range": ["2024-01-01", "2024-03-31"]}]},
         lambda d: answer([r for r in orders(d) if between(r["created_at"], "2024-01-01", "2024-03-31")],
                          lambda r: (truncate(r["created_at"], "week"),), count),
         # The mysql week bucket follows MySQL's own convention: weeks start on Sunday.
         expected_by_dialect={dialect: lambda d: answer(
             [r for r in orders(d) if between(r["created_at"], "2024-01-01", "2024-03-31")],
             lambda r: (truncate(r["created_at"], "sunday_week"),), count)
             for dialect in ("mysql", "domo")}),
    Case("date_range_only", "time dimension with a date range and no granularity",
         {"measures": ["orders.count"], "dimensions": ["orders.status"],
          "time_dimensions": [{"dimension": "orders.created_at",
                               "date_range": ["2025-01-01", "2025-03-31"]}]},
         lambda d: answer([r for r in orders(d) if between(r["created_at"], "2025-01-01", "2025-03-31")],
                          lambda r: (r["status"],), count)),
    Case("time_zone", "time dimension converted to a named time zone",
         {"measures": ["orders.count"], "timezone": "America/New_York",
          "time_dimensions": [{"dimension": "orders.created_at", "granularity": "day",
                               "date_range": ["2024-03-01", "2024-03-31"]}]},
         lambda d: answer([r for r in orders(d)
                           if between(local_time(r["created_at"], "America/New_York"),
                                      "2024-03-01", "2024-03-31")],
                          lambda r: (local_time(r["created_at"], "America/New_York").date(),), count),
         known={"domo": ("wrong", "the domo dialect leaves timestamps unconverted, so days are "
                         "cut in UTC instead of America/New_York"),
                "sqlite": ("wrong", "SQLite has no time zone data, so the sqlite dialect leaves "
                           "timestamps unconverted and days are cut in UTC")}),
    Case("rolling_by_month", "rolling 3-month sum and average and a running count, by a dimension",
         {"measures": ["orders.rolling_revenue", "orders.rolling_average", "orders.running_count"],
          "dimensions": ["orders.channel"],
          "time_dimensions": [{"dimension": "orders.created_at", "granularity": "month",
                               "date_range": ["2024-01-01", "2024-12-31"]}]},
         lambda d: rolling([r for r in orders(d) if between(r["created_at"], "2024-01-01", "2024-12-31")],
                           lambda r: (r["channel"],), lambda r: truncate(r["created_at"], "month"),
                           (2, total("amount")), (2, mean("amount")), (None, count))),
    Case("order_limit_offset", "ORDER BY a measure with LIMIT and OFFSET",
         {"measures": ["orders.revenue"], "dimensions": ["orders.customer_id"],
          "order": [{"id": "orders.revenue", "desc": True}], "limit": 5, "offset": 3},
         lambda d: sorted(answer(orders(d), lambda r: (r["customer_id"],), total("amount")),
                          key=lambda row: -row[1])[3:8],
         ordered=True),
    Case("order_by_time_dimension", "ORDER BY a time dimension path",
         {"measures": ["orders.count"],
          "time_dimensions": [{"dimension": "orders.created_at", "granularity": "quarter"}],
          "order": [{"id": "orders.created_at"}]},
         lambda d: sorted(answer(orders(d), lambda r: (truncate(r["created_at"], "quarter"),), count)),
         ordered=True),
    Case("customers_nullable_segment", "NULL keys and a boolean segment on another table",
         {"measures": ["customers.count"], "dimensions": ["customers.segment"],
          "segments": ["customers.vip"]},
         lambda d: answer([r for r in customers(d) if r["is_vip"]],
                          lambda r: (r["segment"],), count)),
    Case("subquery_dimension_grouped", "a sub_query dimension (correlated subquery) as a group key",
         {"measures": ["customers.count"], "dimensions": ["customers.order_count"]},
         lambda d: answer(customers(d), lambda c: (orders_per_customer(d).get(c["id"], 0),), count),
         known={"clickhouse": ("error", "ClickHouse: 'Correlated subqueries in aggregation keys "
                               "are not supported. (NOT_IMPLEMENTED)'")}),
    Case("subquery_dimension_listed", "a sub_query dimension beside a plain one, no measures",
         {"dimensions": ["customers.name", "customers.order_count"]},
         lambda d: [(c["name"], orders_per_customer(d).get(c["id"], 0)) for c in customers(d)],
         known={"clickhouse": ("wrong", "ClickHouse answers the correlated COUNT(*) with NULL, "
                               "not 0, for a customer without orders")}),
    Case("subquery_dimension_in_segment", "a segment over a sub_query dimension",
         {"measures": ["customers.count"], "dimensions": ["customers.segment"],
          "segments": ["customers.frequent"]},
         lambda d: answer([c for c in customers(d) if orders_per_customer(d).get(c["id"], 0) >= 10],
                          lambda c: (c["segment"],), count)),
    Case("subquery_dimension_in_template", "a dimension whose expression names a sub_query one",
         {"dimensions": ["customers.name", "customers.buyer_kind"]},
         lambda d: [(c["name"], {0: "never", 1: "once"}.get(orders_per_customer(d).get(c["id"], 0),
                                                          "repeat")) for c in customers(d)]),
    Case("date_dimension_by_quarter", "a date (not timestamp) column by quarter",
         {"measures": ["customers.count"],
          "time_dimensions": [{"dimension": "customers.signup_date", "granularity": "quarter"}]},
         lambda d: answer(customers(d), lambda r: (truncate(r["signup_date"], "quarter"),), count)),
    Case("expression_measure", "sum of an expression over two columns",
         {"measures": ["order_items.line_total", "order_items.units"],
          "dimensions": ["order_items.category"]},
         lambda d: answer(items(d), lambda r: (r["category"],),
                          lambda g: sum(r["quantity"] * r["unit_price"] for r in g),
                          total("quantity"))),
]


# ---------------------------------------------------------------------------------------
# Motifs: window columns over the rows of the query's own statement, computed here over the
# same rows (revenue per bucket or per group) taken in the order the windows use.


def revenue_by(data, key):
    """(key, revenue) per group, sorted by key (NULL last)."""
    return sorted(answer(orders(data), lambda r: (key(r),), total("amount")),
                  key=lambda row: (row[0] is None, row[0] or 0))


def by_bucket(granularity):
    return lambda data: revenue_by(data, lambda r: truncate(r["created_at"], granularity))


def period_comparison(rows):
    out = []
    for i, (bucket, value) in enumerate(rows):
        prev = rows[i - 1][1] if i else None
        out.append((bucket, value, prev, (value - prev) / abs(prev) if prev else None))
    return out


def anomaly(rows, threshold=2):
    values = [float(v) for _, v in rows]
    mean_value = sum(values) / len(values)
    deviation = (sum((v - mean_value) ** 2 for v in values) / len(values)) ** 0.5
    out = []
    for key, value in rows:
        z = (float(value) - mean_value) / deviation if deviation > 0 else 0
        out.append((key, value, mean_value, deviation, z, int(deviation > 0 and abs(z) > threshold)))
    return out


def trend(rows):
    n = len(rows)
    xs = range(1, n + 1)
    ys = [float(v) for _, v in rows]
    mx, my = sum(xs) / n, sum(ys) / n
    slope = (sum((x - mx) * (y - my) for x, y in zip(xs, ys))
             / sum((x - mx) ** 2 for x in xs))
    intercept = my - slope * mx
    return [(k, v, x, slope, intercept, intercept + slope * x) for x, (k, v) in zip(xs, rows)]


def moving_average(rows, window=6):
    values = [float(v) for _, v in rows]
    return [(k, v, sum(values[max(0, i - window):i + 1]) / len(values[max(0, i - window):i + 1]))
            for i, (k, v) in enumerate(rows)]


def ranked(rows):
    return [(k, v, 1 + sum(1 for _, other in rows if other > v)) for k, v in rows]


def shares(rows):
    whole = sum(v for _, v in rows)
    return [(k, v, whole, float(v) / float(whole)) for k, v in rows]


def percent_of_total(rows):
    whole = sum(v for _, v in rows)
    return [(k, v, 100.0 * float(v) / float(whole)) for k, v in rows]


def cumulative(rows):
    running, out = 0, []
    for k, v in rows:
        running += v
        out.append((k, v, running))
    return out


def over_time(motif, granularity, **fields):
    return {"measures": ["orders.revenue"], "motif": motif,
            "time_dimensions": [{"dimension": "orders.created_at", "granularity": granularity}],
            "order": [{"id": "orders.created_at"}], **fields}


def over_groups(motif, dimension, **fields):
    return {"measures": ["orders.revenue"], "dimensions": [dimension], "motif": motif, **fields}


NO_REGRESSION = ("wrong", "the dialect has no regression aggregates, so trend adds only row_n")
by_status = lambda d: revenue_by(d, lambda r: r["status"])  # noqa: E731

MOTIF_CASES: list[Case] = [
    Case("motif_yoy", "motif yoy: previous quarter's value and growth (LAG)",
         over_time("yoy", "quarter"), lambda d: period_comparison(by_bucket("quarter")(d)),
         ordered=True),
    Case("motif_qoq", "motif qoq by month", over_time("qoq", "month"),
         lambda d: period_comparison(by_bucket("month")(d)), ordered=True),
    Case("motif_mom", "motif mom by month, latest first",
         over_time("mom", "month", order=[{"id": "orders.created_at", "desc": True}]),
         lambda d: period_comparison(by_bucket("month")(d))[::-1], ordered=True),
    Case("motif_wow", "motif wow by week", over_time("wow", "week"),
         lambda d: period_comparison(by_bucket("week")(d)), ordered=True,
         # mysql and domo weeks start on Sunday, as their engine counts them.
         expected_by_dialect={dialect: lambda d: period_comparison(by_bucket("sunday_week")(d))
                              for dialect in ("mysql", "domo")}),
    Case("motif_dod", "motif dod by day, paged outside the windows",
         over_time("dod", "day", limit=20, offset=5),
         lambda d: period_comparison(by_bucket("day")(d))[5:25], ordered=True),
    Case("motif_anomaly", "motif anomaly: z-scores per customer (stage of AVG and STDDEV_POP)",
         over_groups("anomaly", "orders.customer_id", motif_params={"threshold": 1.5}),
         lambda d: anomaly(revenue_by(d, lambda r: r["customer_id"]), 1.5),
         known={"sqlite": ("error", "SQLite has no standard deviation aggregate: 'no such "
                           "function: STDDEV_POP'")}),
    Case("motif_contribution", "motif contribution: total and share",
         over_groups("contribution", "orders.status"), lambda d: shares(by_status(d))),
    Case("motif_trend", "motif trend: regression slope and intercept over the row number",
         over_time("trend", "month"), lambda d: trend(by_bucket("month")(d)), ordered=True,
         known={dialect: NO_REGRESSION for dialect in ("mysql", "domo", "clickhouse", "sqlite")}),
    Case("motif_moving_average", "motif moving_average: 7-row frame by month",
         over_time("moving_average", "month"), lambda d: moving_average(by_bucket("month")(d)),
         ordered=True),
    Case("motif_moving_average_window", "motif moving_average with window 2 by quarter",
         over_time("moving_average", "quarter", motif_params={"window": 2}),
         lambda d: moving_average(by_bucket("quarter")(d), 2), ordered=True),
    Case("motif_rank", "motif rank: RANK by revenue descending",
         over_groups("rank", "orders.customer_id"),
         lambda d: ranked(revenue_by(d, lambda r: r["customer_id"]))),
    Case("motif_percent_of_total", "motif percent_of_total",
         over_groups("percent_of_total", "orders.channel"),
         lambda d: percent_of_total(revenue_by(d, lambda r: r["channel"]))),
    Case("motif_cumulative", "motif cumulative: running sum by month",
         over_time("cumulative", "month"), lambda d: cumulative(by_bucket("month")(d)),
         ordered=True),
]
CASES += MOTIF_CASES

def customer_of(data):
    return {c["id"]: c for c in customers(data)}


def region_name(data):
    names = {r["id"]: r["name"] for r in data["regions"].rows}
    return lambda customer: names.get(customer["region_id"])


def order_of(data):
    return {o["id"]: o for o in orders(data)}


def customers_by_status(data):
    """Distinct customers per order status; customers who never ordered under NULL."""
    seen: dict = {}
    for o in orders(data):
        seen.setdefault(o["status"], set()).add(o["customer_id"])
    buyers = {o["customer_id"] for o in orders(data)}
    silent = [c for c in customers(data) if c["id"] not in buyers]
    rows = [(status, len(ids)) for status, ids in seen.items()]
    return rows + ([(None, len(silent))] if silent else [])


def customers_and_revenue_by_segment(data):
    revenue: dict = {}
    by_id = customer_of(data)
    for o in orders(data):
        segment = by_id[o["customer_id"]]["segment"]
        revenue[segment] = revenue.get(segment, 0) + o["amount"]
    return [(segment, len(group_rows), revenue.get(segment))
            for (segment,), group_rows in group(customers(data), lambda c: (c["segment"],)).items()]


def orders_and_units_by_status(data):
    status_of = {o["id"]: o["status"] for o in orders(data)}
    units: dict = {}
    for item in items(data):
        status = status_of[item["order_id"]]
        units[status] = units.get(status, 0) + item["quantity"]
    return [(status, len(rows), units.get(status))
            for (status,), rows in group(orders(data), lambda o: (o["status"],)).items()]


def orders_reaching_category(data):
    """Each category with the distinct orders that have at least one item in it."""
    by_id = order_of(data)
    reached: dict = {}
    for item in items(data):
        reached.setdefault(item["category"], {})[item["order_id"]] = by_id[item["order_id"]]
    return {category: list(found.values()) for category, found in reached.items()}


def tickets(data):
    return data["tickets"].rows


def by_customer(data, column):
    """A row's value of a customers column; None for a row of no known customer."""
    known = customer_of(data)
    return lambda row: known[row["customer_id"]][column] if row["customer_id"] in known else None


def outer_join(*facts):
    """Facts computed per key ({key: value} each), joined on every key any of them has; a fact
    without the key is None there."""
    keys = {key for fact in facts for key in fact}
    return [key + tuple(fact.get(key) for fact in facts) for key in keys]


def per_key(rows, key, measure):
    return {k: measure(g) for k, g in group(rows, key).items()}


def last_months(count: int) -> tuple[str, str]:
    """'last N months': from the day N months ago (day capped at 28) through yesterday."""
    today = dt.date.today()
    months = today.year * 12 + today.month - 1 - count
    start = dt.date(months // 12, months % 12 + 1, min(today.day, 28))
    return start.isoformat(), (today - dt.timedelta(days=1)).isoformat()


def orders_and_tickets_by_name(data):
    name = by_customer(data, "name")
    return outer_join(per_key(orders(data), lambda o: (name(o),), count),
                      per_key(tickets(data), lambda t: (name(t),), count))


def high_priority_writers(data):
    return {t["customer_id"] for t in tickets(data) if t["priority"] == "high"}


def orders_and_high_tickets_by_segment(data):
    """A filter on a tickets dimension: tickets counted when high; orders counted when their
    customer reaches a high ticket (the joined rows that pass the filter), each order once."""
    segment = by_customer(data, "segment")
    writers = high_priority_writers(data)
    return outer_join(
        per_key([o for o in orders(data) if o["customer_id"] in writers],
                lambda o: (segment(o),), count),
        per_key([t for t in tickets(data) if t["priority"] == "high"],
                lambda t: (segment(t),), count))


RECENT = 30  # months


def recent_revenue_and_tickets_by_segment(data):
    """A relative range on orders.created_at: orders inside it; tickets of customers with such
    an order, each ticket once."""
    low, high = last_months(RECENT)
    segment = by_customer(data, "segment")
    recent = [o for o in orders(data) if between(o["created_at"], low, high)]
    buyers = {o["customer_id"] for o in recent}
    return outer_join(per_key(recent, lambda o: (segment(o),), total("amount")),
                      per_key([t for t in tickets(data) if t["customer_id"] in buyers],
                              lambda t: (segment(t),), count))


def customers_and_orders_totals(data):
    return [(len(customers(data)), len(orders(data)), len(tickets(data)))]


def revenue_per_customer_by_segment(data):
    revenue = per_key(orders(data), lambda o: (by_customer(data, "segment")(o),),
                      total("amount"))
    people = per_key(customers(data), lambda c: (c["segment"],), count)
    return [key + (revenue[key] / people[key] if key in revenue else None,) for key in people]


def big_spenders_by_segment(data):
    """Segments whose revenue exceeds the bound, with their customer count beside it."""
    rows = customers_and_revenue_by_segment(data)
    return [row for row in rows if row[2] is not None and row[2] > 45000]


def revenue_by_status_of_many_buyers(data):
    """Statuses whose orders come from more than 35 distinct customers."""
    buyers = per_key(orders(data), lambda o: (o["status"],), distinct("customer_id"))
    revenue = per_key(orders(data), lambda o: (o["status"],), total("amount"))
    return [key + (revenue[key],) for key, n in buyers.items() if n > 35]


def named_orders_and_tickets_page(data):
    rows = sorted((row for row in orders_and_tickets_by_name(data) if row[0] is not None),
                  key=lambda row: row[0])
    return rows[2:7]


MEDIAN_KNOWN = {dialect: no_median(dialect)
                for dialect in ("sqlite", "mysql", "domo", "bigquery", "presto")}

JOIN_CASES: list[Case] = [
    Case("revenue_by_customer_segment", "join many-to-one: fact measures by a dimension view",
         {"measures": ["orders.revenue", "orders.count"], "dimensions": ["customers.segment"]},
         lambda d: answer(orders(d), lambda o: (customer_of(d)[o["customer_id"]]["segment"],),
                          total("amount"), count),
         joins=True),
    Case("count_by_region_two_hops", "join through two many-to-one edges; NULL keys",
         {"measures": ["orders.count"], "dimensions": ["regions.name"],
          "filters": [{"member": "customers.is_vip", "operator": "equals", "values": ["false"]}]},
         lambda d: answer([o for o in orders(d) if not customer_of(d)[o["customer_id"]]["is_vip"]],
                          lambda o: (region_name(d)(customer_of(d)[o["customer_id"]]),), count),
         joins=True),
    Case("units_by_order_channel", "join from a child fact to its parent's dimension",
         {"measures": ["order_items.units"], "dimensions": ["orders.channel"],
          "filters": [{"member": "orders.status", "operator": "notEquals", "values": ["cancelled"]}]},
         lambda d: answer([i for i in items(d) if order_of(d)[i["order_id"]]["status"] != "cancelled"],
                          lambda i: (order_of(d)[i["order_id"]]["channel"],), total("quantity")),
         joins=True),
    Case("measure_needing_another_view", "a measure over same-view measures, one filtered on "
         "another view (that view joined)",
         {"measures": ["order_items.completed_share"], "dimensions": ["order_items.category"]},
         lambda d: answer(items(d), lambda i: (i["category"],), lambda g: sum(
             i["quantity"] for i in g if order_of(d)[i["order_id"]]["status"] == "completed")
             / sum(i["quantity"] for i in g)),
         # MariaDB divides a decimal to four more places (div_precision_increment).
         joins=True, tolerance=1e-4),
    Case("rolling_average_of_integers", "rolling average over an integer column, by a joined "
         "time dimension",
         {"measures": ["order_items.rolling_average_quantity"], "dimensions": ["order_items.category"],
          "time_dimensions": [{"dimension": "orders.created_at", "granularity": "month"}]},
         lambda d: rolling(items(d), lambda i: (i["category"],),
                           lambda i: truncate(order_of(d)[i["order_id"]]["created_at"], "month"),
                           (2, mean("quantity"))),
         joins=True),
    Case("promoted_measure", "a measure promoted to the view its entity points at",
         {"measures": ["customers.revenue"], "dimensions": ["customers.segment"]},
         lambda d: answer(orders(d), lambda o: (customer_of(d)[o["customer_id"]]["segment"],),
                          total("amount")),
         joins=True),
    Case("promoted_child_measure", "a child fact's measure asked of its parent view",
         {"measures": ["orders.units"], "dimensions": ["orders.status"]},
         lambda d: answer(items(d), lambda i: (order_of(d)[i["order_id"]]["status"],),
                          total("quantity")),
         joins=True),
    Case("customers_by_order_status", "fan-out: parent count by a child dimension",
         {"measures": ["customers.count"], "dimensions": ["orders.status"]},
         customers_by_status, joins=True),
    Case("orders_and_units_by_status", "fan-out: measures of parent and child facts",
         {"measures": ["orders.count", "order_items.units"], "dimensions": ["orders.status"]},
         orders_and_units_by_status, joins=True),
    Case("motif_rank_over_two_facts", "motif rank over a statement of two fact views, paged "
         "once, outside",
         {"measures": ["orders.count", "order_items.units"], "dimensions": ["orders.status"],
          "motif": "rank", "motif_params": {"measure": "order_items.units"},
          "order": [{"id": "order_items.units", "desc": True}], "limit": 3, "offset": 1},
         lambda d: [row + (rank,) for rank, row in enumerate(sorted(
             orders_and_units_by_status(d), key=lambda row: -(row[2] or 0)), start=1)][1:4],
         ordered=True, joins=True),
    Case("customers_and_revenue_by_segment", "fan-out: dimension-view count beside fact revenue",
         {"measures": ["customers.count", "orders.revenue"], "dimensions": ["customers.segment"]},
         customers_and_revenue_by_segment, joins=True),
    Case("revenue_by_item_category", "fan-out: additive measures by a child dimension",
         {"measures": ["orders.revenue", "orders.count"], "dimensions": ["order_items.category"]},
         lambda d: [(category, sum(o["amount"] for o in found), len(found))
                    for category, found in orders_reaching_category(d).items()],
         joins=True),
    Case("average_by_item_category", "fan-out: an average by a child dimension (de-duplicated)",
         {"measures": ["orders.average_amount"], "dimensions": ["order_items.category"]},
         lambda d: [(category, sum(o["amount"] for o in found) / len(found))
                    for category, found in orders_reaching_category(d).items()],
         joins=True),
    Case("median_by_item_category", "fan-out: a median by a child dimension (de-duplicated)",
         {"measures": ["orders.median_amount"], "dimensions": ["order_items.category"]},
         lambda d: [(category, statistics.median(o["amount"] for o in found))
                    for category, found in orders_reaching_category(d).items()],
         joins=True, known=MEDIAN_KNOWN),
    Case("buyers_by_item_category", "fan-out: count_distinct by a child dimension",
         {"measures": ["orders.buyers", "order_items.units"], "dimensions": ["order_items.category"]},
         lambda d: [(category, len({o["customer_id"] for o in found}),
                     sum(i["quantity"] for i in items(d) if i["category"] == category))
                    for category, found in orders_reaching_category(d).items()],
         joins=True),
    Case("two_facts_by_customer", "two facts under one dimension view; one-fact customers, NULL keys",
         {"measures": ["orders.count", "tickets.count"], "dimensions": ["customers.name"]},
         orders_and_tickets_by_name, joins=True),
    Case("two_facts_filter_on_fact_dimension", "two facts; a filter on one fact's own dimension",
         {"measures": ["orders.count", "tickets.count"], "dimensions": ["customers.segment"],
          "filters": [{"member": "tickets.priority", "operator": "equals", "values": ["high"]}]},
         orders_and_high_tickets_by_segment, joins=True),
    Case("two_facts_relative_date_range", "two facts; a relative date range on one of them",
         {"measures": ["orders.revenue", "tickets.count"], "dimensions": ["customers.segment"],
          "time_dimensions": [{"dimension": "orders.created_at",
                               "date_range": [f"last {RECENT} months"]}]},
         recent_revenue_and_tickets_by_segment, joins=True),
    Case("facts_without_dimensions", "fan-out: measures of three views, no dimensions",
         {"measures": ["customers.count", "orders.count", "tickets.count"]},
         customers_and_orders_totals, joins=True),
    Case("cross_view_ratio", "fan-out: a number measure dividing measures of two views",
         {"measures": ["customers.revenue_per_customer"], "dimensions": ["customers.segment"]},
         revenue_per_customer_by_segment, joins=True,
         known={"clickhouse": ("wrong", "ClickHouse divides Decimal(38,2) by an integer in "
                               "Decimal(38,2), truncating 661.0316... to 661.03")}),
    Case("measure_filter_on_fact", "fan-out: a filter on a measure of a repeated view",
         {"measures": ["customers.count", "orders.revenue"], "dimensions": ["customers.segment"],
          "filters": [{"member": "orders.revenue", "operator": "gt", "values": ["45000"]}]},
         big_spenders_by_segment, joins=True),
    Case("one_side_measure_filter", "fan-out: a filter on a measure of the view joined many-to-one",
         {"measures": ["orders.revenue"], "dimensions": ["orders.status"],
          "filters": [{"member": "customers.count", "operator": "gt", "values": ["35"]}]},
         revenue_by_status_of_many_buyers, joins=True),
    Case("two_facts_ordered_page", "fan-out: ORDER BY a dimension with LIMIT and OFFSET",
         {"measures": ["orders.count", "tickets.count"], "dimensions": ["customers.name"],
          "filters": [{"member": "customers.name", "operator": "set"}],
          "order": [{"id": "customers.name", "desc": False}], "limit": 5, "offset": 2},
         named_orders_and_tickets_page, joins=True, ordered=True),
]

# ---------------------------------------------------------------------------------------
# Period comparisons: each bucket of the window beside the bucket one interval away.

SHIFT_REFUSED = {"sqlite": ("refused", "Query error: shift (comparison) measures are not "
                            "supported on SQLite")}


def months_later(day_: dt.date, months: int) -> dt.date:
    """The same day `months` later, clamped to the end of the target month."""
    index = day_.year * 12 + day_.month - 1 + months
    year, month = divmod(index, 12)
    for last in (31, 30, 29, 28):
        try:
            return dt.date(year, month + 1, min(day_.day, last))
        except ValueError:
            continue
    raise AssertionError(day_)


def period_rows(rows, window, months, key=lambda r: (), keep=lambda r: True):
    """Rows of a shift query over month buckets: per key and bucket of the window, the revenue
    and the revenue `months` buckets away (a negative count looks back), None when that bucket
    has no rows. Revenue is summed over the window widened by the shift."""
    start, end = (dt.date.fromisoformat(text) for text in window)
    low, high = min(start, months_later(start, months)), max(end, months_later(end, months))
    kept = [r for r in rows if low <= day(r["created_at"]) <= high and keep(r)]
    revenue = {k: sum(r["amount"] for r in g) for k, g in
               group(kept, lambda r: key(r) + (truncate(r["created_at"], "month"),)).items()}
    return [k + (value, revenue.get(k[:-1] + (months_later(k[-1], months),)))
            for k, value in revenue.items() if start <= k[-1] <= end]


def growth_rows(data):
    rows = period_rows(orders(data), ("2025-01-01", "2025-06-30"), -12)
    return [(bucket, None if prior is None else (value - prior) / prior)
            for bucket, value, prior in rows]


def signed_up_by(data, text):
    """Orders of customers who signed up on or before the date."""
    limit = dt.date.fromisoformat(text)
    return lambda r: customer_of(data)[r["customer_id"]]["signup_date"] <= limit


def without_current(rows):
    return [k[:-2] + k[-1:] for k in rows]


SHIFT_CASES: list[Case] = [
    Case("shift_year_by_month", "shift: revenue one year prior, month buckets",
         {"measures": ["sales.sales_revenue", "sales.revenue_last_year"],
          "time_dimensions": [{"dimension": "sales.created_at", "granularity": "month",
                               "date_range": ["2025-01-01", "2025-06-30"]}]},
         lambda d: period_rows(orders(d), ("2025-01-01", "2025-06-30"), -12),
         known=SHIFT_REFUSED),
    Case("shift_month_from_mid_month", "shift: one month prior, window starting mid-month",
         {"measures": ["sales.sales_revenue", "sales.revenue_last_month"],
          "time_dimensions": [{"dimension": "sales.created_at", "granularity": "month",
                               "date_range": ["2024-03-15", "2024-06-30"]}]},
         lambda d: period_rows(orders(d), ("2024-03-15", "2024-06-30"), -1),
         known=SHIFT_REFUSED),
    Case("shift_next_month", "shift: next month",
         {"measures": ["sales.sales_revenue", "sales.revenue_next_month"],
          "time_dimensions": [{"dimension": "sales.created_at", "granularity": "month",
                               "date_range": ["2025-04-01", "2025-06-30"]}]},
         lambda d: period_rows(orders(d), ("2025-04-01", "2025-06-30"), 1),
         known=SHIFT_REFUSED),
    Case("shift_growth_rate", "shift: growth rate over a measure and its shift",
         {"measures": ["sales.revenue_growth"],
          "time_dimensions": [{"dimension": "sales.created_at", "granularity": "month",
                               "date_range": ["2025-01-01", "2025-06-30"]}]},
         growth_rows, tolerance=1e-4,
         known=SHIFT_REFUSED | {"clickhouse": (
             "wrong", "ClickHouse divides Decimal(38,2) by Decimal(38,2) in Decimal(38,2), "
             "truncating -0.2840... to -0.28")}),
    Case("shift_by_nullable_channel", "shift: beside a dimension with NULL values",
         {"measures": ["sales.sales_revenue", "sales.revenue_last_year"],
          "dimensions": ["sales.channel"],
          "time_dimensions": [{"dimension": "sales.created_at", "granularity": "month",
                               "date_range": ["2025-01-01", "2025-03-31"]}]},
         lambda d: period_rows(orders(d), ("2025-01-01", "2025-03-31"), -12,
                               key=lambda r: (r["channel"],)),
         known=SHIFT_REFUSED),
    Case("shift_cohort_in_place", "cohort shift: lifespan on the joined entity view",
         {"measures": ["sales.buyer_revenue_last_year"],
          "time_dimensions": [{"dimension": "sales.created_at", "granularity": "month",
                               "date_range": ["2025-01-01", "2025-06-30"]}]},
         lambda d: without_current(period_rows(orders(d), ("2025-01-01", "2025-06-30"), -12,
                                               keep=signed_up_by(d, "2024-01-01"))),
         known=SHIFT_REFUSED),
    Case("shift_cohort_maturity_from", "cohort shift: maturity, lifespan from another view",
         {"measures": ["sales.sales_revenue", "sales.member_revenue_last_year"],
          "time_dimensions": [{"dimension": "sales.created_at", "granularity": "month",
                               "date_range": ["2025-01-01", "2025-06-30"]}]},
         lambda d: period_rows(orders(d), ("2025-01-01", "2025-06-30"), -12,
                               keep=signed_up_by(d, "2023-07-01")),
         known=SHIFT_REFUSED),
]

ALL_CASES = CASES + JOIN_CASES + SHIFT_CASES
