"""Warm calls: documents seen before are not built again, and nothing observable changes.

The reference for every outcome is the same call in a process whose engine cache is off
(ORVANE_CACHE_BYTES=0). Outcomes include what the call writes to standard error.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading

import orvane
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
UNDER_SANITIZER = "libasan" in os.environ.get("LD_PRELOAD", "")

ORDERS = """
name: orders
table: orders
entities:
  - {name: order, type: primary, key: id}
  - {name: customer, type: foreign, key: customer_id}
dimensions:
  - {name: id, type: number, expr: id}
  - {name: customer_id, type: number, expr: customer_id}
  - {name: status, type: string, expr: status}
  - {name: created_at, type: datetime, expr: created_at}
measures:
  - {name: count, type: count}
  - {name: revenue, type: sum, expr: amount}
"""
CUSTOMERS = """
name: customers
table: customers
entities:
  - {name: customer, type: primary, key: id}
dimensions:
  - {name: id, type: number, expr: id}
  - {name: region, type: string, expr: region}
"""
# Valid, with a warning: nothing declares the primary entity it points at.
DANGLING = """
name: visits
table: visits
entities:
  - {name: ghost, type: foreign, key: ghost_id}
dimensions:
  - {name: ghost_id, type: number, expr: ghost_id}
measures:
  - {name: count, type: count}
"""
# Invalid (no table or sql), and warned about as well.
SOURCELESS = DANGLING.replace("table: visits\n", "")
BROKEN = "name: [broken"
TOPIC = "name: sales\nviews: [orders, nowhere]\n"
MOTIF = "name: yoy\ntype: builtin\n"
SAVED = "name: saved\nmeasures: [orders.count]\n"

QUERY = json.dumps({
    "measures": ["orders.count", "orders.revenue"],
    "dimensions": ["customers.region"],
    "filters": [{"member": "orders.status", "operator": "equals", "values": ["paid"]}],
    "time_dimensions": [{"dimension": "orders.created_at", "granularity": "month",
                         "date_range": ["last 7 days"]}],
})
ONE_VIEW = '{"measures": ["visits.count"]}'

# (function, positional arguments); every list of documents is copied per call.
CALLS = [
    ("compile", [[ORDERS, CUSTOMERS], QUERY, "postgres"]),
    ("compile", [[ORDERS, CUSTOMERS], QUERY, "BigQuery"]),
    ("compile", [[CUSTOMERS, ORDERS], QUERY, "sqlite"]),
    ("compile", [[ORDERS, CUSTOMERS, DANGLING], ONE_VIEW, "duckdb"]),
    ("compile", [[ORDERS, CUSTOMERS], '{"measures": ["orders.nope"]}', "mysql"]),
    ("compile", [[ORDERS, CUSTOMERS], "[1, 2", "postgres"]),
    # Precedence: loading, then the dialect, then validation, then the query text.
    ("compile", [[ORDERS, BROKEN], "[1, 2", "nope"]),
    ("compile", [[DANGLING, SOURCELESS], QUERY, "nope"]),
    ("compile", [[DANGLING, SOURCELESS], "[1, 2", "postgres"]),
    ("compile", [[ORDERS, CUSTOMERS], QUERY, "postgres", [TOPIC]]),
    ("compile", [[ORDERS, CUSTOMERS], QUERY, "postgres", None, [MOTIF], [SAVED]]),
    ("compile", [[ORDERS, CUSTOMERS], QUERY, "postgres", None, [BROKEN]]),
    ("validate", [[ORDERS, CUSTOMERS, DANGLING]]),
    ("validate", [[DANGLING, SOURCELESS]]),
    ("validate", [[ORDERS, CUSTOMERS], [TOPIC]]),
    ("validate", [[BROKEN]]),
    ("catalog_list", [[ORDERS, CUSTOMERS, DANGLING], [TOPIC], [MOTIF], [SAVED]]),
    ("catalog_list", [[ORDERS], None, None, [BROKEN]]),
]


def fresh(text):
    """An equal str in a new object."""
    return text.encode().decode()


def copied(args, new_objects):
    def copy(arg):
        if isinstance(arg, list):
            return [fresh(item) if new_objects else item for item in arg]
        return arg
    return [copy(arg) for arg in args]


def outcome(function, args):
    """What a call returns or raises, with what it writes to file descriptor 2."""
    with tempfile.TemporaryFile() as sink:
        saved = os.dup(2)
        os.dup2(sink.fileno(), 2)
        try:
            result = ["ok", getattr(orvane, function)(*args)]
        except ValueError as error:
            result = ["ValueError", str(error)]
        finally:
            os.dup2(saved, 2)
            os.close(saved)
        sink.seek(0)
        return result + [sink.read().decode()]


def outcomes():
    return [outcome(function, copied(args, True)) for function, args in CALLS]


def in_process(code, cache_bytes):
    """Runs `code` with this file importable and the given cache bound; returns its stdout."""
    env = dict(os.environ, ORVANE_CACHE_BYTES=str(cache_bytes))
    run = subprocess.run([sys.executable, "-c", f"import sys; sys.path.insert(0, {HERE!r})\n" + code],
                         env=env, capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    return run.stdout


@pytest.fixture(scope="module")
def uncached():
    return json.loads(in_process("import json, test_cache\nprint(json.dumps(test_cache.outcomes()))",
                                 0))


def test_cold_and_warm_calls_match_uncached_calls(uncached):
    for (function, args), expected in zip(CALLS, uncached):
        same = copied(args, True)
        assert outcome(function, same) == expected, (function, args)  # first sight
        assert outcome(function, same) == expected, (function, args)  # the same objects
        assert outcome(function, copied(args, True)) == expected, (function, args)  # equal texts


def test_a_changed_document_is_never_a_stale_hit():
    views = [ORDERS, CUSTOMERS]
    before = orvane.compile(views, QUERY, "postgres")
    views[0] = ORDERS.replace("expr: amount", "expr: amount * 2")
    after = orvane.compile(views, QUERY, "postgres")
    assert "SUM(amount * 2)" in after["sql"] and after["sql"] != before["sql"]
    views[0] = ORDERS
    assert orvane.compile(views, QUERY, "postgres") == before


def test_bad_cache_bound_fails_the_import_clearly():
    with pytest.raises(AssertionError, match="ORVANE_CACHE_BYTES must be a whole number of bytes, "
                                             "not '64M'"):
        in_process("import orvane", "64M")


# The thread test: every call, on any thread, against an expectation computed one at a time.
SCHEMAS = [
    [ORDERS, CUSTOMERS],
    [CUSTOMERS, ORDERS, DANGLING],
    [ORDERS.replace("amount", "total"), CUSTOMERS],
    [DANGLING, SOURCELESS],
]
QUERIES = [QUERY, ONE_VIEW, '{"measures": ["orders.nope"]}', "[1, 2"]
DIALECTS = ["postgres", "bigquery", "clickhouse", "nope"]


def thread_calls():
    """(function, schema, query, dialect) in a fixed, mixed order; indexes into the lists above."""
    functions = ["compile"] * 4 + ["validate", "catalog_list"]
    return [(functions[i % len(functions)], i % len(SCHEMAS), (i // 2) % len(QUERIES),
             (i // 3) % len(DIALECTS)) for i in range(96)]


def call_outcome(function, views, query, dialect):
    arguments = (views, query, dialect) if function == "compile" else (views,)
    try:
        return ["ok", getattr(orvane, function)(*arguments)]
    except ValueError as error:
        return ["ValueError", str(error)]


def run_threads(threads=16, rounds=6):
    """Each thread runs every call `rounds` times, half with the shared objects and half with
    equal texts in new objects; returns the outcomes that differ from a one-at-a-time call."""
    calls = thread_calls()
    shared = [list(schema) for schema in SCHEMAS]
    expected = [call_outcome(f, shared[s], QUERIES[q], DIALECTS[d]) for f, s, q, d in calls]
    wrong = []
    start = threading.Barrier(threads)
    sys.setswitchinterval(1e-5)

    def work(seed):
        start.wait()
        for round_ in range(rounds):
            for k in range(len(calls)):
                j = (k * 7 + seed * 5 + round_) % len(calls)
                f, s, q, d = calls[j]
                views = shared[s] if (seed + round_) % 2 else [fresh(t) for t in SCHEMAS[s]]
                got = call_outcome(f, views, QUERIES[q], DIALECTS[d])
                if got != expected[j]:
                    wrong.append((calls[j], got))

    pool = [threading.Thread(target=work, args=(seed,)) for seed in range(threads)]
    for thread in pool:
        thread.start()
    for thread in pool:
        thread.join()
    return wrong


@pytest.mark.parametrize("cache_bytes", [0, 4096 * 16, 1 << 28])
def test_sixteen_threads_over_alternating_schemas(cache_bytes):
    # The middle bound holds about one schema, so entries are evicted while other threads use them.
    code = "import test_cache\nprint(len(test_cache.run_threads()))"
    assert in_process(code, cache_bytes).strip() == "0"


@pytest.mark.skipif(UNDER_SANITIZER, reason="the sanitizer's quarantine holds freed memory")
def test_memory_stays_within_the_bound_over_many_schemas():
    # Each of the 300 schemas holds about 80 KB once built; unbounded that is 24 MB.
    code = """
