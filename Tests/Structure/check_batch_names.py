#!/usr/bin/env python3
"""Checks that no two tests ("*Tests.cpp") of one test folder define the same name at file
scope: the build compiles them in batches, where such names clash or, worse, one
file's overload silently wins a call of another's. Folders whose deps.cmake sets
TOLVU_SEPARATE_TESTS compile their tests one by one and are not checked.

Usage: check_batch_names.py TESTS_ROOT
Prints each name defined in more than one test of a folder and exits 1 when there is one."""
import collections
import os
import re
import sys

# Definitions at column 0: functions (not declarations; one-line bodies too), types, and
# variables.
FUNCTION = re.compile(r'^(?!TEST|static_assert|return|namespace|using|typedef|#)'
                      r'(?:template<[^>]*>\s*)?(?:static\s+|inline\s+|constexpr\s+|const\s+)*'
                      r'[A-Za-z_][\w:<>,*&\s]*?[\s*&](\w+)\s*\((?:[^;]*$|[^;{]*\)\s*(?:const\s*)?\{)')
TYPE = re.compile(r'^(?:struct|class|enum(?: class)?)\s+(\w+)(?!\s*;)')
VARIABLE = re.compile(r'^(?:static\s+|constexpr\s+|const\s+)+[\w:<>,*&\s]+?\s(\w+)\s*(?:\[|=|\{)')


def separate(folder):
    deps = os.path.join(folder, 'deps.cmake')
    return os.path.exists(deps) and 'TOLVU_SEPARATE_TESTS' in open(deps).read()


def main():
    root = sys.argv[1]
    clashes = 0
    for folder, _, files in sorted(os.walk(root)):
        tests = sorted(f for f in files if f.endswith('Tests.cpp'))
        if len(tests) < 2 or separate(folder):
            continue
        names = collections.defaultdict(set)
        for test in tests:
            with open(os.path.join(folder, test), errors='replace') as f:
                for line in f:
                    for pattern in (FUNCTION, TYPE, VARIABLE):
                        match = pattern.match(line)
                        if match:
                            names[match.group(1)].add(test)
        for name, where in sorted(names.items()):
            if len(where) > 1:
                clashes += 1
                print(f'{os.path.relpath(folder, root)}: "{name}" is defined in {", ".join(sorted(where))}')
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main())
