"""The statement renderer, driven from C++: one statement nested in another and one statement used
twice, written with numbered placeholders (which bind each value once, in binding order) and with
bare "?" (which list every value in text order), then run on SQLite and DuckDB."""

import json
import pathlib
import shutil
import sqlite3
import subprocess

import duckdb
import pytest

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The renderer and what it reads: the statement, FROM sources, the dialect, and common text code.
SOURCES = [
    "engine/statement/render.cpp",
    "engine/statement/statement.cpp",
    "engine/statement/from_source.cpp",
    "engine/dialect/dialect.cpp",
    "common/unicode.cpp",
    "common/failure.cpp",
    "common/caller_text.cpp",
    "common/value.cpp",
]

INNER_PG = (
    "SELECT\n  o.id AS \"id\",\n  MAX(o.status) AS \"top\"\nFROM\n  \"orders\" AS \"o\"\n"
    "WHERE\n  o.status <> {w}\nGROUP BY\n  1\nHAVING\n  MAX(o.status) <> {h}"
)

EXPECTED = {
    ("used twice", "postgres"): (
        "SELECT\n  a.id AS \"id\",\n  b.top AS \"top\"\nFROM\n  (\n"
        + INNER_PG.format(w="$3", h="$2")
        + "\n) AS \"a\"\nLEFT JOIN (\n"
        + INNER_PG.format(w="$3", h="$2")
        + "\n) AS \"b\" ON a.id = b.id\nWHERE\n  a.top <> $1\nORDER BY\n  \"id\" ASC\nLIMIT 10",
        ["none", "shipped", "void"],
    ),
    ("used twice", "sqlite"): (
        "SELECT\n  a.id AS \"id\",\n  b.top AS \"top\"\nFROM\n  (\n"
        + INNER_PG.format(w="?", h="?")
        + "\n) AS \"a\"\nLEFT JOIN (\n"
        + INNER_PG.format(w="?", h="?")
        + "\n) AS \"b\" ON a.id = b.id\nWHERE\n  a.top <> ?\nORDER BY\n  \"id\" ASC\nLIMIT 10",
        ["void", "shipped", "void", "shipped", "none"],
    ),
    ("common table", "postgres"): (
        "WITH \"base\" AS (\n"
        + INNER_PG.format(w="$3", h="$2")
        + "\n)\nSELECT\n  base.id AS \"id\",\n  CASE WHEN base.top = $1 THEN 1 ELSE 0 END AS \"is_open\"\n"
        "FROM\n  \"base\" AS \"base\"\nORDER BY\n  \"id\" DESC",
        ["open", "shipped", "void"],
    ),
    ("common table", "sqlite"): (
        "WITH \"base\" AS (\n"
        + INNER_PG.format(w="?", h="?")
        + "\n)\nSELECT\n  base.id AS \"id\",\n  CASE WHEN base.top = ? THEN 1 ELSE 0 END AS \"is_open\"\n"
        "FROM\n  \"base\" AS \"base\"\nORDER BY\n  \"id\" DESC",
        ["void", "shipped", "open"],
    ),
}

ORDERS = [(1, "open"), (1, "shipped"), (2, "open"), (3, "void")]
# Per id: statuses other than "void", kept when their maximum is not "shipped".
INNER_ROWS = {2: "open"}
ROWS = {
    "used twice": [(i, top) for i, top in sorted(INNER_ROWS.items())],
    "common table": [(i, int(top == "open")) for i, top in sorted(INNER_ROWS.items(), reverse=True)],
}


@pytest.fixture(scope="module")
def rendered(tmp_path_factory):
    compiler = shutil.which("g++")
    assert compiler, "g++ is needed to build the renderer test"
    binary = tmp_path_factory.mktemp("native") / "statement_render"
    subprocess.run(
        [compiler, "-std=c++20", "-O0", "-Wall", "-Wextra", "-Wpedantic", "-Werror",
         f"-I{ROOT / 'src'}", str(ROOT / "tests/native/statement_render.cpp"),
         *(str(ROOT / "src" / source) for source in SOURCES),
         "-licuuc", "-licui18n", "-o", str(binary)],
        check=True,
    )
    lines = subprocess.run([str(binary)], check=True, capture_output=True, text=True).stdout
    return {(r["case"], r["dialect"]): r for r in map(json.loads, lines.splitlines())}


@pytest.mark.parametrize("key", sorted(EXPECTED))
def test_rendered_text_and_params(rendered, key):
    sql, params = EXPECTED[key]
    assert (rendered[key]["sql"], rendered[key]["params"]) == (sql, params)


def test_bigquery_numbers_from_zero(rendered):
    result = rendered[("used twice", "bigquery")]
    assert result["sql"].count("@p2") == 2 and "@p0" in result["sql"]
    assert result["params"] == ["none", "shipped", "void"]


@pytest.mark.parametrize("case", sorted(ROWS))
def test_both_placeholder_kinds_compute_the_same_rows(rendered, case):
    lite = sqlite3.connect(":memory:")
    lite.execute("CREATE TABLE orders (id INTEGER, status TEXT)")
    lite.executemany("INSERT INTO orders VALUES (?, ?)", ORDERS)
    duck = duckdb.connect()
    duck.execute("CREATE TABLE orders (id INTEGER, status TEXT)")
    duck.executemany("INSERT INTO orders VALUES (?, ?)", ORDERS)

    question = rendered[(case, "sqlite")]
    numbered = rendered[(case, "postgres")]
    assert lite.execute(question["sql"], question["params"]).fetchall() == ROWS[case]
    assert duck.execute(numbered["sql"], numbered["params"]).fetchall() == ROWS[case]
