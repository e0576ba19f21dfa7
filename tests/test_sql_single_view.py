"""Single-view statements: the shape of the SELECT, its columns, grouping, ordering and paging,
FROM sources, subquery dimensions, and the messages of the generator entry."""
import json
import re

import pytest
from conftest import compile_query, edited

ORDERS = """
name: orders
table: analytics.orders
entities:
  - {name: order, type: primary, key: id}
  - {name: customer, type: foreign, key: customer_id}
dimensions:
  - {name: id, type: number, expr: id}
  - {name: customer_id, type: number, expr: customer_id}
  - {name: status, type: string, expr: status}
  - {name: amount, type: number, expr: amount}
  - {name: created_at, type: datetime, expr: created_at}
measures:
  - {name: count, type: count}
  - {name: revenue, type: sum, expr: amount}
segments:
  - {name: large, expr: amount > 100}
"""

CUSTOMERS = """
name: customers
table: customers
entities:
  - {name: customer, type: primary, key: id}
dimensions:
  - {name: id, type: number, expr: id}
  - {name: region, type: string, expr: region}
  - {name: order_count, type: number, expr: "{{ orders.count }}", sub_query: true}
measures:
  - {name: count, type: count}
"""

MAIN_QUERY = {
    "measures": ["orders.revenue"],
    "time_dimensions": [{"dimension": "orders.created_at", "granularity": "month"}],
    "dimensions": ["orders.status"],
    "filters": [{"member": "orders.status", "operator": "notEquals", "values": ["cancelled"]}],
    "order": [{"id": "orders.revenue", "desc": True}],
    "limit": 5,
    "offset": 10,
}


def test_main_shape_postgres():
    result = compile_query([ORDERS], MAIN_QUERY)
    assert result["sql"] == (
        'SELECT\n'
        '  "orders"."status" AS "orders__status",\n'
        '  date_trunc(\'month\', "orders"."created_at") AS "orders__created_at__month",\n'
        '  SUM("orders"."amount") AS "orders__revenue"\n'
        'FROM\n'
        '  analytics.orders AS "orders"\n'
        'WHERE\n'
        '  "orders"."status" <> $1\n'
        'GROUP BY\n'
        '  1, 2\n'
        'ORDER BY\n'
        '  "orders__revenue" DESC\n'
        'LIMIT 5\n'
        'OFFSET 10')
    assert result["params"] == ["cancelled"]
    assert result["default_limit_applied"] is False
    assert result["columns"] == [
        {"member": "orders.status", "alias": "orders__status", "kind": "Dimension"},
        {"member": "orders.created_at.month", "alias": "orders__created_at__month",
         "kind": "TimeDimension"},
        {"member": "orders.revenue", "alias": "orders__revenue", "kind": "Measure"},
    ]


def test_columns_follow_dimensions_then_time_dimensions_then_measures():
    result = compile_query([ORDERS], {
        "measures": ["orders.count"],
        "time_dimensions": [{"dimension": "orders.created_at", "granularity": "day"}],
        "dimensions": ["orders.status", "orders.id"],
    })
    assert [c["kind"] for c in result["columns"]] == [
        "Dimension", "Dimension", "TimeDimension", "Measure"]
    assert "GROUP BY\n  1, 2, 3\n" in result["sql"]


@pytest.mark.parametrize("query, grouped", [
    ({"dimensions": ["orders.status"]}, False),
    ({"measures": ["orders.count"]}, False),
    ({"dimensions": ["orders.status"], "measures": ["orders.count"]}, True),
    ({"dimensions": ["orders.status"], "measures": ["orders.count"], "ungrouped": True}, False),
])
def test_group_by_needs_a_grouping_column_and_an_aggregate(query, grouped):
    sql = compile_query([ORDERS], query)["sql"]
    assert ("GROUP BY" in sql) is grouped
    assert "DISTINCT" not in sql


def test_default_limit_closes_the_statement_and_offset_follows():
    result = compile_query([ORDERS], {"measures": ["orders.count"], "offset": 3})
    assert result["sql"].endswith("\nLIMIT 10000\nOFFSET 3")
    assert result["default_limit_applied"] is True


