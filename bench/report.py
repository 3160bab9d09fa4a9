#!/usr/bin/env python3
"""Turns the suite's raw results into a table of figures and ratios, and a log-log plot.

    python3 bench/report.py RESULTS_DIR MODE [--publish docs/BENCHMARKS.md]

With --publish the table replaces the part of the page between its two markers."""

import json
import os
import platform
import re
import subprocess
import sys

BEGIN = "<!-- results begin -->"
FLOOR_ENTRIES = {"full": 1000000, "smoke": 1000}
END = "<!-- results end -->"


class Figure(float):
    """A command's median seconds, knowing every run of it, so that a ratio to another
    command of the same alternated measurement is taken round by round."""

    def __new__(cls, result, measurement):
        figure = super().__new__(cls, result["median"])
        figure.times = result.get("times", [])
        figure.measurement = measurement
        return figure


def load(results, name):
    path = os.path.join(results, name + ".json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return [Figure(r, name) for r in json.load(f)["results"]]


def least_resident(results):
    """The least share of the named files found in the page cache before a timed run."""
    least = 1.0
    for name in os.listdir(results):
        if name.endswith(".json"):
            with open(os.path.join(results, name)) as f:
                try:
                    least = min(least, json.load(f).get("least_resident", 1.0))
                except (ValueError, AttributeError):
                    pass
    return least


def text_of(results, name):
    path = os.path.join(results, name)
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return f.read().strip()


def seconds(value):
    if value is None:
        return "-"
    if value < 0.001:
        return "%.0f us" % (value * 1e6)
    if value < 1:
        return "%.1f ms" % (value * 1000)
    return "%.2f s" % value


def one_ratio(value):
    # A peer slower by orders of magnitude still gets a figure rather than 0.00.
    return "%.2f" % value if value >= 0.01 else "%.4f" % value


def ratio(a, b):
    """The median of the ratios of the rounds, with their least and greatest, for two
    commands timed in turn; else the ratio of the two medians."""
    if a is None or b is None or b == 0:
        return "-"
    if getattr(a, "measurement", None) is not None and getattr(a, "measurement", None) == getattr(
            b, "measurement", None) and len(a.times) == len(b.times) and a.times:
        rounds = sorted(x / y for x, y in zip(a.times, b.times) if y > 0)
        if rounds:
            n = len(rounds)
            median = rounds[n // 2] if n % 2 else (rounds[n // 2 - 1] + rounds[n // 2]) / 2
            return "%s (%s-%s)" % (one_ratio(median), one_ratio(rounds[0]), one_ratio(rounds[-1]))
    return one_ratio(a / b)


def machine():
    model = "unknown CPU"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = 0
    try:
        with open("/proc/meminfo") as f:
            memory = int(re.search(r"MemTotal:\s+(\d+)", f.read()).group(1)) / 1024 / 1024
    except (OSError, AttributeError):
        pass
    system = platform.system()
    try:
        with open("/etc/os-release") as f:
            system = re.search(r'PRETTY_NAME="([^"]*)"', f.read()).group(1)
    except (OSError, AttributeError):
        pass
    return "%s, %d cores, %.0f GiB, %s" % (model, os.cpu_count() or 0, memory, system)


def window(results, name):
    path = os.path.join(results, name)
    figures = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 3:
                    figures[parts[0]] = (float(parts[1]) / 1000, int(parts[2]))
    return figures


def window_ratio(results, name):
    """The median, least and greatest ratio of the window's opening to its reference."""
    path = os.path.join(results, name)
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 4 and parts[0] == "ratio_open_over_reference":
                    return tuple(float(x) for x in parts[1:])
    return None


def named_figures(results, name):
    """Lines of a name and one figure each, as quiver-bench-responsive prints them."""
    path = os.path.join(results, name)
    figures = {}
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                parts = line.split()
                if len(parts) == 2:
                    figures[parts[0]] = float(parts[1])
    return figures


def core(results, name="core.json"):
    path = os.path.join(results, name)
    figures = {}
    if os.path.exists(path):
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                name = b["name"]
                if name.endswith("_median") or b.get("run_type") == "iteration" and name not in figures:
                    scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1}[b["time_unit"]]
                    figures[name.replace("_median", "")] = b["real_time"] * scale
    return figures


def encode_levels(results):
    """Level -> (median seconds, bytes written) of EncodeAllPictures in decode.json."""
    path = os.path.join(results, "decode.json")
    levels = {}
    if os.path.exists(path):
        with open(path) as f:
            for b in json.load(f)["benchmarks"]:
                m = re.match(r"EncodeAllPictures/(\d+)/real_time(_median)?$", b["name"])
                if m and (m.group(2) or b.get("run_type") == "iteration") and int(m.group(1)) not in levels:
                    scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1}[b["time_unit"]]
                    levels[int(m.group(1))] = (b["real_time"] * scale, b.get("bytes", 0))
    return levels


