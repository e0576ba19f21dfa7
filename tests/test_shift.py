"""Shift measures: a measure's value one interval earlier or later, computed by joining a bucketed
base statement to itself; cohort shifts that count only entities alive across both periods."""
import pytest
from conftest import compile_query, edited

ORDERS = """
name: orders
table: orders
entities:
  - {name: order, type: primary, key: id}
  - {name: store, type: foreign, key: store_id}
dimensions:
  - {name: id, type: number, expr: id}
  - {name: store_id, type: number, expr: store_id}
  - {name: status, type: string, expr: status}
  - {name: created_at, type: datetime, expr: created_at}
measures:
  - {name: count, type: count}
  - {name: revenue, type: sum, expr: amount}
  - {name: revenue_last_year, shift: {measure: revenue, by: 1 year}}
  - {name: growth, type: number,
     expr: "({{ orders.revenue }} - {{ orders.revenue_last_year }}) / {{ orders.revenue_last_year }}"}
segments:
  - {name: large, expr: amount > 100}
"""

STORES = """
name: stores
table: stores
entities:
  - {name: store, type: primary, key: id}
dimensions:
  - {name: id, type: number, expr: id}
  - {name: region, type: string, expr: region}
  - {name: opened_at, type: date, expr: opened_at}
  - {name: closed_at, type: date, expr: closed_at}
measures:
  - {name: count, type: count}
"""

WINDOW = {"dimension": "orders.created_at", "granularity": "month",
          "date_range": ["2024-01-15", "2024-03-31"]}


def shift_query(**changes):
    query = {"measures": ["orders.revenue", "orders.revenue_last_year", "orders.growth"],
             "time_dimensions": [WINDOW]}
    query.update(changes)
    return query


def with_shift(shift, view=ORDERS):
    """The orders view with the shift measure's definition replaced."""
    return edited(view, "shift: {measure: revenue, by: 1 year}", shift)


def with_measure(view, measure):
    """The view with one more measure, written as a YAML flow mapping."""
    return edited(view, "segments:\n", f"  - {measure}\nsegments:\n")


def test_statement_postgres():
    query = shift_query(
        dimensions=["orders.status"],
        filters=[{"member": "orders.status", "operator": "notEquals", "values": ["void"]},
                 {"member": "orders.count", "operator": "gt", "values": ["2"]}],
        segments=["orders.large"],
        order=[{"id": "orders.created_at"}, {"id": "orders.unknown", "desc": True}],
        limit=100)
    result = compile_query([ORDERS], query)
    assert result["sql"] == (
        'WITH __shift_base AS (\n'
        '  SELECT\n'
        '    "orders"."status" AS "orders__status",\n'
        '    CAST(date_trunc(\'month\', "orders"."created_at") AS DATE) AS "orders__created_at__month",\n'
        '    SUM("orders"."amount") AS "orders__revenue"\n'
        '  FROM\n'
        '    orders AS "orders"\n'
        '  WHERE\n'
        '    "orders"."status" <> $1\n'
        '    AND amount > 100\n'
        '    AND CAST("orders"."created_at" AS DATE) >= CAST(\'2023-01-15\' AS DATE)'
        ' AND CAST("orders"."created_at" AS DATE) <= CAST(\'2024-03-31\' AS DATE)\n'
        '  GROUP BY\n'
        '    1, 2\n'
        '  HAVING\n'
        '    COUNT(*) > $2\n'
        '),\n'
        '__shift_aligned AS (\n'
        '  SELECT\n'
        '    cur."orders__status" AS "orders__status",\n'
        '    cur."orders__created_at__month" AS "orders__created_at__month",\n'
        '    cur."orders__revenue" AS "orders__revenue",\n'
        '    prior."orders__revenue" AS "orders__revenue__prior"\n'
        '  FROM __shift_base AS cur\n'
        '  LEFT JOIN __shift_base AS prior ON (cur."orders__status" = prior."orders__status"'
        ' OR (cur."orders__status" IS NULL AND prior."orders__status" IS NULL))'
        ' AND cur."orders__created_at__month" = CAST((prior."orders__created_at__month"'
        ' + INTERVAL \'12 month\') AS DATE)\n'
        '  WHERE cur."orders__created_at__month" >= CAST(\'2024-01-15\' AS DATE)'
        ' AND cur."orders__created_at__month" <= CAST(\'2024-03-31\' AS DATE)\n'
        ')\n'
        'SELECT\n'
        '  "orders__status" AS "orders__status",\n'
        '  "orders__created_at__month" AS "orders__created_at__month",\n'
        '  "orders__revenue" AS "orders__revenue",\n'
        '  "orders__revenue__prior" AS "orders__revenue_last_year",\n'
        '  (("orders__revenue") - ("orders__revenue__prior")) / ("orders__revenue__prior")'
        ' AS "orders__growth"\n'
        'FROM __shift_aligned\n'
        'ORDER BY\n'
        '  "orders__created_at__month" ASC\n'
        'LIMIT 100')
    assert result["params"] == ["void", "2"]
    assert [(c["member"], c["kind"]) for c in result["columns"]] == [
        ("orders.status", "Dimension"), ("orders.created_at.month", "TimeDimension"),
        ("orders.revenue", "Measure"), ("orders.revenue_last_year", "Measure"),
        ("orders.growth", "Measure")]


