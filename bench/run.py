"""The orvane benchmark: compile and validate against the libyaml floor, as schemas grow.

For each schema size, in one process and interleaved round by round so that load from other
processes falls on every measurement alike, it times
  - orvane.compile per call, for each query of the mix,
  - orvane.validate per call,
  - the floor: libyaml parsing the same view texts into events (bench/yaml_events.h), in this
    process (bench_probes.floor), in alternation with each of the above, and once more in a
    process of its own (bench/yaml_floor.cpp) as a check,
  - Python's overhead of calling a no-op C function with compile's calling convention.
It then counts instructions of single calls under callgrind (exact and load-independent) and
writes bench/results/results.md, results.json and compile_vs_floor.png.

Run it through scripts/bench, which builds the module, the floor program and the probe module.
"""

from __future__ import annotations

import argparse
import gc
import json
import math
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import schema_gen  # noqa: E402

DIALECT = "postgres"

# Targets of the benchmark.
COMPILE_RATIO_TARGET = 1.5
VALIDATE_RATIO_TARGET = 1.3
GROWTH_TARGET = 1.05
ONE_VIEW_OVERHEAD_TARGET_US = 20.0
TWO_FACT_RATIO_TARGET = 1.3  # two-fact compile / one-view compile at the same size


# Every time below is the thread's CPU time: on a shared machine the process is often descheduled,
# and wall-clock batches would count other processes' turns against whichever measurement they
# happened to hit. The budget, which only bounds how long measuring goes on, is wall-clock time.
cpu_time = time.thread_time


def batch_size(fn, seconds: float = 2.5e-4) -> int:
    """Calls of fn that take about `seconds` of CPU time, measured on one call."""
    start = cpu_time()
    fn()
    return max(1, int(seconds / max(cpu_time() - start, 1e-7)))


def time_batch(fn, batch: int) -> float:
    t0 = cpu_time()
    for _ in range(batch):
        fn()
    return (cpu_time() - t0) / batch


def time_paired(fn, floor, budget: float, min_pairs: int = 3) -> list[tuple[float, float]]:
    """(fn, floor) CPU seconds per call, timed as alternating batches of about 0.25 ms each.

    A pair is measured within a few milliseconds, so a change in the machine's speed (another
    tenant, frequency) falls on both of its halves; each pair's ratio is then a fair comparison.
    """
    fn_batch, floor_batch = batch_size(fn), batch_size(floor)
    pairs: list[tuple[float, float]] = []
    gc.collect()
    gc.disable()
    try:
        begin = time.perf_counter()
        while len(pairs) < min_pairs or time.perf_counter() - begin < budget:
            pairs.append((time_batch(fn, fn_batch), time_batch(floor, floor_batch)))
    finally:
        gc.enable()
    return pairs


def noop_overhead(noop, views: list[str], query: str, budget: float) -> float:
    """Seconds per call of noop(views, query, dialect), less the cost of the loop around it."""
    import timeit

    number = 200_000
    names = {"f": noop, "a": views, "b": query, "c": DIALECT}
    with_call = timeit.Timer("f(a, b, c)", timer=cpu_time, globals=names)
    empty = timeit.Timer("pass", timer=cpu_time)
    calls, loops = [], []
    begin = time.perf_counter()
    while time.perf_counter() - begin < budget or len(calls) < 3:
        calls.append(with_call.timeit(number) / number)
        loops.append(empty.timeit(number) / number)
    return max(statistics.median(calls) - statistics.median(loops), 0.0)


def floor_program(floor: Path, bundle: Path, budget: float) -> dict:
    """The floor program's own report: documents, bytes, events and its median pass time."""
    out = subprocess.run(
        [str(floor), str(bundle), str(budget)], check=True, capture_output=True, text=True
    ).stdout
    return json.loads(out)


def first_outcome(fn) -> tuple[bool, str]:
    """Whether fn succeeds, with a short description of its result or its error."""
    try:
        result = fn()
    except ValueError as failure:
        return False, str(failure).splitlines()[0][:160]
    if isinstance(result, dict):
        sql = result["sql"]
        joins = sql.count(" JOIN ")
        return True, f"{len(sql)} chars of SQL, {joins} join(s), {len(result['columns'])} columns"
    return True, repr(result)


