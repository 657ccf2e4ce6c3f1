#!/usr/bin/env python3
"""Writes bench/RESULTS.md from the JSON results of the benchmark programs.

Benchmarks named "FIGURE|opal" and "FIGURE|platform" are paired: one row per
figure with both medians, the ratio, and the allocations and system calls per
operation of each side; one table per target (x86, x64), each from the
results of that target's build. The same tables replace the part of the
README between its bench markers.

Usage: report.py RESULTS_MD README_MD TARGET=RESULTS_DIR...
"""
import json
import pathlib
import sys

BEGIN = "<!-- bench-results:begin -->"
END = "<!-- bench-results:end -->"
UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def median_runs(path):
    """The median run of every benchmark in one result file, by name."""
    data = json.loads(path.read_text())
    runs = {}
    for run in data.get("benchmarks", []):
        name = run.get("run_name", run["name"])
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") != "median":
                continue
        elif name in runs:
            continue
        runs[name] = run
    return runs


def seconds(run):
    """Time per operation: per input where a pass covers several."""
    value = run["real_time"] * UNITS[run.get("time_unit", "ns")]
    return value / run.get("inputs", 1)


def show_time(value):
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("µs", 1e-6)):
        if value >= scale:
            return f"{value / scale:.3g} {unit}"
    return f"{value / 1e-9:.3g} ns"


def show_count(run, key):
    value = run.get(key)
    if value is None:
        return "–"
    value /= run.get("inputs", 1)
    return f"{value:.3g}"


def top_calls(run):
    """The system functions called per operation, most first."""
    skip = {"allocs/op", "frees/op", "calls/op", "allocs/entry", "calls/entry"}
    calls = [(k[:-3], v / run.get("inputs", 1)) for k, v in run.items()
             if isinstance(v, (int, float)) and k.endswith("/op") and k not in skip]
    calls.sort(key=lambda kv: -kv[1])
    return ", ".join(f"{name} {value:.3g}" for name, value in calls[:3])


def table(pairs):
    lines = [
        "| figure | OPal | allocs / calls per op | the platform's way | allocs / calls per op | ratio |",
        "|---|---|---|---|---|---|",
    ]
    for figure, (opal, platform) in pairs:
        ratio = seconds(opal) / seconds(platform) if platform else None
        lines.append("| {} | {} | {} / {} | {} | {} | {} |".format(
            figure, show_time(seconds(opal)), show_count(opal, "allocs/op"), show_count(opal, "calls/op"),
            show_time(seconds(platform)) if platform else "–",
            f"{show_count(platform, 'allocs/op')} / {show_count(platform, 'calls/op')}" if platform else "–",
            (f"{ratio:.2f}×" if ratio >= 0.1 else f"{ratio:.2g}×") if ratio else "–"))
    return "\n".join(lines)


THREADS = ", 8 threads at once"


def derived(pairs):
    """The goals that compare figures with each other: the cost per call
    from eight threads against one thread's, beside the same for the
    platform's way, and the recursive delete's cost per entry as the tree
    grows."""
    by_figure = dict(pairs)
    lines = []
    for figure, (opal, platform) in pairs:
        alone = by_figure.get(figure.replace(THREADS, "", 1)) if THREADS in figure else None
        if not alone or not platform or not alone[1]:
            continue
        ours = seconds(opal) / seconds(alone[0])
        theirs = seconds(platform) / seconds(alone[1])
        name = figure.split(" (vs")[0].replace(THREADS, "", 1)
        lines.append(f"- {name}, 8 threads against 1: OPal {ours:.2f}×, the platform's way {theirs:.2f}×,"
                     f" ratio {ours / theirs:.2f}×")
    deletes = []
    for figure, (opal, _) in pairs:
        words = figure.replace(",", "").split()
        if figure.startswith("opal_Directory_Delete") and "dirs" in words and "files" in words:
            entries = int(words[words.index("dirs") - 1]) + int(words[words.index("files") - 1])
            deletes.append((entries, figure, seconds(opal) / entries))
    deletes.sort()
    for entries, figure, per_entry in deletes:
        lines.append(f"- {figure}: {show_time(per_entry)} per entry, {per_entry / deletes[0][2]:.2f}× the smallest tree's")
    return lines


def key(name):
    """A run's name without its iterations and repetitions: the two sides of
    a figure may run different numbers of them (a slow platform call runs
    fewer) and pair by name and arguments alone."""
    return "/".join(part for part in name.split("/")
                    if not part.startswith(("iterations:", "repeats:")))


def section(results):
    """The paired figures of one target's results: its table, the calls
    behind each figure and where the figures came from."""
    pairs = []
    details = []
    for path in sorted(results.glob("*.json")):
        runs = median_runs(path)
        by_key = {key(name): run for name, run in runs.items()}
        for name, run in runs.items():
            base = name.split("/")[0]
            if not base.endswith("|opal"):
                continue
            figure = base[: -len("|opal")]
            platform = by_key.get(key(name.replace("|opal", "|platform", 1)))
            pairs.append((figure, (run, platform)))
            for side, r in (("OPal", run), ("platform", platform)):
                if r and top_calls(r):
                    details.append(f"- {figure}, {side}: {top_calls(r)}")
    pairs.sort(key=lambda pair: pair[0])
    machine = (results / "machine.txt").read_text().strip().splitlines()
    where = "; ".join(line.split("=", 1)[1] for line in machine)
    return table(pairs), derived(pairs), details, where


TITLES = {"x86": "x86 (32-bit OPal.dll)", "x64": "x64 (64-bit OPal.dll)"}


def main():
    out_md, readme = (pathlib.Path(a) for a in sys.argv[1:3])
    targets = [arg.split("=", 1) for arg in sys.argv[3:]]
    parts = []
    readme_parts = []
    for target, results in targets:
        body, scale, details, where = section(pathlib.Path(results))
        title = TITLES.get(target, target)
        parts += [f"## {title}", "", f"Machine: {where}.", "", body, "",
                  "Figures against each other:", "", *scale, "",
                  "System calls per operation, most frequent first:", "", *details, ""]
        readme_parts.append(f"{title}. Machine: {where}.\n\n{body}\n")
    text = "\n".join([
        "# Bench results",
        "",
        "Written by `make bench` (bench/run.sh, bench/report.py); do not edit by hand.",
        "Each time is the median of the rounds of one run (15 for the path figures, 3 for the deletes),",
        "per call (a figure over several inputs shows the time per input); both sides ran in the same",
        "run on the same inputs. Allocations are the heap allocations of the bench program, OPal.dll and",
        "the C++ runtime (malloc, calloc, realloc, HeapAlloc); calls are the counted kernel32 and advapi32",
        "calls of those modules, through their import tables. One table per target, each measured with",
        "that target's build in its own prefix.",
        "",
        *parts,
    ])
    out_md.write_text(text)

    if readme.exists():
        old = readme.read_text()
        section_text = BEGIN + "\n" + "\n".join(readme_parts) + END
        if BEGIN in old and END in old:
            new = old[: old.index(BEGIN)] + section_text + old[old.index(END) + len(END):]
        else:
            new = old.rstrip("\n") + "\n\n## Performance\n\n`make bench` runs the bench under Wine.\n\n" + section_text + "\n"
        readme.write_text(new)
    print(f"bench: wrote {out_md}")


if __name__ == "__main__":
    main()
