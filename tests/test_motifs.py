"""Motifs: a query's own statement wrapped as __base, with the motif's window columns added over
it; builtin expansions per dialect, motif documents, parameters and their value rule, and the
messages."""

import json

import orvane
import pytest
from conftest import compile_query, view

ORDERS = """
name: orders
table: orders
dimensions:
  - {name: id, type: number, expr: id}
  - {name: status, type: string, expr: status}
  - {name: created_at, type: datetime, expr: created_at}
measures:
  - {name: count, type: count}
  - {name: revenue, type: sum, expr: amount}
"""

DIALECTS = ["postgres", "mysql", "bigquery", "snowflake", "duckdb", "clickhouse", "databricks",
            "redshift", "sqlite", "domo", "presto"]

BY_MONTH = {"measures": ["orders.revenue"],
            "time_dimensions": [{"dimension": "orders.created_at", "granularity": "month"}]}


def motif_query(motif, base=BY_MONTH, **fields):
    return {**base, "motif": motif, **fields}


def compile_motif(query, dialect="postgres", motifs=None):
    return orvane.compile([ORDERS], json.dumps(query), dialect, motifs_yaml=motifs)


def columns(result):
    return [(c["member"], c["alias"], c["kind"]) for c in result["columns"]]


def motif_error(query, motifs=None, dialect="postgres"):
    with pytest.raises(ValueError) as error:
        compile_motif(query, dialect, motifs)
    return str(error.value)


def test_rank_wraps_the_base_and_pages_outside():
    result = compile_motif({"measures": ["orders.revenue"], "dimensions": ["orders.status"],
                            "order": [{"id": "orders.revenue", "desc": True}],
                            "limit": 5, "offset": 2, "motif": "rank"})
    assert result["sql"] == (
        'WITH __base AS (\n'
        'SELECT\n'
        '  "orders"."status" AS "orders__status",\n'
        '  SUM("orders"."amount") AS "orders__revenue"\n'
        'FROM\n'
        '  orders AS "orders"\n'
        'GROUP BY\n'
        '  1\n'
        'ORDER BY\n'
        '  "orders__revenue" DESC\n'
        ')\n'
        'SELECT\n'
        '  b.*,\n'
        '  RANK() OVER (ORDER BY b.orders__revenue DESC) AS "rank"\n'
        'FROM __base b\n'
        'ORDER BY\n'
        '  "orders__revenue" DESC\n'
        'LIMIT 5\n'
        'OFFSET 2')
    assert result["params"] == []
    assert result["default_limit_applied"] is False
    assert columns(result) == [
        ("orders.status", "orders__status", "Dimension"),
        ("orders.revenue", "orders__revenue", "Measure"),
        ("__motif.rank", "rank", "MotifComputed"),
    ]


@pytest.mark.parametrize("dialect,placeholder", [("postgres", "$1"), ("mysql", "?")])
def test_anomaly_stage_reads_the_base_and_keeps_its_parameters(dialect, placeholder):
    base = {"measures": ["orders.revenue"], "dimensions": ["orders.status"],
            "filters": [{"member": "orders.status", "operator": "notEquals", "values": ["x"]}]}
    plain = compile_query([ORDERS], base, dialect)
    inner = plain["sql"].removesuffix("\nLIMIT 10000")
    assert placeholder in inner
    result = compile_motif({**base, "motif": "anomaly", "motif_params": {"threshold": 3}},
                           dialect)
    stddev = "STDDEV_POP" if dialect == "postgres" else "STDDEV"
    q = '"' if dialect == "postgres" else "`"
    assert result["sql"] == (
        f"WITH __base AS (\n{inner}\n),\n"
        "__stage1 AS (\nSELECT\n  b.*,\n"
        f"  AVG(b.orders__revenue) OVER () AS {q}mean_value{q},\n"
        f"  {stddev}(b.orders__revenue) OVER () AS {q}stddev_value{q}\n"
        "FROM __base b\n)\n"
        "SELECT\n  s.*,\n"
        "  CASE WHEN s.stddev_value > 0 THEN (s.orders__revenue - s.mean_value) / "
        f"s.stddev_value ELSE 0 END AS {q}z_score{q},\n"
        "  CASE WHEN s.stddev_value > 0 AND ABS((s.orders__revenue - s.mean_value) / "
        f"s.stddev_value) > 3 THEN 1 ELSE 0 END AS {q}is_anomaly{q}\n"
        "FROM __stage1 s\nLIMIT 10000")
    assert result["params"] == plain["params"] == ["x"]
    assert [c[0] for c in columns(result)][2:] == [
        "__motif.mean_value", "__motif.stddev_value", "__motif.z_score", "__motif.is_anomaly"]