def max_rss(results, name):
    path = os.path.join(results, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read())
    return int(m.group(1)) / 1024 if m else None


def sizes(results, prefix):
    found = []
    for name in os.listdir(results):
        m = re.fullmatch(prefix + r"(\d+)\.json", name)
        if m:
            found.append(int(m.group(1)))
    return sorted(found)


def peer_tables(results):
    """The tables of quiver-cli against PhysicsFS and deutex, each figure measured in one run
    with the peers of its row (Quiver first, then PhysicsFS, then deutex where it reads the kind)."""
    rows = {"list": [], "extract": [], "export": []}
    for game in (1, 2):
        for job in rows:
            rows[job].append(("freedoom%d.wad" % game, load(results, "peer-%s-freedoom%d" % (job, game))))
    for n in sizes(results, "peer-list-pak-"):
        rows["list"].append(("PAK, %s entries" % "{:,}".format(n), load(results, "peer-list-pak-%d" % n)))
    for n in sizes(results, "peer-extract-pak-"):
        rows["extract"].append(("PAK, %s entries" % "{:,}".format(n), load(results, "peer-extract-pak-%d" % n)))
    rows["extract"].append(("data-heavy PAK", load(results, "peer-extract-heavy")))
    lines = []
    for job, deutex in (("list", "`-wadir`"), ("extract", "`-xtract`")):
        found = [(label, f + [None] * (3 - len(f))) for label, f in rows[job] if f]
        if not found:
            continue
        lines.append("")
        lines.append("| container | `quiver-cli %s` | PhysicsFS | deutex %s | Quiver / PhysicsFS | Quiver / deutex |" %
                     (job, deutex))
        lines.append("|---|---:|---:|---:|---:|---:|")
        for label, (quiver, physfs, other) in found:
            lines.append("| %s | %s | %s | %s | %s | %s |" % (label, seconds(quiver), seconds(physfs), seconds(other),
                                                              ratio(quiver, physfs), ratio(quiver, other)))
    # export has no PhysicsFS peer: it converts, and deutex converts as it extracts.
    found = [(label, f) for label, f in rows["export"] if f and len(f) == 2]
    if found:
        lines.append("")
        lines.append("| container | `quiver-cli export` | deutex `-xtract` | Quiver / deutex |")
        lines.append("|---|---:|---:|---:|")
        for label, (quiver, other) in found:
            lines.append("| %s | %s | %s | %s |" % (label, seconds(quiver), seconds(other), ratio(quiver, other)))
    return lines


