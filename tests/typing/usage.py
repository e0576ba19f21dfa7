"""Typed use of orvane and orvane_files, checked by `mypy --strict` against the installed stubs."""

import json
import pathlib

import orvane
import orvane_files

VIEW = """
name: orders
table: orders
dimensions:
  - {name: status, type: string, expr: status}
measures:
  - {name: count, type: count}
"""


def compile_from_texts() -> str:
    result: orvane.CompileResult = orvane.compile([VIEW], '{"measures": ["orders.count"]}', "duckdb")
    kinds: list[orvane.ColumnKind] = [column["kind"] for column in result["columns"]]
    limited: bool = result["default_limit_applied"]
    params: list[str] = result["params"]
    return f"{result['sql']} {kinds} {limited} {params}"


def compile_from_folder(folder: pathlib.Path) -> list[str]:
    documents = orvane_files.load_documents(folder)
    query = json.dumps({"measures": ["orders.count"], "dimensions": ["orders.status"]})
    result = orvane.compile(**documents, query_json=query, dialect="postgres")
    return [column["alias"] for column in result["columns"]]


def list_catalog() -> list[str]:
    assert orvane.validate((VIEW,), topics_yaml=None)
    entries = orvane.catalog_list([VIEW])
    return [entry["name"] + entry.get("description", "") for entry in entries]


def main(folder: pathlib.Path) -> None:
    print(compile_from_texts())
    print(compile_from_folder(folder))
    print(list_catalog())
