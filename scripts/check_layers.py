#!/usr/bin/env python3
"""Checks that the source folders include and link only downwards.

    check_layers.py ROOT

ROOT/scripts/layers.txt names each source folder and the folders it may
include. A folder may only name folders listed on earlier lines, so the table
itself has one direction. Then every #include of every source file below a
listed folder, and every ovre_add_library(... DEPS ...) of ROOT/CMakeLists.txt,
is held against the table. A folder of the tree that holds sources but has no
line is reported too. Prints one line per fault and exits 1 on any.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
# Top-level folders that are not part of the layered program.
NOT_LAYERED = {"tests", "bench", "scripts", "cmake", "fuzz"}
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def read_table(path):
    """[(folder, set of allowed folders)] in file order, and the faults."""
    rows, faults, seen = [], [], set()
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            folder, sep, rest = line.partition(":")
            folder = folder.strip().rstrip("/")
            if not sep or not folder:
                faults.append(f"{path}:{number}: expected 'folder: folders below it'")
                continue
            allowed = set(rest.split())
            for name in sorted(allowed - seen):
                faults.append(f"{path}:{number}: {folder} may only name folders of earlier lines, not {name}")
            if folder in seen:
                faults.append(f"{path}:{number}: {folder} has two lines")
            seen.add(folder)
            rows.append((folder, allowed & seen))
    return rows, faults


def owner(path, folders):
    """The listed folder that holds path (the longest match), or None."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def is_build_folder(root, name):
    return "build" in name or os.path.exists(os.path.join(root, name, "CMakeCache.txt"))


def source_files(root):
    """Relative paths of the layered program's source files."""
    for top in sorted(os.listdir(root)):
        full = os.path.join(root, top)
        if top.startswith(".") or top in NOT_LAYERED or is_build_folder(root, top):
            continue
        if os.path.isfile(full):
            continue
        for folder, dirs, files in os.walk(full):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def include_target(root, source, quoted, included):
    """The tree-relative path an include names, or None outside the tree."""
    if quoted:
        beside = os.path.normpath(os.path.join(os.path.dirname(source), included)).replace(os.sep, "/")
        if not beside.startswith("../") and os.path.exists(os.path.join(root, beside)):
            return beside
    return os.path.normpath(included).replace(os.sep, "/")


def check_includes(root, rows):
    folders = [folder for folder, _ in rows]
    allowed = dict(rows)
    faults, unlisted = [], set()
    for source in source_files(root):
        home = owner(source, folders)
        if home is None:
            unlisted.add(os.path.dirname(source))
            continue
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE_RE.match(line)
                if not match:
                    continue
                target = include_target(root, source, match.group(1) == '"', match.group(2))
                there = owner(target, folders)
                if there is None or there == home or there in allowed[home]:
                    continue
                faults.append(f"{source}:{number}: {home} may not include {match.group(2)} "
                              f"({there} is not below it in scripts/layers.txt)")
    for folder in sorted(unlisted):
        faults.append(f"{folder}: holds sources but has no line in scripts/layers.txt")
    return faults


def library_calls(cmake_text):
    """(name, folder, deps) of every ovre_add_library call."""
    text = re.sub(r"#[^\n]*", "", cmake_text)
    for match in re.finditer(r"\bovre_add_library\s*\(([^)]*)\)", text):
        words = match.group(1).split()
        if len(words) < 2:
            continue
        deps = words[words.index("DEPS") + 1:] if "DEPS" in words else []
        yield words[0], words[1].rstrip("/"), deps


def check_libraries(root, rows):
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as cmake:
        calls = list(library_calls(cmake.read()))
    allowed = dict(rows)
    folder_of = {name: folder for name, folder, _ in calls}
    faults = []
    for name, folder, deps in calls:
        if folder not in allowed:
            faults.append(f"CMakeLists.txt: {name} builds {folder}, which has no line in scripts/layers.txt")
            continue
        for dep in deps:
            below = folder_of.get(dep)
            if below is not None and below != folder and below not in allowed[folder]:
                faults.append(f"CMakeLists.txt: {name} ({folder}) may not link {dep} ({below})")
    return faults


def main(argv):
    if len(argv) != 2:
        print("usage: check_layers.py ROOT", file=sys.stderr)
        return 2
    root = argv[1]
    rows, faults = read_table(os.path.join(root, "scripts", "layers.txt"))
    faults += check_includes(root, rows)
    faults += check_libraries(root, rows)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} layering fault(s)")
        return 1
    print(f"layering holds: {len(rows)} folders")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