def main():
    results, mode = sys.argv[1], sys.argv[2]
    lines = []
    add = lines.append
    add("Measured on: %s; build type %s for every figure. Each figure was timed in turn with its reference "
        "(bench/alternate.py: A B A B ..., %s), the files they read checked with "
        "fincore before every timed run (least share found in the page cache: %.0f%%). Times are medians; "
        "a ratio is the median of the ratios of the rounds, with the least and the greatest in brackets. "
        "Load before the run: %s." % (machine(), text_of(results, "build-type") or "-",
                                      "5 to 10 rounds after warm-up" if mode == "full" else "one round, a smoke run",
                                      100 * least_resident(results),
                                      text_of(results, "load-before").split("load average:")[-1].strip() or "-"))
    add("")
    add("### 1. Open and list every entry (`quiver-cli list`, output discarded)")
    add("")
    add("| entries | PAK | GOB 2.0 | `tar -tf` | PAK / tar | GOB 2.0 / tar |")
    add("|---:|---:|---:|---:|---:|---:|")
    plot_tree, plot_flat, plot_move = [], [], []
    tree = sizes(results, "list-pak-")
    for n in tree:
        pak, gob2, tar = load(results, "list-pak-%d" % n)
        add("| %d | %s | %s | %s | %s | %s |" % (n, seconds(pak), seconds(gob2), seconds(tar), ratio(pak, tar),
                                                  ratio(gob2, tar)))
        plot_tree.append((n, pak, gob2, tar))
    add("")
    add("| entries (flat) | GOB | LAB | `tar -tf` | GOB / tar | LAB / tar |")
    add("|---:|---:|---:|---:|---:|---:|")
    for n in sizes(results, "list-flat-"):
        gob, lab, tar = load(results, "list-flat-%d" % n)
        add("| %d | %s | %s | %s | %s | %s |" % (n, seconds(gob), seconds(lab), seconds(tar), ratio(gob, tar),
                                                  ratio(lab, tar)))
        plot_flat.append((n, gob, lab, tar))
    if len(plot_tree) >= 2 and plot_tree[-1][0] == 10 * plot_tree[-2][0]:
        big, small = plot_tree[-1], plot_tree[-2]
        add("")
        add("Scaling, %d against %d entries: PAK %s, GOB 2.0 %s (target: at most 12)." %
            (big[0], small[0], ratio(big[1], small[1]), ratio(big[2], small[2])))

    floors = [(kind, label, load(results, "floor-" + kind)) for kind, label in
              (("pak", "PAK"), ("gob2", "GOB 2.0"), ("gob", "GOB"), ("lab", "LAB"), ("wad", "WAD"), ("lfd", "LFD"))]
    floors = [(kind, label, f) for kind, label, f in floors if f]
    if floors:
        add("")
        add("Against the floor, `quiver-bench-floor` (bench/Floor.cpp): the least program that prints the "
            "same lines, reading the directory in 64 KB pieces and keeping nothing (target: at most 1.5).")
        add("")
        add("| kind | entries | `quiver-cli list` | floor | ratio |")
        add("|---|---:|---:|---:|---:|")
        for kind, label, (quiver, least) in floors:
            add("| %s | %s | %s | %s | %s |" % (label, "{:,}".format(FLOOR_ENTRIES[mode]), seconds(quiver),
                                                seconds(least), ratio(quiver, least)))

    add("")
    add("### 2. Extract everything into an empty directory")
    add("")
    add("| container | `quiver-cli extract` | `tar -xf` | `cp -r` of the tree | ratio to `tar` | ratio to `cp -r` |")
    add("|---|---:|---:|---:|---:|---:|")
    for name, label in (("extract-heavy", "data-heavy PAK"), ("extract-wad", "freedoom2.wad")):
        figures = load(results, name)
        if figures and len(figures) == 3:
            add("| %s | %s | %s | %s | %s | %s |" % (label, seconds(figures[0]), seconds(figures[1]),
                                                     seconds(figures[2]), ratio(figures[0], figures[1]),
                                                     ratio(figures[0], figures[2])))
    copies = [(label, load(results, name)) for name, label in
              (("extract-pak-100000", "PAK, 100,000 entries in 1,000 directories"),
               ("extract-gob-100000", "GOB, 100,000 entries in one directory"),
               ("extract-pak-1000", "PAK, 1,000 entries"), ("extract-gob-1000", "GOB, 1,000 entries"))]
    copies = [(label, f) for label, f in copies if f]
    if copies:
        add("")
        add("Against `cp -r` of the tree the same entries were extracted to (target: at most 0.8). Each file "
            "is written without a name and linked into place once complete, where the file system allows "
            "(`quiver-cli extract`), or written under a temporary name and renamed into place, the way taken "
            "elsewhere (`quiver-bench-extract named`):")
        add("")
        add("| container | unnamed, linked | named, renamed | `cp -r` | linked / `cp -r` | renamed / `cp -r` |")
        add("|---|---:|---:|---:|---:|---:|")
        for label, figures in copies:
            if len(figures) == 3:
                linked, renamed, copy = figures
                add("| %s | %s | %s | %s | %s | %s |" % (label, seconds(linked), seconds(renamed), seconds(copy),
                                                         ratio(linked, copy), ratio(renamed, copy)))

    added_files, deleted = load(results, "add"), load(results, "delete")
    if added_files or deleted:
        add("")
        add("### 3. Rebuilds of the %s-entry PAK" % ("100,000" if mode == "full" else "smallest"))
        add("")
        add("| operation | time | reference | its time | ratio |")
        add("|---|---:|---|---:|---:|")
        if added_files:
            add("| add the new files | %s | `tar -rf` of the same files onto a tar of the same entries | %s | %s |" %
                (seconds(added_files[0]), seconds(added_files[1]), ratio(added_files[0], added_files[1])))
        if deleted:
            add("| delete one entry | %s | `cp` of the container | %s | %s |" %
                (seconds(deleted[0]), seconds(deleted[1]), ratio(deleted[0], deleted[1])))
            add("| delete one entry | %s | `cp` of the container, then `sync` | %s | %s |" %
                (seconds(deleted[0]), seconds(deleted[2]), ratio(deleted[0], deleted[2])))

    history = load(results, "history")
    if history:
        add("")
        add("Keeping the previous file in the history, adding one file to a %s PAK of 16 entries "
            "(target: under 1.05):" % ("1 GB" if mode == "full" else "small"))
        add("")
        add("| with history | without | ratio |")
        add("|---:|---:|---:|")
        add("| %s | %s | %s |" % (seconds(history[0]), seconds(history[1]), ratio(history[0], history[1])))

    add("")
    add("### 4. In-place moves and renames (`quiver-cli move`, `rename`; `info` is one open)")
    add("")
    add("| entries | move entries | rename one | `info` | rename / info |")
    add("|---:|---:|---:|---:|---:|")
    for n in sizes(results, "move-"):
        move, rename, info = load(results, "move-%d" % n)
        add("| %d | %s | %s | %s | %s |" % (n, seconds(move), seconds(rename), seconds(info), ratio(rename, info)))
        plot_move.append((n, move))
    if len(plot_move) >= 2:
        add("")
        add("Scaling of the move, %d against %d entries: %s (target: at most 12)." %
            (plot_move[-1][0], plot_move[-2][0], ratio(plot_move[-1][1], plot_move[-2][1])))
    figures = core(results)
    if "RenameOne" in figures and "Reload" in figures:
        add("")
        add("In process (Google Benchmark, median): rename one entry %s, one reload %s, ratio %s; "
            "open %s." % (seconds(figures["RenameOne"]), seconds(figures["Reload"]),
                          ratio(figures["RenameOne"], figures["Reload"]), seconds(figures.get("Open"))))

    for n in sizes(results, "diff-"):
        compared = load(results, "diff-%d" % n)
        add("")
        add("### 4b. Comparing two %d-entry PAKs that differ in 1%% of their entries (`quiver-cli diff`)" % n)
        add("")
        add("| | `quiver-cli diff` | `diff -r` of the extracted trees | `cmp` of the files | ratio to `diff -r` |")
        add("|---|---:|---:|---:|---:|")
        add("| 1%% differ | %s | %s | %s (to the first difference) | %s |" %
            (seconds(compared[0]), seconds(compared[2]), seconds(compared[3]), ratio(compared[0], compared[2])))
        add("| equal | %s | | %s | |" % (seconds(compared[1]), seconds(compared[4])))

    thumbnail = load(results, "thumbnail-freedoom2")
    if thumbnail:
        add("")
        add("### 4c. The thumbnailer on freedoom2.wad (`quiver-cli thumbnail --size 256`)")
        add("")
        add("| thumbnail | `quiver-cli info` (the open alone) | goal: under 100 ms |")
        add("|---:|---:|---|")
        add("| %s | %s | %s |" % (seconds(thumbnail[0]), seconds(thumbnail[1]),
                                  "met" if thumbnail[0] < 0.1 else "missed"))

    if window(results, "window-flat.txt"):
        add("")
        add("### 5. The window (offscreen), list filled, against `quiver-cli list` of the same file")
        add("")
        add("Each opening by a new window, alternated with the reference in one run of `quiver-bench-window`; "
            "times are medians, with the least and the greatest in brackets.")
        add("")
        add("| container | rows | window | `quiver-cli list` | ratio | one scroll step |")
        add("|---|---:|---:|---:|---:|---:|")
        for name, label in (("window-flat.txt", "flat PAK"), ("window-flat-big.txt", "flat PAK")):
            w = window(results, name)
            spreads = window_ratio(results, name)
            if "open_until_filled_ms" in w:
                rows = w["open_until_filled_ms"][1]

                def spread(key):
                    if key + "_min_ms" not in w:
                        return "-"
                    return "%s (%s-%s)" % (seconds(w[key + "_ms"][0]), seconds(w[key + "_min_ms"][0]),
                                           seconds(w[key + "_max_ms"][0]))

                add("| %s | %d | %s | %s | %s | %s |" %
                    (label, rows, spread("open_until_filled"), spread("reference"),
                     "%s (%s-%s)" % tuple(one_ratio(x) for x in spreads) if spreads else "-",
                     seconds(w.get("scroll_step_ms", (None,))[0])))
        find = window(results, "window-find.txt")
        if "all_directories_ms" in find and "filter_ms" in find:
            add("")
            add("Finding in the largest PAK: All directories lists its %d entries in %s; a filter "
                "typed over them (%d match) takes %s, and clearing it %s (target: each below 0.5 s)." %
                (find["all_directories_ms"][1], seconds(find["all_directories_ms"][0]), find["filter_ms"][1],
                 seconds(find["filter_ms"][0]), seconds(find.get("filter_cleared_ms", (None,))[0])))
        if "sort_name_ms" in find:
            add("")
            add("Sorting that list of %d entries: by name %s, by name descending %s, by size %s "
                "(target: each below 0.3 s)." %
                (find["sort_name_ms"][1], seconds(find["sort_name_ms"][0]),
                 seconds(find["sort_name_descending_ms"][0]), seconds(find["sort_size_ms"][0])))
        compared = window(results, "window-flat-big.txt")
        if "compare_ms" in compared:
            add("")
            add("Compare With... of the largest flat PAK (%d entries) and a copy of it whose every 100th "
                "entry differs in its last byte, every pair of equal size read: %s; Only differences then "
                "leaves its %d rows in %s." %
                (compared["compare_ms"][1], seconds(compared["compare_ms"][0]),
                 compared.get("only_differences_ms", (None, 0))[1],
                 seconds(compared.get("only_differences_ms", (None,))[0])))
        added = max_rss(results, "memory-add.txt")
        big = window(results, "window-flat-big.txt")
        if "peak_kb" in big:
            # window() reads milliseconds as seconds: a thousandth of the KiB printed.
            add("")
            add("Peak memory of the window with the flat PAK of %d entries: %.0f MB once it is opened and shown, "
                "%.0f MB through listing, filtering and sorting it as well; `quiver-cli add` of %s files to it: "
                "%s MB (target: each at most 200 MB)." %
                (big["peak_kb"][1], big["peak_open_kb"][0] * 1000 / 1024, big["peak_kb"][0] * 1000 / 1024,
                 "10000" if mode == "full" else "100", "%.0f" % added if added else "-"))
            if "peak_compare_kb" in big:
                add("With Compare With... of a second container of as many entries after that: %.0f MB." %
                    (big["peak_compare_kb"][0] * 1000 / 1024))

        responsive = named_figures(results, "window-responsive.txt")
        if "longest_paint_gap_ms" in responsive:
            add("")
            add("The window extracting a PAK of %d big entries through File > Extract (`quiver-bench-responsive`), "
                "with a timer asking it to paint every 5 ms: the longest time it went without a paint, and "
                "without the timer firing, from the command until every file was written; idle, the same "
                "window goes %.1f ms without a paint." %
                (responsive["extract_entries"], responsive.get("idle_paint_gap_ms", 0)))
            add("")
            add("| extracted | time | paints | longest gap between paints | between timer firings |")
            add("|---:|---:|---:|---:|---:|")
            add("| %.0f MB | %s | %d | %s | %s |" %
                (responsive["extract_bytes"] / 1024 / 1024, seconds(responsive["extract_s"]), responsive["paints"],
                 seconds(responsive["longest_paint_gap_ms"] / 1000),
                 seconds(responsive["longest_timer_gap_ms"] / 1000)))

    listed, opened = max_rss(results, "memory-list.txt"), max_rss(results, "memory-info.txt")
    add("")
    add("### 6. Peak memory (GNU time, maximum resident set) of the largest PAK (%d entries)" %
        (tree[-1] if tree else 0))
    add("")
    add("`quiver-cli list`: %s MB; `quiver-cli info` (open only): %s MB (target: at most 200 MB)." %
        ("%.0f" % listed if listed else "-", "%.0f" % opened if opened else "-"))
    added = max_rss(results, "memory-add.txt")
    if added:
        add("")
        add("`quiver-cli add` of %s files to a flat PAK of %s entries: %.0f MB (target: at most 100 MB)." %
            ("10,000" if mode == "full" else "100", "1,000,000" if mode == "full" else "1,000", added))
        others = [(name, max_rss(results, "memory-add-%s.txt" % kind)) for kind, name in
                  (("wad", "WAD"), ("gob2", "GOB 2.0"))]
        others = ["%s %.0f MB" % (name, peak) for name, peak in others if peak]
        if others:
            add("The same add to containers of as many entries, whose rebuilds share the list and the "
                "writer's records: %s." % ", ".join(others))

    decode = core(results, "decode.json")
    if decode:
        pictures = [v for k, v in decode.items() if k.startswith("DecodeAllPictures")]
        classify = [v for k, v in decode.items() if k.startswith("ClassifyWad")]
        add("")
        add("### 7. Pictures of freedoom2.wad decoded in its palette, in process (`quiver-bench-decode`)")
        add("")
        add("Every flat, patch, sprite and screen graphic: %s; classifying all lumps: %s." %
            (seconds(pictures[0]) if pictures else "-", seconds(classify[0]) if classify else "-"))
        levels = encode_levels(results)
        if levels:
            add("")
            add("The same pictures written as PNG files in memory, as `quiver-cli export` writes them (level 3):")
            add("")
            add("| zlib level | time | bytes |")
            add("|---:|---:|---:|")
            for level, (time, size) in sorted(levels.items()):
                add("| %d | %s | %s |" % (level, seconds(time), "{:,}".format(int(size))))

    peers = peer_tables(results)
    plot_physfs = [(n, f[1]) for n, f in ((n, load(results, "peer-list-pak-%d" % n)) for n in
                                          sizes(results, "peer-list-pak-"))]
    if peers:
        add("")
        add("### 8. Against the peers Debian provides")
        add("")
        add("Each row measured in one alternated run: `quiver-cli`, then `quiver-bench-physfs` (a small reader "
            "over PhysicsFS, bench/PhysfsPeer.cpp), then `deutex` for the WADs. PhysicsFS reads no GOB 2.0, "
            "and its time grows with the square of a PAK's entries: it lists 100,000 in 5 runs, and no more. "
            "deutex converts as it extracts (pictures to PNG, sounds to WAV, maps to WADs of their own); "
            "PhysicsFS keeps one entry per name (a WAD's maps repeat theirs) and leaves out names with a "
            "backslash, so it writes fewer files from a WAD than Quiver.")
        lines.extend(peers)

    text = "\n".join(lines) + "\n"
    with open(os.path.join(results, "results.md"), "w") as f:
        f.write(text)
    plot(results, plot_tree, plot_flat, plot_move, plot_physfs)

    if "--publish" in sys.argv:
        page = sys.argv[sys.argv.index("--publish") + 1]
        with open(page) as f:
            content = f.read()
        start, end = content.index(BEGIN) + len(BEGIN), content.index(END)
        with open(page, "w") as f:
            f.write(content[:start] + "\n" + text + content[end:])
    else:
        sys.stdout.write(text)