@pytest.mark.parametrize("shift, granularity, on_bucket", [
    # The interval is added to prior's bucket in months for month-based units, days otherwise.
    ("by: 1 year", "quarter", 'cur.{0} = CAST((prior.{0} + INTERVAL \'12 month\') AS DATE)'),
    ("by: 1 quarter", "month", 'cur.{0} = CAST((prior.{0} + INTERVAL \'3 month\') AS DATE)'),
    ("by: 2 Weeks", "week", 'cur.{0} = CAST((prior.{0} + INTERVAL \'14 day\') AS DATE)'),
    ("by: 14 days", "week", 'cur.{0} = CAST((prior.{0} + INTERVAL \'14 day\') AS DATE)'),
    # The bucket defaults to the interval's unit.
    ("by: 1 month", None, 'cur.{0} = CAST((prior.{0} + INTERVAL \'1 month\') AS DATE)'),
    # Looking ahead, prior holds the later bucket.
    ("by: 1 year, direction: next", "month",
     'prior.{0} = CAST((cur.{0} + INTERVAL \'12 month\') AS DATE)'),
])
def test_bucket_offset(shift, granularity, on_bucket):
    window = {"dimension": "orders.created_at", "date_range": ["2024-01-01", "2024-03-31"]}
    if granularity:
        window["granularity"] = granularity
    query = {"measures": ["orders.revenue_last_year"], "time_dimensions": [window]}
    sql = compile_query([with_shift(f"shift: {{measure: revenue, {shift}}}")], query)["sql"]
    bucket = f'"orders__created_at__{granularity or "month"}"'
    assert "LEFT JOIN __shift_base AS prior ON " + on_bucket.format(bucket) + "\n" in sql


@pytest.mark.parametrize("by, direction, date_range, extended", [
    # Prior widens the start, next the end; months keep the day, clamped to the month's end.
    ("1 month", "next", ["2024-01-01", "2024-01-31"], ("2024-01-01", "2024-02-29")),
    ("1 month", "prior", ["2023-03-31", "2023-04-30"], ("2023-02-28", "2023-04-30")),
    ("1 year", "prior", ["2024-02-29", "2024-03-31"], ("2023-02-28", "2024-03-31")),
    ("1 year", "next", ["2023-01-01", "2024-02-29"], ("2023-01-01", "2025-02-28")),
    ("2 quarters", "prior", ["2024-08-31", "2024-09-30"], ("2024-02-29", "2024-09-30")),
    ("3 days", "prior", ["2024-03-01", "2024-03-31"], ("2024-02-27", "2024-03-31")),
    ("1 day", "next", ["9999-12-30", "9999-12-30"], ("9999-12-30", "9999-12-31")),
    ("1 day", "prior", ["0000-01-02", "0000-01-31"], ("0000-01-01", "0000-01-31")),
    ("1 month", "next", ["9999-01-31", "9999-11-30"], ("9999-01-31", "9999-12-30")),
    # A timestamp's date part is read; a relative phrase is resolved first.
    ("1 month", "prior", ["2024-03-31T10:00:00", "2024-04-30 23:59"], ("2024-02-29", "2024-04-30")),
])
def test_extended_window(by, direction, date_range, extended):
    view = with_shift(f"shift: {{measure: revenue, by: {by}, direction: {direction}}}")
    window = {"dimension": "orders.created_at", "date_range": date_range}
    sql = compile_query([view], {"measures": ["orders.revenue_last_year"],
                                 "time_dimensions": [window]})["sql"]
    day = 'CAST("orders"."created_at" AS DATE)'
    assert (f"{day} >= CAST('{extended[0]}' AS DATE) AND {day} <= CAST('{extended[1]}' AS DATE)"
            in sql)
    bucket = f'cur."orders__created_at__{by.split()[1].rstrip("s")}"'
    start, end = date_range[0][:10], date_range[1][:10]
    assert f"WHERE {bucket} >= CAST('{start}' AS DATE) AND {bucket} <= CAST('{end}' AS DATE)" in sql