OUTPUTS = {
    "yoy": ["previous_value", "growth_rate"],
    "qoq": ["previous_value", "growth_rate"],
    "mom": ["previous_value", "growth_rate"],
    "wow": ["previous_value", "growth_rate"],
    "dod": ["previous_value", "growth_rate"],
    "anomaly": ["mean_value", "stddev_value", "z_score", "is_anomaly"],
    "contribution": ["total", "share"],
    "trend": ["row_n", "slope", "intercept", "trend_value"],
    "moving_average": ["moving_avg"],
    "rank": ["rank"],
    "percent_of_total": ["percent_of_total"],
    "cumulative": ["cumulative_value"],
}
NO_REGRESSION = {"mysql", "clickhouse", "sqlite", "domo"}
STDDEV = {"mysql": "STDDEV(", "clickhouse": "stddevPop("}


@pytest.mark.parametrize("dialect", DIALECTS)
@pytest.mark.parametrize("motif", OUTPUTS)
def test_every_builtin_in_every_dialect(motif, dialect):
    result = compile_motif(motif_query(motif), dialect)
    outputs = OUTPUTS[motif]
    if motif == "trend" and dialect in NO_REGRESSION:
        outputs = ["row_n"]
    assert columns(result)[2:] == [(f"__motif.{o}", o, "MotifComputed") for o in outputs]
    sql = result["sql"]
    assert sql.startswith("WITH __base AS (\nSELECT\n") and "{{" not in sql
    staged = motif == "anomaly" or (motif == "trend" and dialect not in NO_REGRESSION)
    assert ("__stage1 AS (" in sql) == staged
    assert sql.split("\n")[-1] == "LIMIT 10000"
    if motif == "anomaly":
        assert STDDEV.get(dialect, "STDDEV_POP(") + "b.orders__revenue) OVER ()" in sql
    if motif == "moving_average":
        assert "ROWS BETWEEN 6 PRECEDING AND CURRENT ROW" in sql


def test_comparisons_share_one_expansion_and_window_defaults_are_integers():
    sqls = {m: compile_motif(motif_query(m))["sql"] for m in ("yoy", "qoq", "mom", "wow", "dod")}
    assert len(set(sqls.values())) == 1
    assert ("LAG(b.orders__revenue, 1) OVER (ORDER BY b.orders__created_at__month)"
            in sqls["yoy"])
    anomaly = compile_motif(motif_query("anomaly"))["sql"]
    assert ") > 2 THEN 1 ELSE 0 END" in anomaly


def test_order_by_time_dimension_path_orders_the_outer_query():
    # The base orders by the month column when asked for orders.created_at; the outer query
    # orders its rows the same way instead of leaving them unordered.
    result = compile_motif(motif_query("yoy", order=[{"id": "orders.created_at", "desc": True}]))
    assert result["sql"].endswith(
        ')\nSELECT\n  b.*,\n'
        '  LAG(b.orders__revenue, 1) OVER (ORDER BY b.orders__created_at__month) AS '
        '"previous_value",\n'
        '  CASE WHEN LAG(b.orders__revenue, 1) OVER (ORDER BY b.orders__created_at__month) IS '
        'NOT NULL AND LAG(b.orders__revenue, 1) OVER (ORDER BY b.orders__created_at__month) != 0 '
        'THEN (b.orders__revenue - LAG(b.orders__revenue, 1) OVER (ORDER BY '
        'b.orders__created_at__month)) * 1.0 / ABS(LAG(b.orders__revenue, 1) OVER (ORDER BY '
        'b.orders__created_at__month)) ELSE NULL END AS "growth_rate"\n'
        'FROM __base b\n'
        'ORDER BY\n  "orders__created_at__month" DESC\nLIMIT 10000')
    assert '"orders__created_at__month" DESC\n)' in result["sql"]


