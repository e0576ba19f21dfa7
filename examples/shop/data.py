"""The shop's data, generated deterministically: regions, customers, products, two years of
orders with their lines, and support tickets. Sales grow through the two years and peak before
Christmas, so the monthly series has a shape worth comparing year on year."""

from __future__ import annotations

import csv
import datetime as dt
import pathlib
import random
import tempfile

SEED = 19

# Table name -> (column, DuckDB type) in column order.
COLUMNS = {
    "regions": [("id", "INTEGER"), ("name", "VARCHAR"), ("country", "VARCHAR")],
    "customers": [("id", "INTEGER"), ("name", "VARCHAR"), ("region_id", "INTEGER"),
                  ("segment", "VARCHAR"), ("is_member", "BOOLEAN"), ("signed_up_at", "DATE")],
    "products": [("id", "INTEGER"), ("name", "VARCHAR"), ("category", "VARCHAR"),
                 ("list_price", "DECIMAL(10,2)")],
    "orders": [("id", "INTEGER"), ("customer_id", "INTEGER"), ("status", "VARCHAR"),
               ("channel", "VARCHAR"), ("is_gift", "BOOLEAN"), ("amount", "DECIMAL(12,2)"),
               ("shipping", "DECIMAL(10,2)"), ("created_at", "TIMESTAMP")],
    "order_items": [("id", "INTEGER"), ("order_id", "INTEGER"), ("product_id", "INTEGER"),
                    ("quantity", "INTEGER"), ("unit_price", "DECIMAL(10,2)")],
    "support_tickets": [("id", "INTEGER"), ("customer_id", "INTEGER"), ("topic", "VARCHAR"),
                        ("priority", "VARCHAR"), ("opened_at", "TIMESTAMP"),
                        ("resolved_at", "TIMESTAMP")],
}

REGIONS = [(1, "North", "DE"), (2, "South", "DE"), (3, "East", "PL"), (4, "West", "NL"),
           (5, "Central", "AT")]
SEGMENTS = ["consumer"] * 6 + ["small_business"] * 3 + ["enterprise"]
CATALOGUE = {
    "kitchen": ["Kettle", "Teapot", "Chef knife", "Mixing bowls", "Espresso cups", "Cutting board"],
    "garden": ["Hose reel", "Pruning shears", "Bird feeder", "Planter", "Garden lights"],
    "office": ["Desk lamp", "Notebook set", "Fountain pen", "Monitor stand", "Desk organiser"],
    "toys": ["Wooden train", "Puzzle 1000", "Kite", "Building blocks", "Plush fox"],
}
TOPICS = ["delivery"] * 4 + ["refund"] * 2 + ["product"] * 3 + ["account"]
PRIORITIES = ["low"] * 4 + ["normal"] * 4 + ["high"] + ["urgent"]
# Relative order volume per month: quiet in summer, busy before Christmas.
SEASON = [0.8, 0.75, 0.9, 0.95, 1.0, 0.85, 0.8, 0.85, 1.0, 1.1, 1.45, 1.7]
FIRST_DAY = dt.date(2023, 1, 1)
DAYS = 731  # 2023 and 2024


def generate() -> dict[str, list[dict]]:
    """Every table as a list of rows (dicts keyed by column)."""
    rng = random.Random(SEED)
    tables: dict[str, list[dict]] = {name: [] for name in COLUMNS}
    tables["regions"] = [{"id": i, "name": n, "country": c} for i, n, c in REGIONS]
    for customer_id in range(1, 401):
        tables["customers"].append({
            "id": customer_id,
            "name": f"Customer {customer_id:03d}",
            "region_id": rng.choices([1, 2, 3, 4, 5], weights=[5, 4, 3, 3, 1])[0],
            "segment": rng.choice(SEGMENTS),
            "is_member": rng.random() < 0.3,
            "signed_up_at": FIRST_DAY - dt.timedelta(days=rng.randint(0, 900)),
        })
    for category, names in CATALOGUE.items():
        for name in names:
            tables["products"].append({"id": len(tables["products"]) + 1, "name": name,
                                       "category": category,
                                       "list_price": round(rng.uniform(6, 140), 2)})
    add_orders(rng, tables)
    add_tickets(rng, tables)
    return tables


def add_orders(rng: random.Random, tables: dict[str, list[dict]]) -> None:
    products = tables["products"]
    for day in range(DAYS):
        date = FIRST_DAY + dt.timedelta(days=day)
        growth = 1 + 0.35 * day / DAYS
        for _ in range(rng.randint(0, round(14 * SEASON[date.month - 1] * growth))):
            order_id = len(tables["orders"]) + 1
            lines = []
            for _ in range(rng.choices([1, 2, 3, 4], weights=[5, 3, 2, 1])[0]):
                product = rng.choice(products)
                quantity = rng.choices([1, 2, 3], weights=[6, 3, 1])[0]
                # Now and then a line is discounted.
                price = round(float(product["list_price"]) * rng.choice([1, 1, 1, 0.9, 0.8]), 2)
                lines.append({"id": len(tables["order_items"]) + len(lines) + 1,
                              "order_id": order_id, "product_id": product["id"],
                              "quantity": quantity, "unit_price": price})
            tables["order_items"].extend(lines)
            tables["orders"].append({
                "id": order_id,
                "customer_id": rng.randint(1, 400),
                "status": rng.choices(["paid", "refunded", "pending"], weights=[85, 9, 6])[0],
                "channel": rng.choices(["web", "app"], weights=[3, 2])[0],
                "is_gift": rng.random() < (0.3 if date.month == 12 else 0.08),
                "amount": round(sum(line["quantity"] * line["unit_price"] for line in lines), 2),
                "shipping": rng.choice([0, 0, 4.9, 6.9]),
                "created_at": dt.datetime.combine(date, dt.time(rng.randint(6, 22),
                                                                rng.randint(0, 59))),
            })


def add_tickets(rng: random.Random, tables: dict[str, list[dict]]) -> None:
    for ticket_id in range(1, 901):
        opened = dt.datetime.combine(FIRST_DAY, dt.time(8)) + dt.timedelta(
            minutes=rng.randint(0, (DAYS - 1) * 24 * 60))
        priority = rng.choice(PRIORITIES)
        # Urgent tickets are answered fastest; one in twelve is still open.
        hours = rng.expovariate(1 / {"urgent": 4, "high": 12, "normal": 30, "low": 60}[priority])
        tables["support_tickets"].append({
            "id": ticket_id,
            "customer_id": rng.randint(1, 400),
            "topic": rng.choice(TOPICS),
            "priority": priority,
            "opened_at": opened,
            "resolved_at": None if rng.random() < 1 / 12 else opened + dt.timedelta(
                minutes=round(hours * 60) + 5),
        })


def load(connection, tables: dict[str, list[dict]]) -> None:
    """Creates and fills every table on a DuckDB connection, through CSV files."""
    with tempfile.TemporaryDirectory() as folder:
        for name, columns in COLUMNS.items():
            path = pathlib.Path(folder) / f"{name}.csv"
            with path.open("w", newline="") as out:
                writer = csv.writer(out)
                writer.writerow([column for column, _ in columns])
                for row in tables[name]:
                    writer.writerow(["" if row[c] is None else row[c] for c, _ in columns])
            types = ", ".join(f"'{column}': '{kind}'" for column, kind in columns)
            connection.execute(f"CREATE TABLE {name} AS SELECT * FROM read_csv('{path}', "
                               f"header = true, columns = {{{types}}})")