def measure_size(n: int, args, orvane, probes, workdir: Path) -> dict:
    texts = schema_gen.schema(n)
    mix = schema_gen.queries(n)
    bundle = workdir / f"views_{n}.bundle"
    bundle.write_text("\0".join(texts), encoding="utf-8")

    ops = {"validate": lambda: orvane.validate(texts)}
    for q in mix:
        ops[q.name] = (lambda text: lambda: orvane.compile(texts, text, DIALECT))(q.text)
    outcomes = {name: first_outcome(fn) for name, fn in ops.items()}
    working = [name for name, (ok, _) in outcomes.items() if ok]
    floor = lambda: probes.floor(texts)  # noqa: E731

    pairs: dict[str, list[tuple[float, float]]] = {name: [] for name in working}
    programs, noops = [], []
    program = {}
    for _ in range(args.rounds):
        program = floor_program(args.floor, bundle, args.budget / 2)
        programs.append(program["median_pass_seconds"])
        noops.append(noop_overhead(probes.noop, texts, mix[0].text, args.budget / 4))
        for name in working:
            pairs[name] += time_paired(ops[name], floor, args.budget)

    floors = [f for name in working for _, f in pairs[name]]
    result = {
        "views": n,
        "documents": program["documents"],
        "yaml_bytes": program["bytes"],
        "yaml_events": program["events"],
        "floor_s": statistics.median(floors),
        "floor_program_s": statistics.median(programs),
        "noop_s": statistics.median(noops),
        "ops": {},
    }
    for name, fn in ops.items():
        ok, outcome = outcomes[name]
        entry = {"ok": ok, "outcome": outcome}
        if ok:
            times = [t for t, _ in pairs[name]]
            median = statistics.median(times)
            entry.update(
                median_s=median,
                pairs=len(times),
                ratio_to_floor=statistics.median(t / f for t, f in pairs[name]),
                calls_per_s=1.0 / median,
                minus_floor_s=statistics.median(t - f for t, f in pairs[name]),
            )
        if name != "validate":
            entry["description"] = next(q.description for q in mix if q.name == name)
        result["ops"][name] = entry
    return result


# ---------------------------------------------------------------------------------------------
# Callgrind: instruction counts of single calls and where they go.

PROBE_SYMBOL = "bench_probe_call"
FLOOR_SYMBOL = "*parse_all*"


def read_total(path: Path) -> int:
    for line in path.read_text(errors="replace").splitlines():
        if line.startswith(("summary:", "totals:")):
            return int(line.split()[1])
    return 0


ANNOTATE_LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*?)\s*$")


def annotate(path: Path, inclusive: bool) -> list[tuple[int, str]]:
    out = subprocess.run(
        ["callgrind_annotate", f"--inclusive={'yes' if inclusive else 'no'}", "--threshold=99", "--auto=no",
         str(path)],
        capture_output=True, text=True,
    ).stdout
    rows = []
    for line in out.splitlines():
        m = ANNOTATE_LINE.match(line)
        if m and "PROGRAM TOTALS" not in line and "file:function" not in line:
            rows.append((int(m.group(1).replace(",", "")), tidy_symbol(m.group(2))))
    return rows


def tidy_symbol(text: str) -> str:
    """'file:function [object]' from callgrind_annotate -> 'function (object)', shortened."""
    obj = ""
    m = re.search(r"\s\[([^\]]*)\]$", text)
    if m:
        obj = os.path.basename(m.group(1))
        text = text[: m.start()]
    m = re.match(r"^([^\s:]*):(.*)$", text)
    if m:
        text = m.group(2)
    text = text.replace("std::__cxx11::", "std::").replace("(anonymous namespace)::", "")
    text = text.replace("std::basic_string<char, std::char_traits<char>, std::allocator<char> >",
                        "std::string")
    text = text.replace("std::basic_string_view<char, std::char_traits<char> >", "std::string_view")
    if len(text) > 100:
        text = text[:97] + "..."
    return f"{text} [{obj}]" if obj and not obj.startswith("orvane.") else text


