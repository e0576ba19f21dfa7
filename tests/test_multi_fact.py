"""Queries whose measure views the joins repeat: one subquery per measure view at the query's
grain, de-duplicated through the view's primary key where a join fans its rows out, joined onto
the spine of dimension values the subqueries hold. The numbers are checked on real engines in
tests/engines; here the statement's shape and the refusals."""

import pytest
from conftest import compile_query, edited, view

ORDERS = view("orders", [("order", "primary", "id"), ("customer", "foreign", "customer_id")],
              ["id", "status", "customer_id"], ["count"])
CUSTOMERS = view("customers", [("customer", "primary", "id")], ["id", "name"], ["count"])
TICKETS = view("tickets", [("customer", "foreign", "customer_id")],
               ["id", "customer_id", "topic"], ["count"])


KEYED_TICKETS = view("tickets", [("ticket", "primary", "id"), ("customer", "foreign", "customer_id")],
                     ["id", "customer_id", "topic"], ["count"])


def test_two_facts_under_customers_join_the_spine_of_their_grouping_values():
    # Tickets reach the order status through customers, a join that repeats each ticket once
    # per order: they are counted through their distinct (key, status) rows.
    result = compile_query(
        [ORDERS, CUSTOMERS, KEYED_TICKETS],
        dict(measures=["tickets.count", "orders.count"], dimensions=["orders.status"],
             filters=[dict(member="customers.name", operator="equals", values=["x"])],
             order=[dict(id="orders.count", desc=True)], limit=5, offset=2))
    assert result["sql"] == (
        'WITH\n'
        '__measures_orders AS (\n'
        '  SELECT\n'
        '    "orders"."status" AS "orders__status",\n'
        '    COUNT(*) AS "orders__count"\n'
        '  FROM\n'
        '    orders AS "orders"\n'
        '  LEFT JOIN customers AS "customers" ON "orders"."customer_id" = "customers"."id"\n'
        '  WHERE\n'
        '    "customers"."name" = $1\n'
        '  GROUP BY\n'
        '    1\n'
        '),\n'
        '__measures_tickets AS (\n'
        '  SELECT\n'
        '    "__grain"."orders__status" AS "orders__status",\n'
        '    COUNT(*) AS "tickets__count"\n'
        '  FROM\n'
        '    tickets AS "tickets"\n'
        '  INNER JOIN (\n'
        '    SELECT DISTINCT\n'
        '      "tickets"."id" AS "__grain_k0",\n'
        '      "orders"."status" AS "orders__status"\n'
        '    FROM\n'
        '      tickets AS "tickets"\n'
        '    LEFT JOIN customers AS "customers" ON "tickets"."customer_id" = "customers"."id"\n'
        '    LEFT JOIN orders AS "orders" ON "customers"."id" = "orders"."customer_id"\n'
        '    WHERE\n'
        '      "customers"."name" = $2\n'
        '  ) AS "__grain" ON "tickets"."id" = "__grain"."__grain_k0"\n'
        '  GROUP BY\n'
        '    1\n'
        '),\n'
        '__dim_spine AS (\n'
        '  SELECT DISTINCT\n'
        '    "__spine_rows"."orders__status" AS "orders__status"\n'
        '  FROM\n'
        '    (\n'
        '      SELECT\n'
        '        __measures_orders."orders__status" AS "orders__status"\n'
        '      FROM\n'
        '        __measures_orders\n'
        '      UNION ALL\n'
        '      SELECT\n'
        '        __measures_tickets."orders__status" AS "orders__status"\n'
        '      FROM\n'
        '        __measures_tickets\n'
        '    ) AS "__spine_rows"\n'
        ')\n'
        'SELECT\n'
        '  __dim_spine."orders__status" AS "orders__status",\n'
        '  __measures_tickets."tickets__count",\n'
        '  __measures_orders."orders__count"\n'
        'FROM\n'
        '  __dim_spine\n'
        'LEFT JOIN __measures_orders ON '
        '__dim_spine."orders__status" IS NOT DISTINCT FROM __measures_orders."orders__status"\n'
        'LEFT JOIN __measures_tickets ON '
        '__dim_spine."orders__status" IS NOT DISTINCT FROM __measures_tickets."orders__status"\n'
        'ORDER BY\n'
        '  "orders__count" DESC\n'
        'LIMIT 5\n'
        'OFFSET 2')
    assert result["params"] == ["x", "x"]


