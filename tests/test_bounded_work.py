"""Huge caller texts and runaway template expansion end in a short ValueError at once, never in
work or memory that grows with the text; zone names and granularity words reach the SQL only
when they hold nothing but what a zone or a granularity can hold."""
import json

import orvane
import pytest

ORDERS = """
name: orders
table: orders
dimensions:
  - {name: status, type: string, expr: status}
  - {name: created_at, type: datetime, expr: created_at}
measures:
  - {name: count, type: count}
"""
DIALECTS = ["postgres", "mysql", "bigquery", "snowflake", "duckdb", "clickhouse", "databricks",
            "redshift", "sqlite", "domo", "presto"]
LONG = "x" * 5000
QUOTED = "x" * 100 + "..."


def error_of(query, dialect="postgres", views=(ORDERS,)):
    if not isinstance(query, str):
        query = json.dumps(query)
    with pytest.raises(ValueError) as raised:
        orvane.compile(list(views), query, dialect)
    return str(raised.value)


def bucketed(granularity="day", **request):
    return {"time_dimensions": [{"dimension": "orders.created_at", "granularity": granularity}],
            **request}


# A long caller text in each place a message quotes one: (query, dialect, message).
QUOTING = [
    ({"limit": LONG}, "postgres",
     f'Invalid query JSON: invalid type: string "{QUOTED}", expected u64 at line 1 column 5012'),
    ({"filters": [{"member": "orders.status", "operator": LONG}]}, "postgres",
     f"Invalid query JSON: unknown variant `{QUOTED}`, expected one of `equals`"),
    ({"measures": [LONG]}, "postgres",
     f"Query error: Invalid member path: '{QUOTED}'. Expected format: 'view.member'"),
    ({"measures": ["orders." + LONG]}, "postgres",
     f"Query error: Measure '{QUOTED}' not found in view 'orders'"),
    ({"measures": ["orders.count"], "order": [{"id": LONG}]}, "postgres",
     f"Query error: order field '{QUOTED}' is not projected by this query"),
    (bucketed(LONG + "?"), "postgres",
     f'Query error: granularity "{QUOTED}" cannot be written into SQL: only letters, digits and '
     "underscores are allowed"),
    (bucketed(timezone=LONG + "?"), "postgres",
     f'Query error: timezone "{QUOTED}" cannot be written into SQL: only letters, digits and '
     "the characters / _ + - : . are allowed, a colon only before a digit"),
    ({}, LONG, f"Unknown dialect: {QUOTED}"),
    # Characters are counted, not bytes, and none is cut in two.
    ({}, "é" * 150, "Unknown dialect: " + "é" * 100 + "..."),
]


@pytest.mark.parametrize("query, dialect, message", QUOTING)
def test_messages_quote_at_most_a_short_prefix_of_a_caller_text(query, dialect, message):
    assert error_of(query, dialect).startswith(message)


def test_query_text_limit():
    at_limit = json.dumps({"measures": ["orders.count"]}).ljust(1 << 20)
    assert orvane.compile([ORDERS], at_limit, "postgres")["sql"]
    assert error_of(at_limit + " ") == (
        "Invalid query JSON: query text of 1048577 bytes exceeds the limit of 1048576 bytes")


HUGE = "x" * (64 << 20)


@pytest.mark.parametrize("query, dialect", [
    ('{"limit": "' + HUGE + '"}', "postgres"),
    (json.dumps(bucketed(HUGE)), "mysql"),
    ("{}", HUGE),
])
def test_huge_texts_end_in_a_short_message(query, dialect):
    assert len(error_of(query, dialect)) < 300


PLACEHOLDER_LIKE = ["?", "$1", "%s", ":p", "@p", "{{ x }}", "{{variables.x}}"]
REFUSED_GRANULARITIES = PLACEHOLDER_LIKE + ["day ", "da-y", "día", "day'", "day;--", "x\u00a0"]
REFUSED_ZONES = PLACEHOLDER_LIKE + ["Europe/Paris'", "Asia/Tokyo;", "a b", "Zürich", "a\\b", "p:"]
ZONES = ["Europe/Paris", "America/Argentina/ComodRivadavia", "America/Port-au-Prince",
         "Asia/Ho_Chi_Minh", "Etc/GMT+5", "Etc/GMT-14", "+05:30", "EST5EDT", "utc", "posix.x"]


@pytest.mark.parametrize("dialect", DIALECTS)
def test_zone_and_granularity_texts_hold_only_what_they_may(dialect):
    for granularity in REFUSED_GRANULARITIES:
        assert "cannot be written into SQL: only letters, digits and underscores" in error_of(
            bucketed(granularity), dialect), granularity
    for zone in REFUSED_ZONES:
        assert "cannot be written into SQL: only letters, digits and the characters" in error_of(
            bucketed(timezone=zone), dialect), zone
    for granularity in ["day", "Quarter", "week_2"]:
        orvane.compile([ORDERS], json.dumps(bucketed(granularity)), dialect)
    for zone in ZONES:
        sql = orvane.compile([ORDERS], json.dumps(bucketed(timezone=zone)), dialect)["sql"]
        if dialect not in ("sqlite", "domo"):
            assert f"'{zone}'" in sql


def view(name, *dimensions):
    lines = [f"name: {name}", "table: t", "dimensions:"]
    lines += [f"  - {{name: {dim}, type: string, expr: {json.dumps(expr)}}}"
              for dim, expr in dimensions]
    return "\n".join(lines + ["measures:", "  - {name: c, type: count}"])


CHAIN = [("d0", "a" * 7000)] + [
    (f"d{i}", f"{{{{ d{i - 1} }}}} || {{{{ d{i - 1} }}}}") for i in range(1, 16)]
DOUBLING_CHAIN = view("v", *CHAIN)
LONG_NAME = "v" * 100_000

# Schemas whose members expand to far more text than they hold: (views, dimension).
EXPANDING = {
    "self-reference with 40 KB of text": (
        [view("v", ("x", "{{ x }} + {{ x }} " + "y" * 40_000))], "v.x"),
    "15 steps, each doubling the previous": ([DOUBLING_CHAIN], "v.d15"),
    "a measure reference over the chain": ([
        view("v", *CHAIN, ("x", "{{ v.m }}")) + '\n  - {name: m, type: sum, expr: "{{ d15 }}"}'],
        "v.x"),
    "a long view name for each table reference": (
        [view(LONG_NAME, ("x", "{{ TABLE }}.a + " * 2000 + "0"))], f"{LONG_NAME}.x"),
    "a long view name for each qualified column": (
        [view(LONG_NAME, ("a", "a"), ("x", "a + " * 2000 + "0"))], f"{LONG_NAME}.x"),
}


@pytest.mark.parametrize("views, dimension", EXPANDING.values(), ids=EXPANDING.keys())
def test_expansion_is_bounded_in_bytes(views, dimension):
    assert error_of({"dimensions": [dimension]}, views=views) == (
        "SQL generation error: member expressions expand without bound: more than 16777216 bytes "
        "of rendered SQL for one query. Check for members that refer to each other several times "
        "over.")


def test_expansion_within_the_bound_compiles():
    sql = orvane.compile([DOUBLING_CHAIN], '{"dimensions": ["v.d6"]}', "postgres")["sql"]
    assert sql.count("a" * 7000) == 64