@pytest.mark.parametrize("shift, date_range, message", [
    ("{measure: revenue, by: 1 day, direction: next}", ["9999-12-31", "9999-12-31"],
     "date 9999-12-31 plus 1 day falls outside"),
    ("{measure: revenue, by: 1 month}", ["0000-01-31", "0000-02-01"],
     "date 0000-01-31 minus 1 month falls outside"),
    ("{measure: revenue, by: 9223372036854775807 years}", ["2024-01-01", "2024-02-01"],
     "date 2024-01-01 minus 9223372036854775807 year falls outside"),
    ("{measure: revenue, by: 9223372036854775807 days, direction: next}",
     ["2024-01-01", "2024-02-01"], "date 2024-02-01 plus 9223372036854775807 day falls outside"),
])
def test_window_beyond_writable_dates(shift, date_range, message):
    window = {"dimension": "orders.created_at", "date_range": date_range}
    query = {"measures": ["orders.revenue_last_year"], "time_dimensions": [window]}
    with pytest.raises(ValueError) as error:
        compile_query([with_shift(f"shift: {shift}")], query)
    assert str(error.value).startswith("Query error: " + message)


OTHER_SHIFT_VIEW = """
name: returns
table: returns
dimensions:
  - {name: created_at, type: datetime, expr: created_at}
measures:
  - {name: refunds, type: sum, expr: amount}
  - {name: refunds_last_year, shift: {measure: refunds, by: 1 year}}
"""


@pytest.mark.parametrize("views, query, message", [
    ([ORDERS], shift_query(time_dimensions=[]),
     "a shift measure needs a time window: add a time_dimension with a date_range (there is no "
     "current window to shift from)"),
    ([ORDERS], shift_query(time_dimensions=[{"dimension": "orders.created_at",
                                             "granularity": "month"}]),
     "shift measure requires a date_range on time dimension 'orders.created_at'"),
    ([ORDERS], shift_query(time_dimensions=[{"dimension": "orders.created_at",
                                             "date_range": ["next fortnight"]}]),
     "shift measure requires a date_range on time dimension 'orders.created_at'"),
    ([ORDERS], shift_query(time_dimensions=[{"dimension": "orders.created_at",
                                             "date_range": ["2024-13-01", "2024-12-31"]}]),
     "invalid date '2024-13-01': expected YYYY-MM-DD"),
    ([ORDERS], shift_query(time_dimensions=[{"dimension": "orders.created_at",
                                             "date_range": ["2024-01-01", "24-12-31"]}]),
     "invalid date '24-12-31': expected YYYY-MM-DD"),
    ([ORDERS], shift_query(time_dimensions=[dict(WINDOW, granularity="hour")]),
     "unsupported bucket granularity 'hour' for a shift"),
    ([ORDERS], shift_query(time_dimensions=[dict(WINDOW, granularity="week")]),
     "shift interval '1 year' is not a whole multiple of the 'week' bucket; the time dimension "
     "granularity must evenly divide the shift (e.g. a 1-year shift needs month/quarter/year "
     "buckets, not week/day)"),
    # Two time dimensions would leave one of them silently unused.
    ([ORDERS], shift_query(time_dimensions=[WINDOW, dict(WINDOW, granularity="day")]),
     "a shift query compares one time window, but the query has 2 time dimensions; keep only "
     "the one to shift ('orders.created_at')"),
    ([ORDERS, STORES], shift_query(measures=["orders.revenue_last_year", "stores.count"]),
     "measure 'stores.count' is not part of the shift query's fact view 'orders' and cannot be "
     "aligned"),
    ([ORDERS, OTHER_SHIFT_VIEW],
     shift_query(measures=["orders.revenue_last_year", "returns.refunds_last_year"]),
     "shift measures span multiple views ('orders' and 'returns'); a single shift query must "
     "stay within one fact view"),
])
def test_query_errors(views, query, message):
    with pytest.raises(ValueError) as error:
        compile_query(views, query)
    assert str(error.value) == "Query error: " + message


