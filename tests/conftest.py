"""Helpers every test file shares: view documents, compiling a query, editing a document."""

import json

import orvane
import pytest

ORDERS_VIEW = """
name: orders
table: orders
dimensions:
  - name: status
    type: string
    expr: status
measures:
  - name: count
    type: count
"""


@pytest.fixture
def orders_view():
    return ORDERS_VIEW


def view(name, entities=(), dimensions=(), measures=(), table=None):
    """A view document. Entities are (name, type, keys[, parent]) with keys a column, a list of
    columns or None; dimensions are names whose expression is the name itself; measures are
    names of counts, or the YAML of the measure list's items."""
    lines = [f"name: {name}", f"table: {table or name}",
             "entities:" if entities else "entities: []"]
    for entity, kind, keys, *parent in entities:
        lines += [f"  - name: {entity}", f"    type: {kind}"]
        if isinstance(keys, str):
            lines.append(f"    key: {keys}")
        elif keys is not None:
            lines.append(f"    keys: [{', '.join(keys)}]")
        if parent:
            lines.append(f"    parent: {parent[0]}")
    lines.append("dimensions:")
    for dimension in dimensions:
        lines += [f"  - name: {dimension}", "    type: string", f"    expr: {dimension}"]
    text = "\n".join(lines) + "\n"
    if isinstance(measures, str):
        return text + ("measures:\n" + measures if measures else "")
    if measures:
        text += "measures:\n" + "".join(f"  - name: {m}\n    type: count\n" for m in measures)
    return text


def compile_query(views, query, dialect="postgres", **options):
    """orvane.compile over view texts and a query given as a dict."""
    return orvane.compile(list(views), json.dumps(query), dialect, **options)


def edited(text, old, new):
    """`text` with `old` replaced by `new`; an edit that matches nothing is a broken fixture."""
    assert old in text, f"fixture edit matches nothing: {old!r}"
    return text.replace(old, new)