def callgrind_calls(valgrind: str, workdir: Path, name: str, calls: list[dict]) -> list[tuple]:
    """Runs the probe under callgrind; returns (label, outcome, dump file) per measured call."""
    plan = {
        "warm": {"views": schema_gen.schema(10), "queries": [q.text for q in schema_gen.queries(10)]},
        "calls": calls,
    }
    plan_path = workdir / f"{name}.json"
    plan_path.write_text(json.dumps(plan), encoding="utf-8")
    out = workdir / f"{name}.callgrind"
    run = subprocess.run(
        [valgrind, "--tool=callgrind", f"--callgrind-out-file={out}", "--collect-atstart=no",
         f"--toggle-collect={PROBE_SYMBOL}", f"--dump-after={PROBE_SYMBOL}",
         sys.executable, str(HERE / "callgrind_probe.py"), str(plan_path)],
        capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError("callgrind run failed: " + run.stderr.strip()[-300:])
    lines = [json.loads(line) for line in run.stdout.splitlines() if line.startswith("{")]
    return [(line["label"], line["outcome"], workdir / f"{name}.callgrind.{i + 1}")
            for i, line in enumerate(lines)]


def bundle_of(workdir: Path, n: int) -> Path:
    bundle = workdir / f"views_{n}.bundle"
    if not bundle.exists():
        bundle.write_text("\0".join(schema_gen.schema(n)), encoding="utf-8")
    return bundle


def compile_call(workdir: Path, n: int, query: schema_gen.Query) -> dict:
    return {"label": f"{n}:{query.name}", "kind": "compile", "views": str(bundle_of(workdir, n)),
            "query": query.text}


def run_callgrind(args, workdir: Path, sizes: list[int], profiles: list[tuple[int, str]]) -> dict:
    """Instruction counts of single calls, and where the profiled calls spend them.

    All counts come from one callgrind run that dumps after every measured call. Callgrind's
    self costs are only sound in the first dump of a run (later dumps charge everything to the
    outermost frame), so each profiled call gets a run of its own.
    """
    valgrind = shutil.which("valgrind")
    if not valgrind or not shutil.which("callgrind_annotate"):
        return {"skipped": "valgrind or callgrind_annotate is not installed"}
    calls, floors = [], {}
    for n in sizes:
        bundle = bundle_of(workdir, n)
        mix = schema_gen.queries(n)
        if n > args.callgrind_full_below:
            mix = mix[:1]
        calls += [compile_call(workdir, n, q) for q in mix]
        calls.append({"label": f"{n}:validate", "kind": "validate", "views": str(bundle)})
        out = workdir / f"floor_{n}.callgrind"
        subprocess.run(
            [valgrind, "--tool=callgrind", f"--callgrind-out-file={out}", "--collect-atstart=no",
             f"--toggle-collect={FLOOR_SYMBOL}", str(args.floor), str(bundle), "0"],
            check=True, capture_output=True)
        floors[str(n)] = read_total(out)
    result: dict = {"floor": floors, "calls": {}, "profiles": []}
    try:
        for label, outcome, dump in callgrind_calls(valgrind, workdir, "counts", calls):
            n, name = label.split(":")
            result["calls"].setdefault(n, {})[name] = {
                "outcome": outcome, "instructions": read_total(dump)}
        for i, (n, name) in enumerate(profiles):
            query = next((q for q in schema_gen.queries(n) if q.name == name), None)
            if query is None:
                continue
            [(label, outcome, dump)] = callgrind_calls(
                valgrind, workdir, f"profile{i}", [compile_call(workdir, n, query)])
            if outcome != "ok":
                continue
            inclusive = {}
            for ir, fn in annotate(dump, inclusive=True):
                if "orvane::" in fn:
                    inclusive[fn] = max(ir, inclusive.get(fn, 0))
            result["profiles"].append({
                "views": n, "query": name, "instructions": read_total(dump),
                "inclusive": sorted(((ir, fn) for fn, ir in inclusive.items()), reverse=True)[:24],
                "self": annotate(dump, inclusive=False)[:24],
            })
    except RuntimeError as failure:
        result["skipped"] = str(failure)
    return result


# ---------------------------------------------------------------------------------------------
# Report.


def fmt_time(seconds: float) -> str:
    if seconds < 0:
        return "−" + fmt_time(-seconds)
    if seconds < 1e-6:
        return f"{seconds * 1e9:.0f} ns"
    if seconds < 1e-3:
        return f"{seconds * 1e6:.1f} µs"
    if seconds < 1:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds:.2f} s"


def verdict(ok: bool) -> str:
    return "met" if ok else "**missed**"