def plot(results, tree, flat, move, physfs=()):
    data = os.path.join(results, "plot")
    os.makedirs(data, exist_ok=True)
    series = []

    def write(name, title, rows):
        rows = [r for r in rows if r[1] is not None]
        if not rows:
            return
        with open(os.path.join(data, name), "w") as f:
            for n, t in rows:
                f.write("%d %.6f\n" % (n, t))
        series.append("'%s' using 1:2 with linespoints title '%s'" % (os.path.join(data, name), title))

    write("pak", "list PAK", [(r[0], r[1]) for r in tree])
    write("gob2", "list GOB 2.0", [(r[0], r[2]) for r in tree])
    write("tartree", "tar -tf (tree)", [(r[0], r[3]) for r in tree])
    write("gob", "list GOB", [(r[0], r[1]) for r in flat])
    write("lab", "list LAB", [(r[0], r[2]) for r in flat])
    write("tarflat", "tar -tf (flat)", [(r[0], r[3]) for r in flat])
    write("move", "move entries (PAK)", move)
    write("physfs", "list PAK, PhysicsFS", list(physfs))
    if not series:
        return
    script = "\n".join([
        "set terminal pngcairo size 900,600 noenhanced" if has_cairo() else "set terminal png size 900,600",
        "set output '%s'" % os.path.join(results, "scaling.png"),
        "set logscale xy",
        "set xlabel 'entries'",
        "set ylabel 'seconds (median)'",
        "set key top left",
        "set grid",
        "plot " + ", ".join(series),
    ])
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


def has_cairo():
    out = subprocess.run(["gnuplot", "-e", "set terminal"], capture_output=True, text=True)
    return "pngcairo" in out.stdout + out.stderr


if __name__ == "__main__":
    main()
