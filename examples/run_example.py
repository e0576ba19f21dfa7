"""The shop example end to end: compiles every saved query of examples/shop with the `orvane`
command, runs the SQL on DuckDB over the generated data, prints each result as a table, and
draws the monthly revenue of 2024 against the same months of 2023.

    python3 examples/run_example.py [--chart PATH]

Needs orvane (installed, or PYTHONPATH=build/dev after scripts/dev-build), duckdb and matplotlib.
"""

from __future__ import annotations

import argparse
import datetime as dt
import decimal
import json
import pathlib
import shutil
import subprocess
import sys
import sysconfig

import orvane

HERE = pathlib.Path(__file__).resolve().parent
SHOP = HERE / "shop"
sys.path.insert(0, str(SHOP))

import data  # noqa: E402

# (saved query, step) in the order they are shown; the trend's two steps feed the chart.
SAVED_QUERIES = [
    ("revenue_by_region", None),
    ("top_products", None),
    ("segment_mix", None),
    ("support_load", "by_topic"),
    ("support_load", "urgent_by_region"),
    ("revenue_trend", "this_year"),
    ("revenue_trend", "prior_year"),
]
DEFAULT_CHART = HERE.parent / "build" / "example" / "revenue_trend.png"


def command() -> str:
    """The `orvane` command: beside a development build of the module, or installed with it."""
    for candidate in (pathlib.Path(orvane.__file__).with_name("orvane"),
                      pathlib.Path(sysconfig.get_path("scripts")) / "orvane"):
        if candidate.is_file():
            return str(candidate)
    found = shutil.which("orvane")
    if not found:
        sys.exit("the orvane command was not found; install orvane with pip first")
    return found


def compile_saved(name: str, step: str | None, dialect: str = "duckdb") -> dict:
    """What `orvane.compile` returns for the saved query's step, by way of the command."""
    args = [command(), "query", "--saved", name, "--dialect", dialect, "--json", str(SHOP)]
    if step:
        args += ["--step", step]
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        raise ValueError(result.stderr.strip())
    return json.loads(result.stdout)


def open_database():
    import duckdb

    connection = duckdb.connect()
    data.load(connection, data.generate())
    return connection


def cell(value) -> str:
    if value is None:
        return "NULL"
    if isinstance(value, (float, decimal.Decimal)):
        return f"{value:,.2f}"
    if isinstance(value, (dt.date, dt.datetime)):
        return value.strftime("%Y-%m") if isinstance(value, dt.datetime) else value.isoformat()
    return str(value)


def table(names: list[str], rows: list[tuple]) -> str:
    """An aligned text table; numbers right-aligned."""
    shown = [[cell(value) for value in row] for row in rows]
    widths = [max([len(name)] + [len(row[i]) for row in shown]) for i, name in enumerate(names)]
    numeric = [all(isinstance(row[i], (int, float, decimal.Decimal)) and
                   not isinstance(row[i], bool) for row in rows if row[i] is not None)
               for i in range(len(names))]
    lines = ["  ".join(n.rjust(w) if num else n.ljust(w)
                       for n, w, num in zip(names, widths, numeric)),
             "  ".join("-" * w for w in widths)]
    for row in shown:
        lines.append("  ".join(v.rjust(w) if num else v.ljust(w)
                               for v, w, num in zip(row, widths, numeric)).rstrip())
    return "\n".join(lines)


def run_saved_queries(connection) -> dict[tuple[str, str | None], list[tuple]]:
    results = {}
    for name, step in SAVED_QUERIES:
        compiled = compile_saved(name, step)
        rows = connection.execute(compiled["sql"], compiled["params"]).fetchall()
        results[(name, step)] = rows
        print(f"=== {name}" + (f" / {step}" if step else ""))
        print(compiled["sql"])
        print(f"-- params: {compiled['params']}\n")
        print(table([column["member"] for column in compiled["columns"]], rows))
        print()
    return results


def monthly(rows: list[tuple]) -> dict[int, float]:
    """Month number -> revenue, from rows of (month, revenue, order count)."""
    return {month.month: float(revenue) for month, revenue, _ in rows}


def year_on_year(this_year: dict[int, float], prior_year: dict[int, float]) -> list[tuple]:
    """(month name, revenue, prior revenue, change in percent) for every month of this year."""
    return [(dt.date(2024, month, 1).strftime("%b"), this_year[month], prior_year.get(month),
             None if not prior_year.get(month) else
             100 * (this_year[month] - prior_year[month]) / prior_year[month])
            for month in sorted(this_year)]


def draw_chart(comparison: list[tuple], path: pathlib.Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    from matplotlib import pyplot

    months = [row[0] for row in comparison]
    figure, (revenue_axes, change_axes) = pyplot.subplots(
        2, 1, figsize=(9, 6), sharex=True, gridspec_kw={"height_ratios": [3, 1]})
    revenue_axes.plot(months, [row[1] for row in comparison], marker="o", label="2024")
    revenue_axes.plot(months, [row[2] or 0 for row in comparison], marker="o", linestyle="--",
                      label="2023")
    revenue_axes.set_title("Paid revenue per month, against the same month a year before")
    revenue_axes.set_ylabel("revenue")
    revenue_axes.legend()
    changes = [row[3] or 0 for row in comparison]
    change_axes.bar(months, changes, color=["tab:green" if c >= 0 else "tab:red" for c in changes])
    change_axes.axhline(0, color="black", linewidth=0.8)
    change_axes.set_ylabel("change, %")
    figure.tight_layout()
    path.parent.mkdir(parents=True, exist_ok=True)
    figure.savefig(path, dpi=100)
    pyplot.close(figure)


def main(argv: list[str] | None = None) -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--chart", type=pathlib.Path, default=DEFAULT_CHART,
                        help=f"where to write the chart (default: {DEFAULT_CHART})")
    options = parser.parse_args(argv)
    connection = open_database()
    results = run_saved_queries(connection)
    comparison = year_on_year(monthly(results[("revenue_trend", "this_year")]),
                              monthly(results[("revenue_trend", "prior_year")]))
    print("=== 2024 against 2023")
    print(table(["month", "revenue", "prior year", "change %"], comparison))
    draw_chart(comparison, options.chart)
    print(f"\nchart written to {options.chart}")


if __name__ == "__main__":
    main()