TWO_MEASURES = {**BY_MONTH, "measures": ["orders.revenue", "orders.count"]}
TWO_TIMES = {**BY_MONTH, "time_dimensions": [
    {"dimension": "orders.created_at", "granularity": "month"},
    {"dimension": "orders.created_at", "granularity": "day"}]}
NO_MEASURE = {"dimensions": ["orders.status"]}
NO_TIME = {"measures": ["orders.revenue"], "dimensions": ["orders.status"]}

MESSAGES = {
    "unknown name": (motif_query("nope"), "Query error: Unknown motif: 'nope'"),
    "builtin names are case-sensitive": (motif_query("YOY"), "Query error: Unknown motif: 'YOY'"),
    "no measure": (motif_query("rank", NO_MEASURE),
                   "Query error: Motif 'rank' requires at least one measure in the query"),
    "time-based without a time dimension": (
        motif_query("yoy", NO_TIME, motif_params={"threshold": []}),
        "Query error: Motif 'yoy' requires a time_dimension in the query"),
    "member given as a number": (
        motif_query("rank", motif_params={"measure": 3}),
        "Query error: Motif param 'measure' expects a member name (string), got: 3"),
    "measure not in the query": (
        motif_query("rank", NO_TIME, motif_params={"measure": "orders.count"}),
        "Query error: Motif param 'measure' references 'orders.count' which is not in the "
        "query. Available: [orders.revenue]"),
    "time not in the query": (
        motif_query("yoy", motif_params={"time": "orders.id"}),
        "Query error: Motif param 'time' references 'orders.id' which is not in the query. "
        "Available: [orders.created_at.month]"),
    "several measures": (
        motif_query("rank", TWO_MEASURES),
        "Query error: Motif 'rank' requires param 'measure' (type: measure) but the query has 2 "
        "measures: [orders.revenue, orders.count]. Specify which measure via motif_params, e.g. "
        "\"motif_params\": {\"measure\": \"orders.revenue\"}"),
    "several time dimensions": (
        motif_query("cumulative", TWO_TIMES),
        "Query error: Motif 'cumulative' requires param 'time' (type: time dimension) but the "
        "query has 2 time dimensions: [orders.created_at.month, orders.created_at.day]. Specify "
        "which via motif_params, e.g. \"motif_params\": {\"time\": \"orders.created_at.month\"}"),
    "unsafe text": (
        motif_query("anomaly", motif_params={"threshold": "3 OR 1=1"}),
        "Query error: Motif param 'threshold' has unsafe value '3 OR 1=1' \u2014 only numbers "
        "and identifiers are allowed"),
    "list value": (motif_query("anomaly", motif_params={"threshold": [1]}),
                   "Query error: Motif param 'threshold' has unsupported type: [1]"),
    "null for an undeclared name": (motif_query("rank", motif_params={"x": None}),
                                    "Query error: Motif param 'x' has unsupported type: null"),
    "mapping value": (motif_query("rank", motif_params={"x": {"a": 1}}),
                      "Query error: Motif param 'x' has unsupported type: {\"a\":1}"),
    "output of the motif in the order": (
        motif_query("yoy", order=[{"id": "growth_rate"}]),
        "Query error: order field 'growth_rate' is not projected by this query"),
}