@pytest.mark.parametrize("order_id, expected", [
    ("orders.created_at.month", '"orders__created_at__month" ASC'),
    ("orders.created_at", '"orders__created_at__month" ASC'),
    ("orders.count", '"orders__count" ASC'),
])
def test_order_by_projected_columns(order_id, expected):
    sql = compile_query([ORDERS], {
        "measures": ["orders.count"],
        "time_dimensions": [{"dimension": "orders.created_at", "granularity": "month"}],
        "order": [{"id": order_id}],
    })["sql"]
    assert f"\nORDER BY\n  {expected}\n" in sql


def test_segment_is_a_where_condition_after_the_filters():
    sql = compile_query([ORDERS], {
        "measures": ["orders.count"],
        "segments": ["orders.large"],
        "filters": [{"member": "orders.status", "operator": "set"}],
    })["sql"]
    assert '\nWHERE\n  "orders"."status" IS NOT NULL\n  AND "orders"."amount" > 100\n' in sql


def test_date_range_condition_follows_filter_values():
    result = compile_query([ORDERS], {
        "measures": ["orders.count"],
        "time_dimensions": [{"dimension": "orders.created_at",
                             "date_range": ["2024-01-01", "2024-01-31"]}],
        "filters": [{"member": "orders.status", "operator": "equals", "values": ["paid"]}],
    })
    assert result["sql"] == (
        'SELECT\n  COUNT(*) AS "orders__count"\nFROM\n  analytics.orders AS "orders"\n'
        'WHERE\n  "orders"."status" = $1\n'
        '  AND "orders"."created_at" >= $2 AND "orders"."created_at" < $3\nLIMIT 10000')
    assert result["params"] == ["paid", "2024-01-01", "2024-02-01"]
    assert [c["member"] for c in result["columns"]] == ["orders.count"]


@pytest.mark.parametrize("source, expected", [
    ("table: analytics.orders", "analytics.orders"),
    ("table: 2024.orders", '"2024".orders'),
    ("table: my-db.orders", '"my-db".orders'),
    ("table: '`proj.ds.orders`'", "`proj.ds.orders`"),
    ('table: \'"Orders"\'', '"Orders"'),
    ("sql: SELECT * FROM raw_orders", "(\n  SELECT * FROM raw_orders\n)"),
])
def test_from_source(source, expected):
    view = f"name: orders\n{source}\nmeasures:\n  - {{name: count, type: count}}\n"
    sql = compile_query([view], {"measures": ["orders.count"]})["sql"]
    assert f"\nFROM\n  {expected} AS \"orders\"\n" in sql


def test_subquery_dimension_correlates_along_the_relationship():
    result = compile_query([ORDERS, CUSTOMERS],
                           {"dimensions": ["customers.region", "customers.order_count"]})
    assert result["sql"] == (
        'SELECT\n'
        '  "customers"."region" AS "customers__region",\n'
        '  (SELECT COUNT(*) FROM analytics.orders AS "orders" '
        'WHERE "orders"."customer_id" = "customers"."id") AS "customers__order_count"\n'
        'FROM\n  customers AS "customers"\nLIMIT 10000')


def test_subquery_dimension_without_relationship_is_a_join_error():
    lonely = edited(ORDERS, "  - {name: customer, type: foreign, key: customer_id}\n", "")
    with pytest.raises(ValueError, match=r"^Join error: No join path found between 'customers' "
                                         r"and 'orders' for subquery dimension$"):
        compile_query([lonely, CUSTOMERS], {"dimensions": ["customers.order_count"]})


def test_member_referring_to_another_view_joins_it():
    view = ORDERS + "  - {name: regional, type: count_distinct, expr: \"{{ customers.region }}\"}\n"
    view = edited(view, "segments:\n  - {name: large, expr: amount > 100}\n", "")
    view = view + "segments:\n  - {name: large, expr: amount > 100}\n"
    sql = compile_query([view, CUSTOMERS], {"measures": ["orders.regional"]})["sql"]
    assert sql == (
        'SELECT\n  COUNT(DISTINCT ("customers"."region")) AS "orders__regional"\n'
        'FROM\n  analytics.orders AS "orders"\n'
        'LEFT JOIN customers AS "customers" ON "orders"."customer_id" = "customers"."id"\n'
        'LIMIT 10000')


