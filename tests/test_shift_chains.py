"""Shift detection over long chains of measure references.

A measure counts as a shift measure when any measure its references reach has a `shift`. The
chains here are long enough that following them on the call stack would overflow a thread's
stack; compiling runs on a thread with a small stack so that such a fault shows at a modest size.
"""

import json
import threading

import orvane
import pytest

CHAIN = 5000
SMALL_STACK = 512 * 1024


def chain_view(first, length=CHAIN, step="{{{{ v.m{0} }}}} + 1"):
    """`m0` is `first`; each later `mI` is `step` over `m(I-1)`."""
    lines = ["name: v", "table: t", "dimensions:",
             "  - {name: created_at, type: datetime, expr: created_at}",
             "measures:", "  - {name: base, type: sum, expr: amount}", f"  - {{name: m0, {first}}}"]
    lines += [f'  - {{name: m{i}, type: number, expr: "{step.format(i - 1)}"}}'
              for i in range(1, length)]
    return "\n".join(lines) + "\n"


def compile_on_small_stack(view, query):
    outcome = {}

    def work():
        try:
            orvane.compile([view], json.dumps(query), "postgres")
            outcome["message"] = None
        except ValueError as error:
            outcome["message"] = str(error)

    previous = threading.stack_size(SMALL_STACK)
    try:
        thread = threading.Thread(target=work)
        thread.start()
        thread.join()
    finally:
        threading.stack_size(previous)
    return outcome["message"]


@pytest.mark.parametrize("first, message", [
    # The shift at the far end of the chain is found, so the query goes to the shift strategy,
    # which asks for the window to shift.
    ("shift: {measure: base, by: 1 month}",
     "Query error: a shift measure needs a time window"),
    # Without a shift the chain passes the check; rendering stops at its depth limit.
    ("type: sum, expr: amount", "SQL generation error: unresolved reference `{{ v.m"),
])
def test_long_reference_chains_are_followed_without_deep_recursion(first, message):
    query = {"measures": [f"v.m{CHAIN - 1}"]}
    assert compile_on_small_stack(chain_view(first), query).startswith(message)


WINDOW = {"dimension": "v.created_at", "granularity": "month",
          "date_range": ["2024-01-01", "2024-03-31"]}


@pytest.mark.parametrize("view, message", [
    # Computed from the aligned columns, a chain deeper than member templates nest is left as a
    # reference, and reported.
    (chain_view("shift: {measure: base, by: 1 month}"),
     "SQL generation error: unresolved reference `{{ v.m"),
    # Each level naming the one below twice doubles the expression; the expansion is bounded.
    (chain_view("shift: {measure: base, by: 1 month}", 40, "{{{{ v.m{0} }}}} + {{{{ v.m{0} }}}}"),
     "SQL generation error: member expressions expand without bound"),
])
def test_shift_output_expressions_are_bounded(view, message):
    measure = view.rsplit("name: ", 1)[1].split(",")[0]
    query = {"measures": [f"v.{measure}"], "time_dimensions": [WINDOW]}
    assert compile_on_small_stack(view, query).startswith(message)
