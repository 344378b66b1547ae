"""Checks the bench's layers by what their units include, followed to the
bottom through the repo's own headers:
  - the records and the reports (talvorn_bench_records, talvorn_bench_report)
    reach nothing of the model, the coders, the streams, the programs or the
    platform, and of the container only its format's constants, so that no
    report compiles a loop to format a table;
  - the measuring (talvorn_bench_measure) reaches no formatting, JSON or
    command-line library, so that its units are the loops and their runs.
The units are the sources each library lists in bench/CMakeLists.txt; the
measuring's coder units, which the build writes, are its coder_unit_loops.h
over one coder.

Usage: python3 bench/tests/check_layers.py [REPO_ROOT]   (default: this file's repo)
Prints each unit with the chain that reaches a forbidden header; status 1 if any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
LIBRARY = re.compile(r"add_library\((talvorn_bench_\w+)\s+STATIC\s+([^)]*)\)")

# What a unit of each library may not reach: a repo header by its folder
# (or its path), a system header by its first path part.
NO_MODEL = {
    "repo": ("MODEL/", "CODER/", "IOLIB/", "driver/", "PLATFORM/", "generators/", "container/"),
    "allowed": ("container/container_format.h",),
    "system": (),
}
NO_FORMATTING = {"repo": (), "allowed": (), "system": ("fmt", "nlohmann", "CLI")}
RULES = {
    "talvorn_bench_records": NO_MODEL,
    "talvorn_bench_report": NO_MODEL,
    "talvorn_bench_measure": NO_FORMATTING,
}


def includes(path):
    with open(path, encoding="utf-8") as f:
        return INCLUDE.findall(f.read())


def forbidden_chain(root, unit, rule):
    """The include chain from `unit` to the first header `rule` forbids, or None."""
    seen = set()
    stack = [(unit, [unit])]
    while stack:
        path, chain = stack.pop()
        for kind, name in includes(os.path.join(root, path)):
            if kind == "<":
                if name.split("/")[0] in rule["system"]:
                    return chain + ["<" + name + ">"]
                continue
            if name.startswith(rule["repo"]) and name not in rule["allowed"]:
                return chain + [name]
            if name in seen or not os.path.isfile(os.path.join(root, name)):
                continue  # a build-written header (coder_list.h, the version)
            seen.add(name)
            stack.append((name, chain + [name]))
    return None


def library_units(root):
    with open(os.path.join(root, "bench", "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    units = {}
    for name, sources in LIBRARY.findall(text):
        listed = []
        for source in sources.split():
            if source == "${coder_units}":
                listed.append("bench/coder_unit_loops.h")
            elif not source.startswith("$"):
                listed.append("bench/" + source)
        units[name] = listed
    return units


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    units = library_units(root)
    failures = 0
    for library, rule in RULES.items():
        if not units.get(library):
            print(f"{library}: not found in bench/CMakeLists.txt")
            failures += 1
            continue
        for unit in units[library]:
            chain = forbidden_chain(root, unit, rule)
            if chain:
                print(f"{library}: {' -> '.join(chain)}")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
