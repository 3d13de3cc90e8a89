#!/usr/bin/env python3
"""Writes the frame budget's figures into README.md from the table bench/budget_bench prints.

    python3 scripts/budget_readme.py                 # runs build/default/bench/budget_bench
    python3 scripts/budget_readme.py table.txt       # reads a run's saved output

The bench runs in the environment given (VELMORA_BUDGET_ITERATIONS=10 bounds each row's frames;
unset, the benchmark library picks them); its output is kept in build/default/budget_table.txt. The README's lines between
"<!-- budget table begin -->" and "<!-- budget table end -->" are replaced: every row over its
budget on one core, its figures at both sizes alone and with the render threads, the machine and
the load the bench saw. A row over on one core without its reason among the README's own
"<!-- budget reasons begin -->" lines (the bench reads them) stops the script with exit code 1
(the README is still written, so that the row shows).
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
README = os.path.join(ROOT, "README.md")
BEGIN, END = "<!-- budget table begin -->", "<!-- budget table end -->"
SIZES = ("1280x720", "1920x1080")

ROW = re.compile(r"^(?P<row>(?:source|tool|pe) \S+)\s+(?P<size>\d+x\d+)\s+(?P<ms>[\d.]+|-)\s+(?P<threads>[\d.]+|-)"
                 r"\s+(?P<budget>[\d.]+)\s+(?P<verdict>ok|OVER|THREADS|skipped:)\s*(?P<rest>.*)$")


def run_bench():
    build = os.path.join(ROOT, "build", "default")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    out = subprocess.run([os.path.join(build, "bench", "budget_bench")], cwd=build, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True).stdout
    with open(os.path.join(build, "budget_table.txt"), "w") as f:
        f.write(out)
    return out


def parse(text):
    rows, info = {}, {}
    for line in text.splitlines():
        m = ROW.match(line)
        if m:
            rows.setdefault(m["row"], {})[m["size"]] = m.groupdict()
            continue
        for key in ("machine", "load", "taken"):
            if line.startswith(key + ": "):
                info[key] = line[len(key) + 2:]
        if " rows: " in line and "README reason" in line:
            info["summary"] = line
    if not rows or len(info) < 4:
        sys.exit("budget_readme: no budget table in the bench's output")
    return rows, info


def split_rest(rest):
    """The setting and the README reason of a row's last column."""
    setting, reason = rest, ""
    if "README: " in rest:
        setting, reason = rest.split("README: ", 1)
    elif "no README reason" in rest:
        setting, reason = rest.split("no README reason", 1)[0], None
    return setting.rstrip("; "), reason


def cell(entry):
    if entry is None or entry["ms"] == "-":
        return "-"
    over = float(entry["ms"]) > float(entry["budget"])
    text = f"{float(entry['ms']):.1f}"
    if not over:
        return text
    threads = entry["threads"]
    if threads == "-":
        return f"{text} (not timed with threads)"
    return f"{text}, threads {float(threads):.1f}" + (" within" if entry["verdict"] == "THREADS" else " over")


def lines_for(rows, info):
    out = [f"  Taken by `build/default/bench/budget_bench` on {info['machine']}, load {info['load']}, "
           f"{info['taken']}: CPU ms a frame on one core, and for a row over it the wall ms of the median "
           "frame with the four render threads (\"within\" when that meets the budget).",
           "",
           "  | row | setting | 1280x720 (budget 10 ms) | 1920x1080 (budget 20 ms) | why one core cannot |",
           "  |---|---|---|---|---|"]
    unexplained = 0
    for name, sizes in rows.items():
        over = [s for s in sizes.values() if s["verdict"] in ("OVER", "THREADS")]
        if not over:
            continue
        setting, reason = split_rest(over[0]["rest"])
        if reason is None:
            unexplained += 1
            reason = "**no reason given**"
        out.append(f"  | {name} | {setting or '-'} | {cell(sizes.get(SIZES[0]))} | {cell(sizes.get(SIZES[1]))} | {reason} |")
    skipped = {}
    for name, sizes in rows.items():
        for entry in sizes.values():
            if entry["verdict"] == "skipped:":
                skipped.setdefault(entry["rest"], []).append(name)
    out += ["", "  " + info["summary"] + "."]
    for reason, names in skipped.items():
        out.append(f"  Not timed: {', '.join(dict.fromkeys(names))} ({reason}).")
    return out, unexplained


def main():
    text = open(sys.argv[1]).read() if len(sys.argv) > 1 else run_bench()
    rows, info = parse(text)
    lines, unexplained = lines_for(rows, info)
    readme = open(README).read()
    if BEGIN not in readme or END not in readme:
        sys.exit(f"budget_readme: README.md has no {BEGIN} ... {END} lines")
    head, rest = readme.split(BEGIN, 1)
    tail = rest.split(END, 1)[1]
    with open(README, "w") as f:
        f.write(head + BEGIN + "\n" + "\n".join(lines) + "\n  " + END + tail)
    if unexplained:
        sys.exit(f"budget_readme: {unexplained} rows over their budget on one core without a README reason")


if __name__ == "__main__":
    main()
