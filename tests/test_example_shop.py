"""The shop example: its model validates cleanly, the command compiles every saved query exactly
as the module does, and the results on DuckDB match sums computed here from the generated rows."""
import collections
import datetime as dt
import importlib.util
import json
import pathlib
import subprocess

import orvane
import orvane_files
import pytest
import yaml

from command_line import command_path

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
example_loader = importlib.util.spec_from_file_location("run_example", EXAMPLES / "run_example.py")
run_example = importlib.util.module_from_spec(example_loader)
example_loader.loader.exec_module(run_example)
SHOP = run_example.SHOP

DIALECTS = ["postgres", "mysql", "bigquery", "snowflake", "duckdb", "clickhouse", "databricks",
            "redshift", "sqlite", "domo", "presto"]


def saved_query_steps():
    """(saved query, step or None, query as JSON text) for every step of every saved query."""
    steps = []
    for path in sorted((SHOP / "queries").glob("*.query.yml")):
        document = yaml.safe_load(path.read_text())
        fields = {k: v for k, v in document.items()
                  if k not in ("name", "description", "params", "steps", "meta")}
        for step in document.get("steps") or [{"name": None, "query": fields}]:
            steps.append((document["name"], step["name"], json.dumps(step["query"], default=str)))
    return steps


def test_the_model_validates_without_warnings(capfd):
    result = subprocess.run([command_path(), "validate", SHOP], capture_output=True, text=True)
    assert (result.returncode, result.stdout, result.stderr) == (0, "OK\n", "")
    documents = orvane_files.load_documents(SHOP)
    assert orvane.validate(documents["views_yaml"], documents["topics_yaml"])
    assert capfd.readouterr().err == ""


def test_the_example_runs_every_saved_query_step():
    assert {(name, step) for name, step, _ in saved_query_steps()} == set(
        run_example.SAVED_QUERIES)


@pytest.mark.parametrize("dialect", DIALECTS)
def test_the_command_compiles_each_saved_query_as_the_module_does(dialect):
    documents = orvane_files.load_documents(SHOP)
    for name, step, query in saved_query_steps():
        expected = orvane.compile(**documents, query_json=query, dialect=dialect)
        assert run_example.compile_saved(name, step, dialect) == expected, (name, step)


def paid_in(orders, year):
    return [o for o in orders if o["status"] == "paid" and o["created_at"].year == year]


def expected_results(tables):
    """The rows some saved queries must give, computed from the generated rows."""
    customers = {c["id"]: c for c in tables["customers"]}
    regions = {r["id"]: r["name"] for r in tables["regions"]}
    orders = {o["id"]: o for o in tables["orders"]}
    products = {p["id"]: p for p in tables["products"]}

    revenue, buyers = collections.Counter(), collections.defaultdict(set)
    for o in tables["orders"]:
        if o["created_at"].year == 2024:
            region = regions[customers[o["customer_id"]]["region_id"]]
            buyers[region].add(o["customer_id"])
            revenue[region] += o["amount"] if o["status"] == "paid" else 0
    by_region = [(r, revenue[r], len(buyers[r]), revenue[r] / len(buyers[r]))
                 for r in sorted(buyers)]

    value, units = collections.Counter(), collections.Counter()
    for line in tables["order_items"]:
        if orders[line["order_id"]]["status"] == "paid":
            product = products[line["product_id"]]
            value[product["name"], product["category"]] += line["quantity"] * line["unit_price"]
            units[product["name"], product["category"]] += line["quantity"]
    top = [(*key, value[key], units[key]) for key in sorted(value, key=value.get, reverse=True)]

    urgent = collections.defaultdict(list)
    for t in tables["support_tickets"]:
        if t["priority"] == "urgent" and dt.date(2024, 7, 1) <= t["opened_at"].date() <= dt.date(
                2024, 12, 31):
            customer = customers[t["customer_id"]]
            hours = None if t["resolved_at"] is None else (
                t["resolved_at"] - t["opened_at"]).total_seconds() / 3600
            urgent[regions[customer["region_id"]], customer["is_member"]].append(hours)
    by_urgency = [(*key, len(hours), _mean([h for h in hours if h is not None]))
                  for key, hours in sorted(urgent.items())]

    monthly = collections.Counter(), collections.Counter()
    for o in paid_in(tables["orders"], 2024):
        monthly[0][o["created_at"].month] += o["amount"]
    for o in (o for o in tables["orders"] if o["created_at"].year == 2024):
        monthly[1][o["created_at"].month] += 1
    trend = [(dt.datetime(2024, m, 1), monthly[0][m], monthly[1][m]) for m in range(1, 13)]

    return {("revenue_by_region", None): by_region, ("top_products", None): top[:10],
            ("support_load", "urgent_by_region"): by_urgency,
            ("revenue_trend", "this_year"): trend}


def _mean(values):
    return sum(values) / len(values) if values else None


def same_row(actual, expected):
    def close(a, e):
        if isinstance(e, float) or isinstance(a, float) or hasattr(a, "as_tuple"):
            return a is not None and e is not None and abs(float(a) - float(e)) < 1e-6 * max(
                1, abs(float(e)))
        if isinstance(a, dt.date) and isinstance(e, dt.date):
            return a.timetuple()[:3] == e.timetuple()[:3]
        return a == e
    return len(actual) == len(expected) and all(map(close, actual, expected))


def test_results_on_duckdb_match_the_generated_rows(capsys):
    pytest.importorskip("duckdb")
    results = run_example.run_saved_queries(run_example.open_database())
    for key, expected in expected_results(run_example.data.generate()).items():
        actual = results[key]
        assert len(actual) == len(expected), key
        assert all(map(same_row, actual, expected)), (key, actual, expected)
    assert "=== top_products" in capsys.readouterr().out


def test_the_example_prints_the_comparison_and_writes_the_chart(tmp_path, capsys):
    pytest.importorskip("duckdb")
    pytest.importorskip("matplotlib")
    chart = tmp_path / "trend.png"
    run_example.main(["--chart", str(chart)])
    assert chart.read_bytes().startswith(b"\x89PNG\r\n\x1a\n")
    output = capsys.readouterr().out
    assert "=== 2024 against 2023" in output and "Dec" in output