@pytest.mark.parametrize("shift, message", [
    ("{measure: revenue, by: 12 months}",
     "shift measure 'revenue_12m' uses a different by/direction than another shift in the same "
     "query; mixing shift windows in one query is not supported (TODO)"),
    ("{measure: revenue, by: 1 year, direction: next}",
     "shift measure 'revenue_12m' uses a different by/direction than another shift in the same "
     "query; mixing shift windows in one query is not supported (TODO)"),
    ("{measure: count, by: 1 year}", None),
])
def test_shifts_in_one_query_agree(shift, message):
    view = with_measure(ORDERS, f"{{name: revenue_12m, shift: {shift}}}")
    query = shift_query(measures=["orders.revenue_last_year", "orders.revenue_12m"])
    if message is None:
        sql = compile_query([view], query)["sql"]
        assert '"orders__count__prior" AS "orders__revenue_12m"' in sql
        return
    with pytest.raises(ValueError) as error:
        compile_query([view], query)
    assert str(error.value) == "Query error: " + message


def test_sqlite_refuses():
    with pytest.raises(ValueError) as error:
        compile_query([ORDERS], shift_query(), "sqlite")
    assert str(error.value) == (
        "Query error: shift (comparison) measures are not supported on SQLite: it has no "
        "date_trunc or interval arithmetic for the required time bucketing")


def test_fan_out_is_refused():
    items = ("name: items\ntable: items\nentities:\n  - {name: order, type: foreign, key: order_id}\n"
             "dimensions:\n  - {name: order_id, type: number, expr: order_id}\n"
             "  - {name: sku, type: string, expr: sku}\n")
    with pytest.raises(ValueError) as error:
        compile_query([ORDERS, items], shift_query(dimensions=["items.sku"]))
    assert str(error.value).startswith(
        "Query error: shift query joins a one-to-many relationship that multiplies 'orders' rows")


def test_placeholders_follow_the_text_for_question_marks():
    # A measure filter listed first binds after the dimension filter, as the text reads them.
    query = shift_query(filters=[
        {"member": "orders.count", "operator": "gt", "values": ["2"]},
        {"member": "orders.status", "operator": "equals", "values": ["paid"]}])
    result = compile_query([ORDERS], query, "mysql")
    assert result["sql"].index("`orders`.`status` = ?") < result["sql"].index("COUNT(*) > ?")
    assert result["params"] == ["paid", "2"]
    assert compile_query([ORDERS], query)["params"] == ["2", "paid"]


COHORT_SHIFT = ("shift: {measure: revenue, by: 1 year, comparable_by: store, maturity: 1 year}")
LIVED_STORES = edited(STORES, "{name: store, type: primary, key: id}",
                      "{name: store, type: primary, key: id, "
                      "lifespan: {start: opened_at, end: closed_at}}")
COHORT_WINDOW = {"dimension": "orders.created_at", "granularity": "month",
                 "date_range": ["2024-01-01", "2024-12-31"]}