@pytest.mark.parametrize("query,message", MESSAGES.values(), ids=MESSAGES.keys())
def test_messages(query, message):
    assert motif_error(query) == message


def test_naming_the_measure_resolves_the_ambiguity():
    result = compile_motif(motif_query("rank", TWO_MEASURES,
                                       motif_params={"measure": "orders.count"}))
    assert "RANK() OVER (ORDER BY b.orders__count DESC)" in result["sql"]
    rank = compile_motif(motif_query("rank", NO_TIME))
    assert rank["columns"][-1]["member"] == "__motif.rank"


SHARE = """
name: share
params:
  m: {type: measure}
  factor: {type: number, default: 100}
outputs:
  - {name: pct, expr: "{{ factor }} * {{ m }} / SUM({{ m }}) OVER ({{ window }})"}
  - {name: dims, expr: "'{{ dimensions }}'"}
"""


def custom(text, params=None, base=NO_TIME):
    query = motif_query(text.split("\n")[1].split(": ")[1], base)
    if params is not None:
        query["motif_params"] = params
    return compile_motif(query, motifs=[text])


def test_custom_motif_parameters():
    result = custom(SHARE, {"window": "PARTITION"})
    assert result["sql"].endswith(
        "SELECT\n  b.*,\n"
        '  100 * b.orders__revenue / SUM(b.orders__revenue) OVER (PARTITION) AS "pct",\n'
        "  'b.orders__status' AS \"dims\"\nFROM __base b\nLIMIT 10000")
    assert columns(result)[2:] == [("__motif.pct", "pct", "MotifComputed"),
                                   ("__motif.dims", "dims", "MotifComputed")]
    # An undeclared entry is inserted as written, also over the implicit dimensions.
    result = custom(SHARE, {"window": "orders.status", "dimensions": "x", "factor": "2.5"})
    assert "2.5 * b.orders__revenue / SUM(b.orders__revenue) OVER (orders.status)" in result["sql"]
    assert "'x' AS" in result["sql"]


UNRESOLVED = """
name: twice
outputs:
  - {name: t, expr: "{{measure}} + {{ measure }} + {{  measure  }} + {{ variables.k }}"}
"""


def test_unresolved_names_and_documents_that_hide_builtins():
    with pytest.raises(ValueError) as error:
        custom(UNRESOLVED)
    assert str(error.value) == ("Query error: Motif 'twice' output column 't': unresolved "
                                "param(s): measure, measure, measure")
    # A builtin document declaring no parameters hides the catalog's, so its stage cannot
    # resolve the measure.
    with pytest.raises(ValueError) as error:
        custom("\nname: anomaly\ntype: builtin\n")
    assert str(error.value) == ("Query error: Motif 'anomaly' intermediate column 'mean_value': "
                                "unresolved param(s): measure")
    hidden = custom("\nname: rank\nparams: {m: {type: measure}}\n"
                    "outputs: [{name: doubled, expr: '{{ m }} * 2'}]\n")
    assert columns(hidden)[-1] == ("__motif.doubled", "doubled", "MotifComputed")
    assert "RANK()" not in hidden["sql"]


VALUES = {
    "integer": (3, "3"),
    "negative": (-2, "-2"),
    "float": (2.5, "2.5"),
    "number as text": ("3", "3"),
    "exponent as text": ("-1.5e+3", "-1.5e+3"),
    "true": (True, "1"),
    "false": (False, "0"),
    "identifier": ("t.limit_1", "t.limit_1"),
    "unicode letters": ("Größe_2", "Größe_2"),
}


@pytest.mark.parametrize("value,sql", VALUES.values(), ids=VALUES.keys())
def test_value_rule_accepts_numbers_and_identifiers(value, sql):
    result = compile_motif(motif_query("anomaly", motif_params={"threshold": value}))
    assert f"s.stddev_value) > {sql} THEN 1" in result["sql"]


NOT_FINITE = ["nan", "NaN", "inf", "-Infinity", "1e999", "1e-999"]