import orvane
def rss():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * 4096
def schema(k):
    dims = "".join(f"\\n  - {{name: d{j}, type: string, expr: d{j}_{k}}}" for j in range(100))
    return [f"name: v{i}\\ntable: t{i}\\ndimensions:{dims}\\nmeasures:\\n  - {{name: c, type: count}}\\n"
            for i in range(5)]
for k in range(20):
    orvane.compile(schema(k), '{"measures": ["v0.c"]}', "duckdb")
before = rss()
for k in range(20, 320):
    orvane.compile(schema(k), '{"measures": ["v0.c"]}', "duckdb")
print(rss() - before)
"""
    assert int(in_process(code, 4 << 20)) < 8 << 20


@pytest.mark.skipif(shutil.which("faketime") is None or UNDER_SANITIZER,
                    reason="needs faketime, which hangs beside the sanitizer runtime")
def test_relative_dates_follow_the_clock_while_the_schema_stays_cached():
    # The clock starts half a second before midnight: the second call falls on the next day.
    code = """
import json, time, orvane
views = [%r]
query = json.dumps({"measures": ["orders.count"], "time_dimensions": [
    {"dimension": "orders.created_at", "date_range": ["today"]}]})
before = orvane.compile(views, query, "postgres")["params"]
time.sleep(1)
print(json.dumps([before, orvane.compile(views, query, "postgres")["params"]]))
""" % ORDERS
    env = dict(os.environ, TZ="UTC")
    run = subprocess.run(["faketime", "-f", "@2024-05-20 23:59:59.5", sys.executable, "-c", code],
                         env=env, capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    # A whole day: from the day itself up to, not including, the next.
    assert json.loads(run.stdout) == [["2024-05-20", "2024-05-21"], ["2024-05-21", "2024-05-22"]]
