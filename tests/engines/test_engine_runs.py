"""Compiled statements run on real engines and give the answers computed in Python."""

import json

import orvane
import pytest

from engine_data import VIEWS
from engine_queries import ALL_CASES
from engine_results import compare_rows
from engine_servers import EngineError

# Each dialect with the engine that runs its statements.
DIALECT_ENGINES = [
    ("duckdb", "duckdb"),
    ("sqlite", "sqlite"),
    ("postgres", "postgres"),
    ("redshift", "postgres"),
    ("mysql", "mariadb"),
    ("domo", "mariadb"),
    ("clickhouse", "clickhouse"),
    ("databricks", "spark"),
]


def compile_query(case, dialect):
    try:
        return orvane.compile(VIEWS, json.dumps(case.query), dialect)
    except ValueError as e:
        if "not built yet" in str(e) or "not supported yet" in str(e):
            pytest.skip(f"compiler piece not on this branch yet: {e}")
        raise


def run_params():
    params = []
    for case in ALL_CASES:
        for dialect, engine in DIALECT_ENGINES:
            marks = []
            known = case.known.get(dialect)
            if known and known[0] != "refused":
                kind, why = known
                # A "fault" is predicted from how the compiler is meant to build the
                # statement, before that strategy exists; it must not fail once mended.
                # "refused": orvane itself declines the dialect with a ValueError.
                raises = {"error": EngineError, "refused": ValueError}.get(kind, AssertionError)
                marks.append(pytest.mark.xfail(reason=why, strict=kind != "fault", raises=raises))
            params.append(pytest.param(case, dialect, engine, id=f"{case.id}-{dialect}",
                                       marks=marks))
    return params


@pytest.mark.parametrize("case,dialect,engine_name", run_params())
def test_compiled_statement_answers_correctly(case, dialect, engine_name, engine_pool, dataset):
    kind, why = case.known.get(dialect, ("", ""))
    if kind == "refused":
        # A query the dialect's engine cannot answer is refused when compiling.
        with pytest.raises(ValueError) as refusal:
            orvane.compile(VIEWS, json.dumps(case.query), dialect)
        assert str(refusal.value).startswith(why)
        return
    result = compile_query(case, dialect)
    engine = engine_pool.get(engine_name)
    rows = engine.run(result["sql"], result["params"])
    assert all(len(row) == len(result["columns"]) for row in rows), result["columns"]
    problem = compare_rows(rows, case.expected_for(dialect, dataset), case.ordered,
                           case.tolerance)
    assert problem is None, f"{problem}\n--- {dialect} SQL:\n{result['sql']}\nparams: {result['params']}"
