#!/usr/bin/env python3
"""Times commands in turn, A B ... A B ..., so that each figure and its reference see the
same machine: a drift in load moves both, and the ratio of a round stays meaningful.

    python3 bench/alternate.py [--runs N] [--warmup N] [--prepare CMD] [-i]
                               --export-json FILE COMMAND...

Each command is split as a shell splits words and run without a shell, its output
discarded. --prepare runs (through bash) before every run of every command, untimed.
Before each timed run every file the commands name is checked to be in the page cache
with fincore (util-linux), a directory through the files below it; what is not is read
once and checked again. The JSON holds, per command, every run's wall, user and system
seconds and their minimum, median and maximum; per command but the last (the
reference), the ratio to the reference in each round with its minimum, median and
maximum; and the least share of the named files found in the cache before a run.
-i goes on when a command fails; otherwise a failure ends the measurement."""

import json
import os
import resource
import shlex
import statistics
import subprocess
import sys
import time

# fincore takes files as arguments: a tree of many is asked about in batches.
BATCH = 2000


def parse(argv):
    options = {"runs": 10, "warmup": 2, "prepare": None, "ignore": False, "json": None}
    commands = []
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg == "--runs":
            options["runs"] = int(argv[i + 1])
            i += 2
        elif arg == "--warmup":
            options["warmup"] = int(argv[i + 1])
            i += 2
        elif arg == "--prepare":
            options["prepare"] = argv[i + 1]
            i += 2
        elif arg == "--export-json":
            options["json"] = argv[i + 1]
            i += 2
        elif arg == "-i":
            options["ignore"] = True
            i += 1
        else:
            commands.append(arg)
            i += 1
    if not commands or options["json"] is None or options["runs"] < 1:
        sys.exit(__doc__)
    return options, commands


def named_files(commands):
    """The regular files the commands name, and those below the directories they name.
    A directory that a --prepare empties (an output) holds nothing yet and adds nothing."""
    files = []
    for command in commands:
        for word in shlex.split(command):
            if os.path.isfile(word):
                files.append(word)
            elif os.path.isdir(word):
                for top, _, names in os.walk(word):
                    files.extend(os.path.join(top, name) for name in names)
    return sorted(set(files))


def resident_share(files):
    """The share of the files' bytes in the page cache, 1.0 when there are none."""
    resident = total = 0
    for start in range(0, len(files), BATCH):
        out = subprocess.run(["fincore", "--bytes", "--noheadings", "--output", "RES,SIZE"] +
                             files[start:start + BATCH], capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split()
            if len(parts) == 2:
                resident += int(parts[0])
                total += int(parts[1])
    return resident / total if total else 1.0


def warm(files):
    for path in files:
        with open(path, "rb") as f:
            while f.read(1 << 20):
                pass


def run_once(command, prepare, ignore):
    if prepare:
        subprocess.run(["bash", "-c", prepare], check=True)
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    code = subprocess.run(shlex.split(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if code != 0 and not ignore:
        sys.exit("alternate.py: %s exited with %d" % (command, code))
    return wall, after.ru_utime - before.ru_utime, after.ru_stime - before.ru_stime


def spread(values):
    return {"min": min(values), "median": statistics.median(values), "max": max(values)}


def main():
    options, commands = parse(sys.argv[1:])
    # After a first prepare, so an output directory it empties adds no files.
    if options["prepare"]:
        subprocess.run(["bash", "-c", options["prepare"]], check=True)
    files = named_files(commands)
    for _ in range(options["warmup"]):
        for command in commands:
            run_once(command, options["prepare"], options["ignore"])
    runs = [{"times": [], "user": [], "system": []} for _ in commands]
    least_resident = 1.0
    for _ in range(options["runs"]):
        for i, command in enumerate(commands):
            share = resident_share(files)
            if share < 1.0:
                warm(files)
                share = resident_share(files)
            least_resident = min(least_resident, share)
            wall, user, system = run_once(command, options["prepare"], options["ignore"])
            runs[i]["times"].append(wall)
            runs[i]["user"].append(user)
            runs[i]["system"].append(system)
    results = []
    for command, measured in zip(commands, runs):
        result = {"command": command, **measured, **spread(measured["times"])}
        result["mean"] = statistics.mean(measured["times"])
        results.append(result)
    reference = runs[-1]["times"]
    for result in results[:-1]:
        result["ratio"] = spread([a / b for a, b in zip(result["times"], reference) if b > 0])
    with open(options["json"], "w") as f:
        json.dump({"results": results, "least_resident": least_resident, "runs": options["runs"],
                   "warmup": options["warmup"]}, f, indent=1)
    for result in results:
        line = "%-70s median %.4f s (min %.4f, max %.4f)" % (result["command"][:70], result["median"], result["min"],
                                                             result["max"])
        if "ratio" in result:
            r = result["ratio"]
            line += "  / reference %.2f (%.2f-%.2f)" % (r["median"], r["min"], r["max"])
        print(line)
    if least_resident < 1.0:
        print("warning: only %.1f%% of the named files were in the page cache before a run" % (100 * least_resident))


if __name__ == "__main__":
    main()