SHIFTED = edited(ORDERS, "measures:\n", """measures:
  - {name: revenue_last_month, shift: {measure: revenue, by: 1 month}}
  - {name: growth, type: number, expr: "{{ orders.revenue }} - {{ orders.revenue_last_month }}"}
""")


@pytest.mark.parametrize("query, message", [
    ({}, "Query error: Query must reference at least one view"),
    ({"measures": ["orders"]},
     "Query error: Invalid member path: 'orders'. Expected format: 'view.member'"),
    ({"measures": ["orders.status"]}, "Query error: Measure 'status' not found in view 'orders'"),
    ({"dimensions": ["orders.count"]}, "Query error: Dimension 'count' not found in view 'orders'"),
    ({"time_dimensions": [{"dimension": "orders.when", "granularity": "day"}]},
     "Query error: Time dimension 'when' not found in view 'orders'"),
    ({"segments": ["orders.small"]}, "Query error: Segment 'small' not found in view 'orders'"),
    ({"dimensions": ["orders.status"], "order": [{"id": "orders.count"}]},
     "Query error: order field 'orders.count' is not projected by this query"),
    ({"time_dimensions": [{"dimension": "orders.created_at"}]},
     "Query error: Time dimension 'orders.created_at' has neither a granularity nor a "
     "date_range, so it would not affect the query at all. Set a granularity to group by it, set "
     "a date_range to filter by it, or drop it -- otherwise the result is an unscoped aggregate "
     "that reads like a scoped one."),
    ({"measures": ["orders.count"], "motif": "yoy"},
     "Query error: Motif 'yoy' requires a time_dimension in the query"),
])
def test_entry_messages(query, message):
    with pytest.raises(ValueError) as error:
        compile_query([ORDERS], query)
    assert str(error.value) == message


@pytest.mark.parametrize("query", [
    {"segments": ["orders.large"]},
    {"filters": [{"member": "orders.status", "operator": "set"}]},
    {"time_dimensions": [{"dimension": "orders.created_at",
                          "date_range": ["2024-01-01", "2024-01-31"]}]},
])
def test_query_that_projects_nothing_is_refused(query):
    with pytest.raises(ValueError, match=r"^Query error: Query selects no columns"):
        compile_query([ORDERS], query)


@pytest.mark.parametrize("measure", ["orders.revenue_last_month", "orders.growth"])
def test_shift_measures_go_to_the_period_comparison(measure):
    # Requested directly or through an expression, and whatever a motif asks.
    window = {"dimension": "orders.created_at", "date_range": ["2024-01-01", "2024-03-31"]}
    query = {"measures": ["orders.count", measure], "time_dimensions": [window], "motif": "yoy"}
    assert compile_query([SHIFTED], query)["sql"].startswith("WITH __shift_base AS (\n")


OWNED = """
name: orders
table: orders
entities:
  - {name: customer, type: foreign, key: customer_id}
dimensions:
  - {name: customer_id, type: number, expr: customer_id}
  - {name: owner, type: number, expr: "{{ customer.id }}"}
"""


def owner_view(name):
    return f"""
name: {name}
table: {name}
entities:
  - {{name: customer, type: primary, key: id}}
dimensions:
  - {{name: id, type: number, expr: id}}
"""


@pytest.mark.parametrize("dimensions, sql", [
    (["orders.owner"],
     'SELECT\n  "accounts"."id" AS "orders__owner"\nFROM\n  orders AS "orders"\n'
     'LEFT JOIN accounts AS "accounts" ON "orders"."customer_id" = "accounts"."id"\nLIMIT 10000'),
    (["orders.owner", "clients.id"],
     'SELECT\n  "clients"."id" AS "orders__owner",\n  "clients"."id" AS "clients__id"\n'
     'FROM\n  clients AS "clients"\n'
     'LEFT JOIN orders AS "orders" ON "clients"."id" = "orders"."customer_id"\nLIMIT 10000'),
])
def test_entity_reference_joins_the_first_owner_unless_one_is_required(dimensions, sql):
    result = compile_query([OWNED, owner_view("clients"), owner_view("accounts")],
                           {"dimensions": dimensions})
    assert result["sql"] == sql


