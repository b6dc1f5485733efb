#!/usr/bin/env python3
"""The include guard's own test (cmake/layers.cmake).

usage: check_layers.py BUILD_DIR LIBRARY
       check_layers.py BUILD_DIR --from-src SRC_DIR
With a library: compiles, with that library's own command line, a probe that
includes one of its own headers (it must compile) and then, one probe each, a
header of every library it does not link (each must fail, for want of that
very header). With --from-src: every quoted include under SRC_DIR is written
from SRC_DIR, not from the including file's folder, where the compiler would
find it before the guarded tree.
"""
import concurrent.futures
import json
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path


def probe_command(build, library):
    """The compile command of the library's header check, minus its output."""
    entries = json.loads((build / "compile_commands.json").read_text())
    marker = f"/layer_headers_{library}.dir/"
    for entry in entries:
        if marker in entry.get("output", "") or marker in entry.get("command", ""):
            args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
            break
    else:
        sys.exit(f"check_layers: no compile command for layer_headers_{library}")
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD"):
            continue
        kept.append(a)
    return kept, entry["directory"]


def compile_probe(command, directory, work, header):
    probe = Path(work) / (re.sub(r"[^A-Za-z0-9]", "_", header) + ".cpp")
    probe.write_text(f'#include "{header}"\n')
    run = subprocess.run(command + ["-fsyntax-only", str(probe)], cwd=directory,
                         capture_output=True, text=True)
    return run.returncode, run.stderr


def missing(stderr, header):
    return (f"{header}: No such file or directory" in stderr  # GCC
            or f"'{header}' file not found" in stderr)  # Clang


def check_library(build, library):
    layers = json.loads((build / "layers" / "layers.json").read_text())
    me = layers[library]
    command, directory = probe_command(build, library)
    tree = Path(me["tree"])
    # One header of each library it may not include; a header two libraries
    # share (app/window_scale.h) is no proof, so one it does not see.
    forbidden = [(other, next((h for h in layers[other]["headers"] if not (tree / h).exists()),
                              layers[other]["headers"][0]))
                 for other in sorted(layers) if other != library and other not in me["links"]]
    failures = []
    with tempfile.TemporaryDirectory() as work:
        status, stderr = compile_probe(command, directory, work, me["headers"][0])
        if status != 0:
            print(f"{library}: its own {me['headers'][0]} does not compile:\n{stderr}", file=sys.stderr)
            return 1
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            runs = pool.map(lambda edge: compile_probe(command, directory, work, edge[1]), forbidden)
            for (other, header), (status, stderr) in zip(forbidden, runs):
                if status == 0:
                    failures.append(f"{library} -> {other}: #include \"{header}\" compiles")
                elif not missing(stderr, header):
                    failures.append(f"{library} -> {other}: #include \"{header}\" fails, "
                                    f"but not for want of it:\n{stderr}")
    for f in failures:
        print(f, file=sys.stderr)
    allowed = ", ".join(me["links"]) or "nothing"
    print(f"{library} (may include {allowed}): {len(forbidden) - len(failures)} of "
          f"{len(forbidden)} forbidden includes refused")
    return 1 if failures else 0


def check_from_src(src):
    bad = []
    for f in sorted(src.rglob("*")):
        if f.suffix not in (".h", ".cpp"):
            continue
        for n, line in enumerate(f.read_text().splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if not m:
                continue
            path = m.group(1)
            if f.parent != src and (f.parent / path).exists():
                bad.append(f"{f.relative_to(src)}:{n}: \"{path}\" is found beside it; write it from src/")
    for b in bad:
        print(b, file=sys.stderr)
    return 1 if bad else 0


def main():
    build = Path(sys.argv[1]).resolve()
    if sys.argv[2] == "--from-src":
        return check_from_src(Path(sys.argv[3]).resolve())
    return check_library(build, sys.argv[2])


if __name__ == "__main__":
    sys.exit(main())
