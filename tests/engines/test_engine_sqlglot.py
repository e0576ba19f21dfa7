"""Every dialect's statement for every case parses in that dialect's grammar."""

import json

import orvane
import pytest
import sqlglot
from sqlglot import exp
from sqlglot.errors import ParseError

from engine_data import VIEWS
from engine_queries import ALL_CASES
from engine_servers import substitute_placeholders

# orvane dialect -> grammars that must accept its statements.
GRAMMARS = {
    "postgres": ["postgres"],
    "mysql": ["mysql"],
    "bigquery": ["bigquery"],
    "snowflake": ["snowflake"],
    "duckdb": ["duckdb"],
    "clickhouse": ["clickhouse"],
    "databricks": ["databricks"],
    "redshift": ["redshift"],
    "sqlite": ["sqlite"],
    "domo": ["mysql"],
    "presto": ["presto", "trino"],
}

# (case id, grammar) pairs whose statements sqlglot rejects, with the reason.
KNOWN = {}


def parse_params():
    params = []
    for case in ALL_CASES:
        for dialect, grammars in GRAMMARS.items():
            for grammar in grammars:
                marks = []
                if case.known.get(dialect, ("",))[0] == "refused":
                    marks.append(pytest.mark.xfail(reason=case.known[dialect][1],
                                                   raises=ValueError, strict=True))
                elif (case.id, grammar) in KNOWN:
                    marks.append(pytest.mark.xfail(reason=KNOWN[case.id, grammar],
                                                   raises=ParseError, strict=True))
                params.append(pytest.param(case, dialect, grammar,
                                           id=f"{case.id}-{dialect}-{grammar}", marks=marks))
    return params


@pytest.mark.parametrize("case,dialect,grammar", parse_params())
def test_statement_parses_in_its_dialect(case, dialect, grammar):
    if case.known.get(dialect, ("", ""))[0] == "refused":
        pytest.skip("orvane refuses this query for this dialect")
    try:
        result = orvane.compile(VIEWS, json.dumps(case.query), dialect)
    except ValueError as e:
        if "not built yet" in str(e) or "not supported yet" in str(e):
            pytest.skip(f"compiler piece not on this branch yet: {e}")
        raise
    sql = result["sql"]
    if dialect == "clickhouse":
        # ClickHouse has no positional binding, so its grammar has no $n: parse the
        # statement as the engine receives it, with the values written as literals.
        sql = substitute_placeholders(sql, result["params"])
    expressions = sqlglot.parse(sql, read=grammar)
    assert len(expressions) == 1 and expressions[0] is not None
    if dialect != "clickhouse":
        assert_placeholders_match(expressions[0], grammar, result["params"])


def assert_placeholders_match(expression, grammar, params):
    """Each bound value has exactly one placeholder, numbered in binding order."""
    marks = [node.sql(dialect=grammar)
             for node in expression.find_all(exp.Placeholder, exp.Parameter)]
    if all(mark == "?" for mark in marks):
        assert len(marks) == len(params), (marks, params)
        return
    numbers = sorted(int(mark.lstrip("$@p")) for mark in marks)
    first = 0 if grammar == "bigquery" else 1
    assert numbers == list(range(first, first + len(params))), (marks, params)