def test_cohort_with_lifespan_from_another_view():
    orders = edited(with_shift(COHORT_SHIFT), "{name: store, type: foreign, key: store_id}",
                    "{name: store, type: foreign, key: store_id, lifespan: "
                    "{from: stores, start: MIN(opened_at), end: MAX(closed_at)}}")
    query = {"measures": ["orders.revenue_last_year"], "time_dimensions": [COHORT_WINDOW],
             "filters": [{"member": "orders.status", "operator": "equals", "values": ["paid"]}]}
    result = compile_query([orders, STORES], query)
    assert result["sql"] == (
        'WITH "__lifespan_store" AS (\n'
        '  SELECT\n'
        '    "stores"."id" AS "id",\n'
        '    MIN("stores"."opened_at") AS "lifespan_start",\n'
        '    MAX("stores"."closed_at") AS "lifespan_end"\n'
        '  FROM\n'
        '    stores AS "stores"\n'
        '  GROUP BY\n'
        '    1\n'
        '),\n'
        '__shift_base AS (\n'
        '  SELECT\n'
        '    CAST(date_trunc(\'month\', "orders"."created_at") AS DATE) AS "orders__created_at__month",\n'
        '    SUM("orders"."amount") AS "orders__revenue"\n'
        '  FROM\n'
        '    orders AS "orders"\n'
        '  LEFT JOIN "__lifespan_store" AS "__lifespan_store" ON'
        ' "orders"."store_id" = "__lifespan_store"."id"\n'
        '  WHERE\n'
        '    "orders"."status" = $1\n'
        '    AND CAST("orders"."created_at" AS DATE) >= CAST(\'2023-01-01\' AS DATE)'
        ' AND CAST("orders"."created_at" AS DATE) <= CAST(\'2024-12-31\' AS DATE)\n'
        '    AND CAST("__lifespan_store"."lifespan_start" AS DATE) <= CAST(\'2022-01-01\' AS DATE)'
        ' AND CAST("__lifespan_store"."lifespan_end" AS DATE) >= CAST(\'2024-12-31\' AS DATE)\n'
        '  GROUP BY\n'
        '    1\n'
        '),\n'
        '__shift_aligned AS (\n'
        '  SELECT\n'
        '    cur."orders__created_at__month" AS "orders__created_at__month",\n'
        '    cur."orders__revenue" AS "orders__revenue",\n'
        '    prior."orders__revenue" AS "orders__revenue__prior"\n'
        '  FROM __shift_base AS cur\n'
        '  LEFT JOIN __shift_base AS prior ON cur."orders__created_at__month"'
        ' = CAST((prior."orders__created_at__month" + INTERVAL \'12 month\') AS DATE)\n'
        '  WHERE cur."orders__created_at__month" >= CAST(\'2024-01-01\' AS DATE)'
        ' AND cur."orders__created_at__month" <= CAST(\'2024-12-31\' AS DATE)\n'
        ')\n'
        'SELECT\n'
        '  "orders__created_at__month" AS "orders__created_at__month",\n'
        '  "orders__revenue__prior" AS "orders__revenue_last_year"\n'
        'FROM __shift_aligned\n'
        'LIMIT 10000')
    assert result["params"] == ["paid"]


@pytest.mark.parametrize("shift, stores, condition", [
    # Read in place, through the joined view; a store without an end is still open.
    (COHORT_SHIFT, LIVED_STORES,
     'CAST("stores"."opened_at" AS DATE) <= CAST(\'2022-01-01\' AS DATE) AND '
     '(CAST("stores"."closed_at" AS DATE) IS NULL OR CAST("stores"."closed_at" AS DATE) >= '
     'CAST(\'2024-12-31\' AS DATE))'),
    # Without maturity the lower bound is the extended start; a next shift moves the upper one.
    ("shift: {measure: revenue, by: 1 year, comparable_by: store, direction: next}",
     edited(LIVED_STORES, ", end: closed_at", ""),
     'CAST("stores"."opened_at" AS DATE) <= CAST(\'2024-01-01\' AS DATE)\n'),
])
def test_cohort_condition_in_place(shift, stores, condition):
    query = {"measures": ["orders.revenue_last_year"], "time_dimensions": [COHORT_WINDOW]}
    sql = compile_query([with_shift(shift), stores], query)["sql"]
    assert 'LEFT JOIN stores AS "stores" ON "orders"."store_id" = "stores"."id"' in sql
    assert "    AND " + condition in sql


def test_cohort_next_shift_reaches_past_the_window():
    shift = "shift: {measure: revenue, by: 1 year, comparable_by: store, direction: next}"
    query = {"measures": ["orders.revenue_last_year"], "time_dimensions": [COHORT_WINDOW]}
    sql = compile_query([with_shift(shift), LIVED_STORES], query)["sql"]
    assert "IS NULL OR CAST(\"stores\".\"closed_at\" AS DATE) >= CAST('2025-12-31' AS DATE))" in sql