def growth(results: list[dict], name: str, lo: int = 100, hi: int = 1000):
    by = {r["views"]: r for r in results}
    if lo not in by or hi not in by:
        return None
    if name == "floor":
        a, b = by[lo]["floor_s"], by[hi]["floor_s"]
    else:
        ea, eb = by[lo]["ops"].get(name), by[hi]["ops"].get(name)
        if not ea or not eb or not ea["ok"] or not eb["ok"]:
            return None
        a, b = ea["median_s"], eb["median_s"]
    return math.log(b / a) / math.log(hi / lo)


def paired_growth(results: list[dict], name: str, lo: int = 100, hi: int = 1000):
    """The growth exponent of an operation's time, taken from its paired ratios to the floor.

    The floor's work grows exactly linearly (its instruction count does, to three decimals), so
    time ∝ views × ratio, and k = 1 + log(ratio_hi / ratio_lo) / log(hi / lo). Unlike the
    exponent of the raw medians, this does not take in how the machine's speed drifted between
    the minutes the two sizes were measured in.
    """
    by = {r["views"]: r for r in results}
    if lo not in by or hi not in by:
        return None
    ea, eb = by[lo]["ops"].get(name), by[hi]["ops"].get(name)
    if not ea or not eb or not ea["ok"] or not eb["ok"]:
        return None
    return 1 + math.log(eb["ratio_to_floor"] / ea["ratio_to_floor"]) / math.log(hi / lo)


def two_fact_target(results: list[dict]) -> list[str]:
    """The two-fact compile beside the one-view compile of the same run and size, each as its
    paired ratio to the floor (so the floor cancels out)."""
    ratios = []
    for r in results:
        one, two = r["ops"].get("one_view"), r["ops"].get("two_fact")
        if one and two and one["ok"] and two["ok"]:
            ratios.append((r["views"], two["ratio_to_floor"] / one["ratio_to_floor"]))
    if not ratios:
        return []
    worst = max(ratios, key=lambda x: x[1])
    return [f"| two-fact compile ≤ {TWO_FACT_RATIO_TARGET}× one-view compile at every size | "
            f"worst {worst[1]:.2f}× ({worst[0]} views) | "
            f"{verdict(worst[1] <= TWO_FACT_RATIO_TARGET)} |"]


