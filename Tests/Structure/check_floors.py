#!/usr/bin/env python3
"""Checks that every engine source includes only headers of its own library and of the
libraries beneath it, as the build declares them (floors.json, written by CMake).

Usage: check_floors.py SOURCE_ROOT FLOORS_JSON
Prints each include that climbs a floor and exits 1 when there is one."""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    root, floors_path = sys.argv[1], sys.argv[2]
    with open(floors_path) as f:
        floors = json.load(f)

    owned_files = {}
    owned_dirs = []
    for name, floor in floors.items():
        for path in floor["files"]:
            owned_files[path] = name
            owned_files[os.path.splitext(path)[0] + ".h"] = name
        for d in floor["dirs"]:
            owned_dirs.append((d.rstrip("/") + "/", name, [e.rstrip("/") + "/" for e in floor["exclude_dirs"]]))

    def owner(path):
        if path in owned_files:
            return owned_files[path]
        best, best_len = None, -1
        for prefix, name, excluded in owned_dirs:
            if path.startswith(prefix) and len(prefix) > best_len:
                if any(path.startswith(e) for e in excluded):
                    continue
                best, best_len = name, len(prefix)
        return best

    beneath = {}

    def closure(name):
        if name not in beneath:
            beneath[name] = set()
            result = {name}
            for dep in floors.get(name, {}).get("deps", []):
                result |= closure(dep)
            beneath[name] = result
        return beneath[name]

    violations = []
    for top in ("Runtime", "PlatformDependent", "Host", "Kits", "External"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            for file_name in sorted(names):
                if not file_name.endswith((".cpp", ".h", ".c")):
                    continue
                path = os.path.relpath(os.path.join(folder, file_name), root)
                library = owner(path)
                if library is None:
                    continue
                with open(os.path.join(root, path), errors="replace") as f:
                    text = f.read()
                for match in INCLUDE.finditer(text):
                    included = match.group(1)
                    if not os.path.exists(os.path.join(root, included)):
                        continue
                    other = owner(included)
                    if other is None and not included.startswith(os.path.dirname(path)):
                        other = "(no library: " + included.split("/")[0] + ")"
                    if other is not None and other not in closure(library):
                        line = text.count("\n", 0, match.start()) + 1
                        violations.append(f"{path}:{line}: {library} includes {included} of {other}")
    for v in violations:
        print(v)
    if violations:
        print(f"{len(violations)} include(s) climb a floor")
        return 1
    print("every include stays on its floor or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
