"""Warm compiles against cold ones, and cold compiles on two threads against one.

Two instances of the orvane module live in this one process: one imported with its engine cache
off (ORVANE_CACHE_BYTES=0), one with the default bound. For each schema size (1, 10, 100 and
1,000 views of bench/schema_gen.py) and the one-view query of the mix, interleaved round by round,
it times, as CPU time of the measuring thread:
  - cold: a compile with the cache off, which loads, validates and builds every time;
  - warm, same objects: a compile with the cache on, passing the very str objects it has seen;
  - warm, new objects: the same texts, as new str objects the cache has never seen (a pool of
    copies, made before timing), recognised by hashing and comparing their bytes.
Then, for a 200-view schema, the wall-clock throughput of cold compiles on one thread and on two
threads at once (the module releases the interpreter while it works), beside a control that shows
what the machine allows two threads (SHA-256 of a large buffer, also computed without the lock).

Writes bench/results/cache.md and cache.json; prints the tables.
Usage: PYTHONPATH=build/dev python3 bench/bench_cache.py [--rounds N] [--sizes 1,10,100,1000]
"""

from __future__ import annotations

import argparse
import hashlib
import importlib.util
import json
import os
import statistics
import sys
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import schema_gen  # noqa: E402

DIALECT = "postgres"
SAME_TARGET = 2.0  # warm, same objects, at 1,000 views over warm at one view
NEW_TARGET = 1 / 20  # warm, new objects, at 1,000 views over cold at 1,000 views
THREADS_TARGET = 1.6  # throughput on two threads over one
cpu_time = time.thread_time


def module_instance(cache_bytes: str):
    """A separate instance of the orvane module, its cache bound read from the environment."""
    module_spec = importlib.util.find_spec("orvane")
    saved = os.environ.get("ORVANE_CACHE_BYTES")
    os.environ["ORVANE_CACHE_BYTES"] = cache_bytes
    try:
        module = importlib.util.module_from_spec(module_spec)
        module_spec.loader.exec_module(module)
    finally:
        if saved is None:
            del os.environ["ORVANE_CACHE_BYTES"]
        else:
            os.environ["ORVANE_CACHE_BYTES"] = saved
    return module


def per_call(fn, seconds: float) -> float:
    """CPU seconds per call of fn, over a batch of about `seconds`."""
    start = cpu_time()
    fn()
    batch = max(1, int(seconds / max(cpu_time() - start, 1e-7)))
    start = cpu_time()
    for _ in range(batch):
        fn()
    return (cpu_time() - start) / batch


def measure_size(n: int, cold, warm, rounds: int, seconds: float) -> dict:
    texts = schema_gen.schema(n)
    query = schema_gen.queries(n)[0].text
    pool = [[text.encode().decode() for text in texts] for _ in range(4)]
    turn = iter(range(1 << 62))
    ops = {
        "cold": lambda: cold.compile(texts, query, DIALECT),
        "warm_same": lambda: warm.compile(texts, query, DIALECT),
        "warm_new": lambda: warm.compile(pool[next(turn) % len(pool)], query, DIALECT),
    }
    assert ops["cold"]() == ops["warm_same"]() == ops["warm_new"]()
    times: dict[str, list[float]] = {name: [] for name in ops}
    for _ in range(rounds):
        for name, fn in ops.items():
            times[name].append(per_call(fn, seconds))
    medians = {name: statistics.median(values) for name, values in times.items()}
    return {"views": n, "text_bytes": sum(map(len, texts)), **medians}


def throughput(call, threads: int, seconds: float) -> float:
    """Calls per wall-clock second, `threads` threads calling at once for `seconds`."""
    counts = [0] * threads
    stop = time.perf_counter() + seconds
    start = threading.Barrier(threads)

    def work(k):
        start.wait()
        while time.perf_counter() < stop:
            call()
            counts[k] += 1

    pool = [threading.Thread(target=work, args=(k,)) for k in range(threads)]
    began = time.perf_counter()
    for thread in pool:
        thread.start()
    for thread in pool:
        thread.join()
    return sum(counts) / (time.perf_counter() - began)


