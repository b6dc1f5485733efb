#!/usr/bin/env python3
"""Fails when docs/architecture.md's table of libraries is not the build's.

usage: check_architecture.py SRC_CMAKELISTS ARCHITECTURE_MD
Every br_library(NAME FOLDER ...) of src/CMakeLists.txt must have one row
"| `NAME` | `FOLDER/` | ..." in the page's table, and the table no other.
"""
import re
import sys
from pathlib import Path


def main():
    cmake = Path(sys.argv[1]).read_text()
    page = Path(sys.argv[2]).read_text()
    declared = dict(re.findall(r"^\s*br_library\((br_\w+)\s+([\w/]+)", cmake, re.M))
    rows = re.findall(r"^\|\s*`(br_\w+)`\s*\|\s*`([\w/]+)/`\s*\|", page, re.M)
    listed = {}
    problems = []
    for name, folder in rows:
        if name in listed:
            problems.append(f"{name} has two rows")
        listed[name] = folder
    for name, folder in sorted(declared.items()):
        if name not in listed:
            problems.append(f"{name} ({folder}/) is built but not in the table")
        elif listed[name] != folder:
            problems.append(f"{name}: the table says {listed[name]}/, the build {folder}/")
    for name in sorted(set(listed) - set(declared)):
        problems.append(f"{name} is in the table but the build declares no such library")
    for p in problems:
        print(f"check_architecture: {p}", file=sys.stderr)
    if not problems:
        print(f"{len(declared)} libraries, each in the table once")
    return 1 if problems or not declared else 0


if __name__ == "__main__":
    sys.exit(main())