def write_markdown(data: dict, path: Path) -> None:
    results = data["sizes"]
    env = data["environment"]
    out = [
        "# orvane benchmark results",
        "",
        f"Generated by `scripts/bench` on {env['date']} ({env['cpu']}, {env['cores']} cores, "
        f"load average {env['load_before']} before and {env['load_after']} after; Python "
        f"{env['python']}; module built as {env['build']}). Dialect {DIALECT}.",
        "",
        "Each schema has N views of 20 dimensions, 10 measures, 2-3 entities and 3 segments "
        "(`bench/schema_gen.py`). Times are CPU time of the calling thread per call. Every "
        "operation is timed in pairs with the floor: a batch of about 0.25 ms of the operation, then "
        "one of the floor, over and over, in "
        f"{data['rounds']} interleaved rounds. The floor is libyaml parsing the same texts into "
        "events and dropping them (`bench/yaml_events.h`), run in the same process through "
        "`bench/probe_module.cpp`; `× floor` and `minus floor` are medians over the pairs, so a "
        "change in the machine's speed between pairs cancels out. The floor program "
        "(`bench/yaml_floor.cpp`, the same parse in a process of its own) is reported beside it "
        "as a check. The no-op is a call of a C function with compile's calling convention and "
        "arguments. The machine is shared: compare ratios of one run, not absolute times across "
        "runs; the instruction counts below do not depend on load.",
        "",
        "## Per call",
        "",
        "Medians; `floor` is the in-process floor timed beside the operations, `program` the "
        "floor program's own median.",
        "",
        "| views | YAML | floor | program | no-op call | operation | median | × floor | "
        "minus floor | calls/s |",
        "|---:|---:|---:|---:|---:|---|---:|---:|---:|---:|",
    ]
    for r in results:
        head = (f"| {r['views']} | {r['yaml_bytes'] / 1024:.0f} KiB | {fmt_time(r['floor_s'])} | "
                f"{fmt_time(r['floor_program_s'])} | {fmt_time(r['noop_s'])} ")
        for name, e in r["ops"].items():
            label = "validate" if name == "validate" else f"compile {name}"
            if e["ok"]:
                out.append(f"{head}| {label} | {fmt_time(e['median_s'])} | "
                           f"{e['ratio_to_floor']:.2f} | {fmt_time(e['minus_floor_s'])} | "
                           f"{e['calls_per_s']:,.0f} |")
            else:
                out.append(f"{head}| {label} | fails: {e['outcome']} | | | |")
            head = "| | | | | "
    out += ["", "Queries: " + "; ".join(
        f"`{name}`: {desc}" for name, desc in data["query_descriptions"].items()) + ".", ""]

    # Targets.
    out += ["## Targets", "", "| target | measured | verdict |", "|---|---|---|"]
    compile_ratios = [(r["views"], n, e["ratio_to_floor"]) for r in results
                      for n, e in r["ops"].items() if n != "validate" and e["ok"]]
    validate_ratios = [(r["views"], e["ratio_to_floor"]) for r in results
                       for n, e in r["ops"].items() if n == "validate" and e["ok"]]
    if compile_ratios:
        worst = max(compile_ratios, key=lambda x: x[2])
        out.append(f"| compile ≤ {COMPILE_RATIO_TARGET}× floor at every size | worst "
                   f"{worst[2]:.2f}× ({worst[1]}, {worst[0]} views) | "
                   f"{verdict(worst[2] <= COMPILE_RATIO_TARGET)} |")
    else:
        out.append("| compile ≤ 1.5× floor | compile fails on every query | **missed** |")
    if validate_ratios:
        worst = max(validate_ratios, key=lambda x: x[1])
        out.append(f"| validate ≤ {VALIDATE_RATIO_TARGET}× floor | worst {worst[1]:.2f}× "
                   f"({worst[0]} views) | {verdict(worst[1] <= VALIDATE_RATIO_TARGET)} |")
    else:
        out.append("| validate ≤ 1.3× floor | validate fails | **missed** |")
    exps = [(name, paired_growth(results, name)) for name in data["query_descriptions"]]
    exps = [(n, g) for n, g in exps if g is not None]
    if exps:
        worst = max(exps, key=lambda x: x[1])
        out.append(f"| compile growth exponent 100→1000 views ≤ {GROWTH_TARGET}, from the paired "
                   f"ratios | worst {worst[1]:.3f} ({worst[0]}) | "
                   f"{verdict(worst[1] <= GROWTH_TARGET)} |")
    one = next((r for r in results if r["views"] == 1), None)
    if one and one["ops"]["one_view"]["ok"]:
        d = one["ops"]["one_view"]["minus_floor_s"] * 1e6
        out.append(f"| one-view compile minus floor < {ONE_VIEW_OVERHEAD_TARGET_US:.0f} µs | "
                   f"{d:.1f} µs | {verdict(d < ONE_VIEW_OVERHEAD_TARGET_US)} |")
    out += two_fact_target(results)
    out += instruction_targets(data.get("callgrind") or {})
    out.append("")

    # Growth.
    out += ["## Growth from 100 to 1,000 views", "",
            "Exponent k in time ∝ views^k (1 is linear). `medians` compares the median times of "
            "the two sizes, so it takes in any drift of the machine's speed between the minutes "
            "they were measured in; the floor's own row shows how much (its work is exactly "
            "linear). `paired` is 1 + log(ratio₁₀₀₀ / ratio₁₀₀) / log 10 from the ratios to the "
            "floor, which the drift does not reach; the target is judged on it.", "",
            "| measurement | medians | paired |", "|---|---:|---:|"]
    for name in ["floor", "validate", *data["query_descriptions"]]:
        g = growth(results, name)
        p = 1.0 if name == "floor" else paired_growth(results, name)
        out.append(f"| {name} | {'n/a' if g is None else f'{g:.3f}'} | "
                   f"{'n/a' if p is None else f'{p:.3f}'} |")
    out.append("")

    out += callgrind_markdown(data.get("callgrind", {}))
    path.write_text("\n".join(out) + "\n", encoding="utf-8")