def test_filter_on_a_subquery_dimension_uses_the_subquery():
    result = compile_query([ORDERS, CUSTOMERS], {"dimensions": ["customers.region"], "filters": [
        {"member": "customers.order_count", "operator": "gt", "values": ["2"]}]})
    assert '\nWHERE\n  (SELECT COUNT(*) FROM analytics.orders AS "orders" WHERE ' \
           '"orders"."customer_id" = "customers"."id") > $1\n' in result["sql"]
    assert result["params"] == ["2"]


ORDER_COUNT_SUBQUERY = ('(SELECT COUNT(*) FROM analytics.orders AS "orders" WHERE '
                        '"orders"."customer_id" = "customers"."id")')


# Wherever a template names a subquery dimension, the subquery stands in for it: its measure
# alone would put an aggregate of another view into the outer statement.
@pytest.mark.parametrize("extra, query, fragment", [
    ("segments:\n  - {name: loyal, expr: '{{ order_count }} >= 5'}\n",
     {"measures": ["customers.count"], "segments": ["customers.loyal"]},
     f"\nWHERE\n  ({ORDER_COUNT_SUBQUERY}) >= 5\n"),
    ("segments:\n  - {name: loyal, expr: '{{ customers.order_count }} > 0'}\n",
     {"measures": ["customers.count"], "segments": ["customers.loyal"]},
     f"\nWHERE\n  ({ORDER_COUNT_SUBQUERY}) > 0\n"),
    ("", {"dimensions": ["customers.has_orders"]},
     f"\n  CASE WHEN ({ORDER_COUNT_SUBQUERY}) > 0 THEN 'yes' END AS "),
])
def test_templates_naming_a_subquery_dimension_use_the_subquery(extra, query, fragment):
    customers = edited(CUSTOMERS, "measures:", "  - {name: has_orders, type: string, expr: "
                       "\"CASE WHEN {{ order_count }} > 0 THEN 'yes' END\"}\nmeasures:") + extra
    result = compile_query([ORDERS, customers], query)
    assert fragment in result["sql"]
    assert "JOIN" not in result["sql"]


def test_subquery_dimension_over_a_keyless_entity_is_a_join_error():
    keyless_orders = edited(ORDERS, "{name: customer, type: foreign, key: customer_id}",
                                    "{name: customer, type: foreign}")
    keyless_customers = edited(CUSTOMERS, "{name: customer, type: primary, key: id}",
                                          "{name: customer, type: primary}")
    with pytest.raises(ValueError, match=r"^Join error: Cannot join 'customers' to 'orders' "
                                         r"through entity 'customer': it has no key columns"):
        compile_query([keyless_orders, keyless_customers],
                      {"dimensions": ["customers.order_count"]})


@pytest.mark.parametrize("expr, error", [
    ("{{ orders.count }}", None),
    ("{{orders.count\t}}", None),
    ("orders.count", None),
    (" orders.count ", "' orders.count '"),
    ("  {{ orders.count }}", "'  {{ orders.count }}'"),
])
def test_subquery_dimension_reads_its_measure_path(expr, error):
    customers = edited(CUSTOMERS, '"{{ orders.count }}"', json.dumps(expr))
    query = {"dimensions": ["customers.order_count"]}
    if error:
        with pytest.raises(ValueError, match="^Query error: Subquery dimension references measure " +
                           re.escape(error) + " which was not found$"):
            compile_query([ORDERS, customers], query)
    else:
        assert compile_query([ORDERS, customers], query)["sql"].startswith(
            'SELECT\n  (SELECT COUNT(*) FROM analytics.orders AS "orders" WHERE ')