def test_measures_without_dimensions_join_their_single_rows():
    result = compile_query([ORDERS, CUSTOMERS, KEYED_TICKETS],
                           dict(measures=["tickets.count", "orders.count"], limit=3))
    assert result["sql"] == (
        'WITH\n'
        '__measures_orders AS (\n'
        '  SELECT\n'
        '    COUNT(*) AS "orders__count"\n'
        '  FROM\n'
        '    orders AS "orders"\n'
        '),\n'
        '__measures_tickets AS (\n'
        '  SELECT\n'
        '    COUNT(*) AS "tickets__count"\n'
        '  FROM\n'
        '    tickets AS "tickets"\n'
        ')\n'
        'SELECT\n'
        '  __measures_tickets."tickets__count",\n'
        '  __measures_orders."orders__count"\n'
        'FROM\n'
        '  __measures_orders\n'
        'LEFT JOIN __measures_tickets ON TRUE\n'
        'LIMIT 3')
    assert [c["member"] for c in result["columns"]] == ["tickets.count", "orders.count"]


def test_cross_view_measure_is_rebuilt_over_its_components_columns():
    customers = edited(CUSTOMERS, "measures:\n", """measures:
  - {name: per_order, type: number, expr: "{{ customers.count }} / {{ orders.count }}"}
""")
    result = compile_query([ORDERS, customers],
                           dict(measures=["customers.per_order"], dimensions=["customers.name"]))
    assert ('  (__measures_customers."customers__count") / (__measures_orders."orders__count")'
            ' AS "customers__per_order"\n') in result["sql"]
    assert [c["member"] for c in result["columns"]] == ["customers.name", "customers.per_order"]


ROW_DEPENDENT_ORDERS = edited(ORDERS, "measures:\n", """measures:
  - {name: customer_ids, type: sum, expr: "{{ customers.id }}"}
  - {name: typical, type: average, expr: id}
""")
MIXED_CUSTOMERS = edited(CUSTOMERS, "measures:\n", """measures:
  - {name: mixed, type: number, expr: "{{ orders.count }} / {{ customers.name }}"}
""")
UNKEYED_ORDERS = view("orders", [("customer", "foreign", "customer_id")],
                      ["id", "status", "customer_id"], ["count"])


@pytest.mark.parametrize("views, query, message", [
    ([ORDERS, MIXED_CUSTOMERS], dict(measures=["customers.mixed"]),
     "Query error: Measure 'customers.mixed' combines named measures from multiple views "
     "(customers, orders) with additional cross-view content in the same expression — this "
     "cannot be safely isolated per view (each term would need its own join grain). Rewrite the "
     "expression so every cross-view reference is a plain {{view.measure}} reference to an "
     "existing measure."),
    ([ROW_DEPENDENT_ORDERS, CUSTOMERS, TICKETS],
     dict(measures=["orders.customer_ids", "orders.typical"], dimensions=["tickets.topic"]),
     "Query error: Cannot combine additive (sum/count/min/max) and non-additive "
     "(avg/count_distinct/median/number/custom/etc.) measures from view 'orders' in one query "
     "when a requested dimension, filter, or segment requires a one-to-many join into that view "
     "— the additive measure(s) would be double-counted by the fan-out. Query them in separate "
     "requests."),
    ([UNKEYED_ORDERS, CUSTOMERS, TICKETS],
     dict(measures=["orders.count"], dimensions=["tickets.topic"]),
     "Query error: Measures from view 'orders' cannot be aggregated correctly in this query: "
     "reaching a requested dimension, filter, segment or time bucket needs a one-to-many join "
     "into 'tickets', which duplicates 'orders''s rows, and 'orders' declares no primary entity "
     "to deduplicate them by. Declare a `type: primary` entity on 'orders' whose key identifies "
     "one of its rows, or drop the member that forces that join."),
])
def test_queries_that_cannot_be_computed_per_view_are_refused(views, query, message):
    with pytest.raises(ValueError) as failure:
        compile_query(views, query)
    assert str(failure.value) == message