def instruction_growth(cg: dict, name: str, lo: str = "100", hi: str = "1000"):
    if name == "floor":
        a, b = cg["floor"].get(lo), cg["floor"].get(hi)
    else:
        ea = cg["calls"].get(lo, {}).get(name, {})
        eb = cg["calls"].get(hi, {}).get(name, {})
        if ea.get("outcome") != "ok" or eb.get("outcome") != "ok":
            return None
        a, b = ea["instructions"], eb["instructions"]
    if not a or not b:
        return None
    return math.log(b / a) / math.log(int(hi) / int(lo))


def instruction_targets(cg: dict) -> list[str]:
    """Target rows measured in instructions (callgrind), which machine load cannot move."""
    if not cg.get("calls"):
        return []
    compile_ratios, validate_ratios = [], []
    for n, calls in cg["calls"].items():
        floor = cg["floor"].get(n)
        for name, e in calls.items():
            if e["outcome"] != "ok" or not floor:
                continue
            target = validate_ratios if name == "validate" else compile_ratios
            target.append((e["instructions"] / floor, name, n))
    rows = []
    if compile_ratios:
        r, name, n = max(compile_ratios)
        rows.append(f"| compile ≤ {COMPILE_RATIO_TARGET}× floor, in instructions | worst {r:.3f}× "
                    f"({name}, {n} views) | {verdict(r <= COMPILE_RATIO_TARGET)} |")
    if validate_ratios:
        r, name, n = max(validate_ratios)
        rows.append(f"| validate ≤ {VALIDATE_RATIO_TARGET}× floor, in instructions | worst "
                    f"{r:.3f}× ({n} views) | {verdict(r <= VALIDATE_RATIO_TARGET)} |")
    exps = [(g, name) for name in cg["calls"].get("1000", {})
            if name != "validate" and (g := instruction_growth(cg, name)) is not None]
    if exps:
        g, name = max(exps)
        rows.append(f"| compile growth exponent 100→1000 views ≤ {GROWTH_TARGET}, in instructions "
                    f"| {g:.3f} ({name}) | {verdict(g <= GROWTH_TARGET)} |")
    one = cg["calls"].get("1", {}).get("one_view", {})
    if one.get("outcome") == "ok" and cg["floor"].get("1"):
        extra = one["instructions"] - cg["floor"]["1"]
        rows.append(f"| one-view compile minus floor, in instructions | {extra:,} Ir | "
                    "(no target in instructions) |")
    return rows


def callgrind_markdown(cg: dict) -> list[str]:
    out = ["## Instruction counts (callgrind)", ""]
    if not cg or "skipped" in cg:
        return out + [f"Not measured: {cg.get('skipped', 'disabled')}.", ""]
    out += [
        "One call each, after warm-up, counted by callgrind (`bench/callgrind_probe.py`); the "
        "floor is one libyaml pass over the same texts. These counts are exact and do not depend "
        "on machine load.",
        "",
        "| views | floor Ir | operation | Ir | × floor |",
        "|---:|---:|---|---:|---:|",
    ]
    for n, calls in cg["calls"].items():
        floor = cg["floor"].get(n, 0)
        head = f"| {n} | {floor:,} "
        for name, e in calls.items():
            label = "validate" if name == "validate" else f"compile {name}"
            if e["outcome"] == "ok":
                ratio = e["instructions"] / floor if floor else float("nan")
                out.append(f"{head}| {label} | {e['instructions']:,} | {ratio:.3f} |")
            else:
                out.append(f"{head}| {label} | fails: {e['outcome'][:80]} | |")
            head = "| | "
    rows = [f"{name} {g:.3f}" for name in ["floor", *cg["calls"].get("1000", {})]
            if (g := instruction_growth(cg, name)) is not None]
    if rows:
        out += ["", "Growth exponent of instructions, 100 → 1,000 views: " + ", ".join(rows) + "."]
    out.append("")
    for p in cg.get("profiles", []):
        total = p["instructions"]
        out += [f"### Where one compile `{p['query']}` at {p['views']} views goes ({total:,} Ir)",
                "", "Inclusive cost of orvane's functions:", "", "| Ir | share | function |",
                "|---:|---:|---|"]
        out += [f"| {ir:,} | {100 * ir / total:.1f}% | `{fn}` |" for ir, fn in p["inclusive"]]
        out += ["", "Self cost, all functions:", "", "| Ir | share | function |", "|---:|---:|---|"]
        out += [f"| {ir:,} | {100 * ir / total:.1f}% | `{fn}` |" for ir, fn in p["self"]]
        out.append("")
    return out


