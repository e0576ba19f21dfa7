"""Queries across views: base-view choice, join paths and hints, ON conditions, and which
queries the joins would inflate."""

import pytest
from conftest import compile_query, edited, view


def base_of(sql):
    return sql.split("\nFROM\n  ", 1)[1].split(" AS ", 1)[0]


def joined_views(sql):
    return [line.split(" AS ")[1].split(" ON ")[0].strip('"')
            for line in sql.splitlines() if line.startswith("LEFT JOIN ")]


ORDERS = view("orders", [("customer", "foreign", "customer_id")],
              ["id", "status", "customer_id"], ["count", "items"])
CUSTOMERS = view("customers", [("customer", "primary", "id"), ("region", "foreign", "region_id")],
                 ["id", "name", "tier", "region_id"], ["count"])
REGIONS = view("regions", [("region", "primary", "id")], ["id", "label"])
TICKETS = view("tickets", [("customer", "foreign", "customer_id")],
               ["id", "customer_id", "topic"], ["count"])
SHOP = [ORDERS, CUSTOMERS, REGIONS, TICKETS]


def test_joined_statement_from_the_many_side():
    sql = compile_query(SHOP,
                        dict(measures=["orders.count"],
                             dimensions=["customers.name", "regions.label"]))["sql"]
    assert sql == (
        'SELECT\n'
        '  "customers"."name" AS "customers__name",\n'
        '  "regions"."label" AS "regions__label",\n'
        '  COUNT(*) AS "orders__count"\n'
        'FROM\n'
        '  orders AS "orders"\n'
        'LEFT JOIN customers AS "customers" ON "orders"."customer_id" = "customers"."id"\n'
        'LEFT JOIN regions AS "regions" ON "customers"."region_id" = "regions"."id"\n'
        'GROUP BY\n'
        '  1, 2\n'
        'LIMIT 10000'
    )


def test_composite_keys_pair_positionally_and_extra_keys_are_dropped():
    lines = view("lines", [("order", "foreign", ["order_id", "shop_id", "extra"])],
                 ["order_id", "shop_id", "extra"], ["count"])
    heads = view("heads", [("order", "primary", ["id", "shop"])], ["id", "shop", "label"])
    sql = compile_query([lines, heads],
                        dict(measures=["lines.count"], dimensions=["heads.label"]))["sql"]
    assert ('LEFT JOIN heads AS "heads" ON "lines"."order_id" = "heads"."id" '
            'AND "lines"."shop_id" = "heads"."shop"\n') in sql


# The views a, b, m, c form a cycle: from a, c is reached through m (a's newest relationship),
# and from c, a is reached through m, so basing on either costs three joins; b reaches both
# directly and wins on fewer joins although c carries every requested measure.
TRIANGLE = [
    view("a", [("ea", "primary", "id")], ["id", "x"]),
    view("b", [("eb", "primary", "id"), ("ea", "foreign", "a_id")], ["id", "a_id", "y"]),
    view("m", [("ea", "foreign", "a_id"), ("em", "primary", "id")], ["id", "a_id"]),
    view("c", [("eb", "foreign", "b_id"), ("em", "foreign", "m_id")], ["b_id", "m_id", "z"],
         ["count", "total"]),
]


@pytest.mark.parametrize(
    "views, query, base, joins",
    [
        # fewest joins first
        (TRIANGLE, dict(measures=["c.count", "c.total"], dimensions=["a.x", "b.y"]), "b", ["a", "c"]),
        # equal joins: the view with more requested measures
        (SHOP, dict(measures=["orders.count"], dimensions=["customers.name"]), "orders", ["customers"]),
        # then more requested members (filters and segments do not count)
        (SHOP, dict(dimensions=["orders.status", "customers.name", "customers.tier"]),
         "customers", ["orders"]),
        (SHOP, dict(dimensions=["orders.status", "customers.name"],
                    filters=[{"member": "orders.id", "operator": "set"}]),
         "customers", ["orders"]),
        # then the first in byte order
        (SHOP, dict(dimensions=["tickets.topic", "orders.status"]), "orders", ["customers", "tickets"]),
        # one view needs no join, even when others could be joined
        (SHOP, dict(measures=["tickets.count"]), "tickets", []),
    ],
)
def test_base_view_choice(views, query, base, joins):
    sql = compile_query(views, query)["sql"]
    assert base_of(sql) == base
    assert joined_views(sql) == joins