@pytest.mark.parametrize("text", NOT_FINITE)
def test_value_rule_refuses_numbers_that_are_not_finite(text):
    assert motif_error(motif_query("anomaly", motif_params={"threshold": text})) == (
        f"Query error: Motif param 'threshold' has number '{text}', which is not finite or out "
        "of range \u2014 only finite numbers are allowed")


@pytest.mark.parametrize("default,shown", [(".nan", "nan"), (".inf", "inf"), ("-.Inf", "-inf")])
def test_defaults_that_are_not_finite_are_refused(default, shown):
    motif = SHARE.replace("default: 100", f"default: {default}")
    with pytest.raises(ValueError) as error:
        custom(motif, {"window": ""})
    assert str(error.value) == (
        f"Query error: Motif param 'factor' has number '{shown}', which is not finite or out of "
        "range \u2014 only finite numbers are allowed")


HOSTILE = [
    "'; DROP TABLE orders; --", "1; SELECT 1", "1 -- x", "1 /* x */", "2)", "(2", "\"x\"",
    "`x`", "a'b", "x\\", "a b", "1\n", "\u02bc", "x\u02bcy", "\ua78c", "\u01c3", "\uff07",
    "\uff1b", "\u037e", "\u2018x\u2019", "\u201cx\u201d", "\u2013\u2013", "\uff0d\uff0d",
    "\u2215*", "\ufe54", "x\u00a0y", "x\u2028y", "\u0000",
]


@pytest.mark.parametrize("dialect", DIALECTS)
def test_hostile_motif_params_never_reach_the_sql(dialect):
    motifs = [SHARE]
    for value in HOSTILE:
        for motif, params in [("anomaly", {"threshold": value}), ("rank", {"measure": value}),
                              ("share", {"window": value}), ("share", {"factor": value})]:
            query = motif_query(motif, NO_TIME if motif != "anomaly" else BY_MONTH,
                                motif_params=params)
            try:
                result = compile_motif(query, dialect, motifs)
            except ValueError as error:
                assert str(error).startswith("Query error: Motif param "), (value, str(error))
                continue
            assert value not in result["sql"], (motif, value)


FACT_VIEWS = [
    view("orders", [("order", "primary", "id"), ("customer", "foreign", "customer_id")],
         ["id", "status", "customer_id"], ["count"]),
    view("customers", [("customer", "primary", "id")], ["id", "name"], ["count"]),
]


@pytest.mark.parametrize("dialect", ["postgres", "mysql"])
def test_motif_over_two_fact_views_pages_once_outside(dialect):
    # The base statement is the multi-fact statement with its ordering; its rows are paged only
    # by the outer query, so the windows see every row and the offset is applied once.
    base = {"measures": ["customers.count", "orders.count"], "dimensions": ["orders.status"],
            "filters": [{"member": "customers.name", "operator": "equals", "values": ["x"]}],
            "order": [{"id": "orders.count", "desc": True}]}
    plain = compile_query(FACT_VIEWS, base, dialect)
    inner = plain["sql"].removesuffix("\nLIMIT 10000")
    assert inner.startswith("WITH\n") and "__dim_spine" in inner
    result = compile_query(FACT_VIEWS, {**base, "motif": "rank", "limit": 3, "offset": 1,
                                        "motif_params": {"measure": "orders.count"}}, dialect)
    q = '"' if dialect == "postgres" else "`"
    assert result["sql"] == (
        f"WITH __base AS (\n{inner}\n)\nSELECT\n  b.*,\n"
        f"  RANK() OVER (ORDER BY b.orders__count DESC) AS {q}rank{q}\nFROM __base b\n"
        f"ORDER BY\n  {q}orders__count{q} DESC\nLIMIT 3\nOFFSET 1")
    assert result["params"] == plain["params"] == ["x", "x"]
    assert [c["kind"] for c in result["columns"]] == [
        "Dimension", "Measure", "Measure", "MotifComputed"]