def write_plot(data: dict, path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    results = data["sizes"]
    fig, (left, right) = plt.subplots(1, 2, figsize=(12, 4.8))
    views = [r["views"] for r in results]
    left.plot(views, [r["floor_s"] * 1e6 for r in results], "k--o", label="libyaml floor")
    names = ["validate", *data["query_descriptions"]]
    for name in names:
        pts = [(r["views"], r["ops"][name]) for r in results if name in r["ops"]]
        pts = [(v, e) for v, e in pts if e["ok"]]
        if not pts:
            continue
        label = "validate" if name == "validate" else f"compile {name}"
        left.plot([v for v, _ in pts], [e["median_s"] * 1e6 for _, e in pts], "-o", label=label)
        right.plot([v for v, _ in pts], [e["ratio_to_floor"] for _, e in pts], "-o", label=label)
    left.set(xscale="log", yscale="log", xlabel="views in schema", ylabel="µs per call",
             title="Time per call (median)")
    left.grid(True, which="both", alpha=0.3)
    left.legend(fontsize=8)
    right.axhline(COMPILE_RATIO_TARGET, color="tab:red", ls=":", label="compile target 1.5×")
    right.axhline(VALIDATE_RATIO_TARGET, color="tab:purple", ls=":", label="validate target 1.3×")
    right.axhline(1.0, color="k", ls="--", lw=0.8)
    right.set(xscale="log", xlabel="views in schema", ylabel="time / floor",
              title="Ratio to the libyaml floor")
    right.grid(True, which="both", alpha=0.3)
    right.legend(fontsize=8)
    fig.suptitle(f"orvane compile and validate vs libyaml floor ({data['environment']['date']})")
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def environment(build: str) -> dict:
    cpu = platform.processor() or "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return {
        "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        "cpu": cpu,
        "cores": os.cpu_count(),
        "python": platform.python_version(),
        "build": build,
        "load_before": "%.1f" % os.getloadavg()[0],
    }


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--floor", type=Path, required=True, help="the yaml_floor program")
    parser.add_argument("--out", type=Path, default=HERE / "results")
    parser.add_argument("--sizes", default=",".join(map(str, schema_gen.SIZES)))
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--budget", type=float, default=0.5,
                        help="seconds per measurement per round")
    parser.add_argument("--callgrind-sizes", default="1,100,1000",
                        help="sizes counted under callgrind; empty to skip")
    parser.add_argument("--callgrind-full-below", type=int, default=100,
                        help="above this size only the one-view query is counted")
    parser.add_argument("--profiles", default="100:three_view_join,1:one_view",
                        help="size:query pairs whose single compile call is profiled")
    parser.add_argument("--build", default="CMake Release")
    args = parser.parse_args()

    import bench_probes
    import orvane

    sizes = [int(s) for s in args.sizes.split(",") if s]
    data = {"environment": environment(args.build), "rounds": args.rounds, "sizes": []}
    data["query_descriptions"] = {q.name: q.description for q in schema_gen.queries(10)}
    with tempfile.TemporaryDirectory(prefix="orvane-bench-") as tmp:
        workdir = Path(tmp)
        for n in sizes:
            begin = time.perf_counter()
            data["sizes"].append(measure_size(n, args, orvane, bench_probes, workdir))
            print(f"bench: {n} views measured in {time.perf_counter() - begin:.1f} s", flush=True)
        data["environment"]["load_after"] = "%.1f" % os.getloadavg()[0]
        cg_sizes = [int(s) for s in args.callgrind_sizes.split(",") if s]
        if cg_sizes:
            begin = time.perf_counter()
            profiles = [(int(p.split(":")[0]), p.split(":")[1])
                        for p in args.profiles.split(",") if p]
            data["callgrind"] = run_callgrind(args, workdir, cg_sizes, profiles)
            print(f"bench: callgrind counts in {time.perf_counter() - begin:.1f} s", flush=True)
    args.out.mkdir(parents=True, exist_ok=True)
    (args.out / "results.json").write_text(json.dumps(data, indent=1) + "\n", encoding="utf-8")
    write_markdown(data, args.out / "results.md")
    write_plot(data, args.out / "compile_vs_floor.png")
    print(f"bench: wrote {args.out / 'results.md'} and {args.out / 'compile_vs_floor.png'}")


if __name__ == "__main__":
    main()