def test_base_choice_uses_newest_relationship_to_break_path_ties():
    # From a, m is reached first (newest relationship), so c comes in through m, not b.
    sql = compile_query(TRIANGLE, dict(dimensions=["a.x", "c.z"]))["sql"]
    assert joined_views(sql) == ["m", "c"]


# orders points at users twice; the relationship added last (seller) wins without hints.
MARKET = [
    view("orders", [("buyer", "foreign", "buyer_id"), ("seller", "foreign", "seller_id")],
         ["buyer_id", "seller_id"], ["count"]),
    view("users", [("buyer", "primary", "id"), ("seller", "primary", "id")], ["id", "name"]),
]


@pytest.mark.parametrize(
    "through, on",
    [
        ([], '"orders"."seller_id" = "users"."id"'),
        (["buyer"], '"orders"."buyer_id" = "users"."id"'),
        (["seller"], '"orders"."seller_id" = "users"."id"'),
        (["nothing"], '"orders"."seller_id" = "users"."id"'),
    ],
)
def test_through_hints_choose_the_relationship(through, on):
    sql = compile_query(MARKET,
                        dict(measures=["orders.count"], dimensions=["users.name"],
                             through=through))["sql"]
    assert f'LEFT JOIN users AS "users" ON {on}\n' in sql


def test_hinted_entities_are_preferred_over_a_shorter_path():
    # facts -> places directly (entity place) or through depots (entities depot, place_hub).
    views = [
        view("facts", [("place", "foreign", "place_id"), ("depot", "foreign", "depot_id")],
             ["place_id", "depot_id"], ["count"]),
        view("depots", [("depot", "primary", "id"), ("hub", "foreign", "hub_id")], ["id", "hub_id"]),
        view("places", [("place", "primary", "id"), ("hub", "primary", "hub")], ["id", "hub", "city"]),
    ]
    query = dict(measures=["facts.count"], dimensions=["places.city"])
    assert joined_views(compile_query(views, query)["sql"]) == ["places"]
    hinted = compile_query(views, {**query, "through": ["depot", "hub"]})["sql"]
    assert joined_views(hinted) == ["depots", "places"]
    assert 'ON "depots"."hub_id" = "places"."hub"' in hinted


# x reaches t through p or q at equal length. Without hints the newest relationship of x (to p)
# is scanned first; with any hint the cheapest-path frontier breaks equal costs by layer order,
# which puts q (listed before p) first.
DIAMOND = [
    view("t", [("et", "primary", "id")], ["id", "label"]),
    view("q", [("eq", "primary", "id"), ("et", "foreign", "t_id")], ["id", "t_id"]),
    view("p", [("ep", "primary", "id"), ("et", "foreign", "t_id")], ["id", "t_id"]),
    view("x", [("eq", "foreign", "q_id"), ("ep", "foreign", "p_id")], ["q_id", "p_id"], ["count"]),
]


@pytest.mark.parametrize("through, joins", [([], ["p", "t"]), (["unrelated"], ["q", "t"])])
def test_equal_paths_with_and_without_hints(through, joins):
    sql = compile_query(DIAMOND,
                        dict(measures=["x.count"], dimensions=["t.label"], through=through))["sql"]
    assert joined_views(sql) == joins


@pytest.mark.parametrize(
    "views, query, message",
    [
        (SHOP + [view("weather", [], ["day"], ["count"])],
         dict(measures=["orders.count"], dimensions=["weather.day", "customers.name", "customers.tier"]),
         "Query error: No valid join tree found; using 'customers' as base view"),
        # filters make a view part of the query but do not count as requested members
        ([view("orders", [], ["status"], ["count"]), view("other", [], ["x"])],
         dict(measures=["orders.count"], filters=[{"member": "other.x", "operator": "set"}]),
         "Query error: No valid join tree found; using 'orders' as base view"),
        ([view("b", [], ["x"]), view("a", [], ["y"])],
         dict(filters=[{"member": "b.x", "operator": "set"}, {"member": "a.y", "operator": "set"}]),
         "Query error: No valid join tree found; using 'a' as base view"),
    ],
)
def test_views_that_cannot_be_connected(views, query, message):
    with pytest.raises(ValueError) as failure:
        compile_query(views, query)["sql"]
    assert str(failure.value) == message