def measure_threads(cold, rounds: int, seconds: float) -> dict:
    """Cold compiles of a 200-view schema on one thread and on two, and as a control what the
    machine allows: SHA-256 of 8 MiB, which the interpreter also computes without its lock."""
    texts = schema_gen.schema(200)
    query = schema_gen.queries(200)[0].text
    data = b"\0" * (8 << 20)
    calls = {"compile": lambda: cold.compile(texts, query, DIALECT),
             "control": lambda: hashlib.sha256(data).digest()}
    rates: dict[str, dict[int, list[float]]] = {name: {1: [], 2: []} for name in calls}
    for _ in range(rounds):
        for name, call in calls.items():
            for threads in (1, 2):
                rates[name][threads].append(throughput(call, threads, seconds))
    result = {"views": 200}
    for name in calls:
        one, two = rates[name][1], rates[name][2]
        result[name] = {"one_thread": statistics.median(one), "two_threads": statistics.median(two),
                        "ratio": statistics.median(b / a for a, b in zip(one, two))}
    return result


def us(seconds: float) -> str:
    return f"{seconds * 1e6:,.1f}"


def report(sizes: list[dict], threads: dict, environment: dict) -> str:
    by_size = {row["views"]: row for row in sizes}
    lines = [
        "# Warm compiles",
        "",
        f"Machine: {environment['cores']} cores, load {environment['load']}; "
        f"Python {environment['python']}. Medians of CPU time per call, in µs, one process, "
        "measurements interleaved round by round.",
        "",
        "| views | text bytes | cold (cache off) | warm, same objects | warm, new objects "
        "| new / cold |",
        "|---:|---:|---:|---:|---:|---:|",
    ]
    for row in sizes:
        lines.append(f"| {row['views']:,} | {row['text_bytes']:,} | {us(row['cold'])} | "
                     f"{us(row['warm_same'])} | {us(row['warm_new'])} | "
                     f"{row['warm_new'] / row['cold']:.4f} |")
    lines += ["", "Targets:", ""]
    if 1 in by_size and 1000 in by_size:
        same = by_size[1000]["warm_same"] / by_size[1]["warm_same"]
        new = by_size[1000]["warm_new"] / by_size[1000]["cold"]
        lines.append(f"- warm with the same objects at 1,000 views / at one view: {same:.2f} "
                     f"(target at most {SAME_TARGET:g}): {'met' if same <= SAME_TARGET else 'MISSED'}")
        lines.append(f"- warm with new objects at 1,000 views / cold at 1,000 views: {new:.4f} "
                     f"(target at most {NEW_TARGET:g}): {'met' if new <= NEW_TARGET else 'MISSED'}")
    compile_, control = threads["compile"], threads["control"]
    lines.append(
        f"- cold compiles of a {threads['views']}-view schema, two threads over one: "
        f"{compile_['ratio']:.2f}x ({compile_['one_thread']:,.1f} vs "
        f"{compile_['two_threads']:,.1f} calls per second, wall clock; target at least "
        f"{THREADS_TARGET:g}x on two free cores): "
        f"{'met' if compile_['ratio'] >= THREADS_TARGET else 'MISSED'}. The control, SHA-256 of "
        f"8 MiB (computed without the interpreter lock), reached {control['ratio']:.2f}x on this "
        "machine at the same time: the most two threads could gain here.")
    return "\n".join(lines) + "\n"


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--sizes", default=",".join(map(str, schema_gen.SIZES)))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=0.05, help="CPU seconds per batch")
    parser.add_argument("--thread-seconds", type=float, default=1.0)
    parser.add_argument("--out", type=Path, default=HERE / "results")
    args = parser.parse_args()

    cold, warm = module_instance("0"), module_instance("")
    sizes = [measure_size(int(n), cold, warm, args.rounds, args.seconds)
             for n in args.sizes.split(",") if n]
    threads = measure_threads(cold, max(3, args.rounds // 2), args.thread_seconds)
    environment = {"cores": os.cpu_count(), "load": "%.1f" % os.getloadavg()[0],
                   "python": sys.version.split()[0]}
    text = report(sizes, threads, environment)
    args.out.mkdir(parents=True, exist_ok=True)
    (args.out / "cache.md").write_text(text, encoding="utf-8")
    (args.out / "cache.json").write_text(
        json.dumps({"environment": environment, "sizes": sizes, "threads": threads}, indent=1)
        + "\n", encoding="utf-8")
    print(text)


if __name__ == "__main__":
    main()