@pytest.mark.parametrize("second, message", [
    ("{measure: count, by: 1 year, comparable_by: order}",
     "shift measure 'count_last_year' is `comparable_by` a different entity than another cohort "
     "shift in the same query; they must agree"),
    ("{measure: count, by: 1 year, comparable_by: store, maturity: 2 years}",
     "shift measure 'count_last_year' declares a different `maturity` than another cohort shift "
     "in the same query; they must agree"),
])
def test_cohort_shifts_agree(second, message):
    orders = edited(with_shift(COHORT_SHIFT), "{name: order, type: primary, key: id}",
                    "{name: order, type: primary, key: id, lifespan: {start: created_at}}")
    orders = with_measure(orders, f"{{name: count_last_year, shift: {second}}}")
    query = {"measures": ["orders.revenue_last_year", "orders.count_last_year"],
             "time_dimensions": [COHORT_WINDOW]}
    with pytest.raises(ValueError) as error:
        compile_query([orders, LIVED_STORES], query)
    assert str(error.value) == "Query error: " + message


def test_cohort_condition_covers_plain_shifts_beside_it():
    orders = with_measure(with_shift(COHORT_SHIFT),
                          "{name: count_last_year, shift: {measure: count, by: 1 year}}")
    query = {"measures": ["orders.revenue_last_year", "orders.count_last_year"],
             "time_dimensions": [COHORT_WINDOW]}
    sql = compile_query([orders, LIVED_STORES], query)["sql"]
    assert "    AND CAST(\"stores\".\"opened_at\" AS DATE) <= CAST('2022-01-01' AS DATE)" in sql
    assert sql.endswith('  "orders__revenue__prior" AS "orders__revenue_last_year",\n'
                        '  "orders__count__prior" AS "orders__count_last_year"\n'
                        'FROM __shift_aligned\nLIMIT 10000')


def test_statement_mysql_looking_ahead():
    # A measure filter listed first still binds after the dimension filter: "?" follows the text.
    query = {"measures": ["orders.growth"], "dimensions": ["orders.status"],
             "time_dimensions": [WINDOW],
             "filters": [{"member": "orders.count", "operator": "gt", "values": ["2"]},
                         {"member": "orders.status", "operator": "equals", "values": ["paid"]}]}
    view = with_shift("shift: {measure: revenue, by: 1 quarter, direction: next}")
    result = compile_query([view], query, "mysql")
    assert result["sql"] == (
        "WITH __shift_base AS (\n"
        "  SELECT\n"
        "    `orders`.`status` AS `orders__status`,\n"
        "    CAST(DATE_FORMAT(`orders`.`created_at`, '%Y-%m-01') AS DATE) AS `orders__created_at__month`,\n"
        "    SUM(`orders`.`amount`) AS `orders__revenue`\n"
        "  FROM\n"
        "    orders AS `orders`\n"
        "  WHERE\n"
        "    `orders`.`status` = ?\n"
        "    AND CAST(`orders`.`created_at` AS DATE) >= CAST('2024-01-15' AS DATE)"
        " AND CAST(`orders`.`created_at` AS DATE) <= CAST('2024-06-30' AS DATE)\n"
        "  GROUP BY\n"
        "    1, 2\n"
        "  HAVING\n"
        "    COUNT(*) > ?\n"
        "),\n"
        "__shift_aligned AS (\n"
        "  SELECT\n"
        "    cur.`orders__status` AS `orders__status`,\n"
        "    cur.`orders__created_at__month` AS `orders__created_at__month`,\n"
        "    cur.`orders__revenue` AS `orders__revenue`,\n"
        "    prior.`orders__revenue` AS `orders__revenue__prior`\n"
        "  FROM __shift_base AS cur\n"
        "  LEFT JOIN __shift_base AS prior ON (cur.`orders__status` = prior.`orders__status`"
        " OR (cur.`orders__status` IS NULL AND prior.`orders__status` IS NULL))"
        " AND prior.`orders__created_at__month` = DATE_ADD(cur.`orders__created_at__month`,"
        " INTERVAL 3 MONTH)\n"
        "  WHERE cur.`orders__created_at__month` >= CAST('2024-01-15' AS DATE)"
        " AND cur.`orders__created_at__month` <= CAST('2024-03-31' AS DATE)\n"
        ")\n"
        "SELECT\n"
        "  `orders__status` AS `orders__status`,\n"
        "  `orders__created_at__month` AS `orders__created_at__month`,\n"
        "  ((`orders__revenue`) - (`orders__revenue__prior`)) / (`orders__revenue__prior`)"
        " AS `orders__growth`\n"
        "FROM __shift_aligned\n"
        "LIMIT 10000")
    assert result["params"] == ["paid", "2"]