def test_view_pulled_in_by_an_expression_must_be_reachable():
    orders = edited(ORDERS, "  - name: items\n    type: count\n",
                            "  - name: items\n    type: sum\n    expr: '{{ weather.rain }}'\n")
    weather = view("weather", [], ["rain"])
    with pytest.raises(ValueError) as failure:
        compile_query([orders, CUSTOMERS, weather], dict(measures=["orders.items"]))["sql"]
    assert str(failure.value) == "Join error: No join path found between 'orders' and 'weather'"


# The views a measure needs are found through its own view's members as well: a bare
# `{{ member }}` whose filter, expression or further members name another view joins that view.
@pytest.mark.parametrize("expr", [
    "{{ vip_count }} / {{ count }}",
    "{{ vip_share_inner }}",  # two bare steps deep
])
def test_views_named_through_bare_member_references_are_joined(expr):
    orders = ORDERS + (
        "  - name: vip_count\n    type: count\n"
        "    filters: [{expr: \"{{ customers.tier }} = 'vip'\"}]\n"
        "  - name: vip_share_inner\n    type: number\n    expr: '{{ vip_count }} / {{ count }}'\n"
        f"  - name: vip_share\n    type: number\n    expr: '{expr}'\n")
    sql = compile_query([orders, CUSTOMERS], {"measures": ["orders.vip_share"]})["sql"]
    assert joined_views(sql) == ["customers"]
    assert 'COUNT(CASE WHEN ("customers"."tier") = \'vip\' THEN 1 END)' in sql


@pytest.mark.parametrize("keys_on", ["foreign", "primary", "both"])
def test_join_over_an_entity_without_keys_is_refused(keys_on):
    orders = view("orders", [("customer", "foreign", None if keys_on != "primary" else "customer_id")],
                  ["customer_id"], ["count"])
    customers = view("customers", [("customer", "primary", None if keys_on != "foreign" else "id")],
                     ["id", "name"])
    with pytest.raises(ValueError) as failure:
        compile_query([orders, customers],
                      dict(measures=["orders.count"], dimensions=["customers.name"]))["sql"]
    assert str(failure.value).startswith(
        "Join error: Cannot join 'orders' to 'customers' through entity 'customer'")


def test_entity_declared_primary_and_foreign_links_only_to_other_owners():
    # accounts declares `customer` both ways; orders joins it, and nothing joins accounts to itself.
    accounts = view("accounts", [("customer", "primary", "id"), ("customer", "foreign", "id")],
                    ["id", "name"])
    sql = compile_query([ORDERS, accounts],
                        dict(measures=["orders.count"], dimensions=["accounts.name"]))["sql"]
    assert joined_views(sql) == ["accounts"]
    assert 'ON "orders"."customer_id" = "accounts"."id"' in sql


@pytest.mark.parametrize(
    "query",
    [
        # measures on the many side by a dimension of the one side
        dict(measures=["orders.count", "orders.items"], dimensions=["customers.name"]),
        dict(measures=["orders.count"], dimensions=["regions.label"]),
        # the one side's measure with only its own dimensions joined from the many side
        dict(measures=["customers.count"], dimensions=["regions.label"]),
    ],
)
def test_measures_the_joins_do_not_repeat_stay_single_fact(query):
    sql = compile_query(SHOP, query)["sql"]
    assert "LEFT JOIN" in sql and "__measures_" not in sql


@pytest.mark.parametrize(
    "query",
    [
        # customers joined from orders: COUNT(*) would count orders
        dict(measures=["orders.count", "orders.items", "customers.count"]),
        # customers based, fanning out to orders
        dict(measures=["customers.count"], dimensions=["orders.status"]),
        # orders and tickets both hang off customers: each repeats the other
        dict(measures=["orders.count", "tickets.count"], dimensions=["customers.name"]),
    ],
)
def test_measures_the_joins_repeat_leave_the_single_fact_statement(query):
    assert "__measures_" in compile_query(SHOP, query)["sql"]
