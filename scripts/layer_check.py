#!/usr/bin/env python3
"""Fails on an include that runs up the layers of docs/ARCHITECTURE.md.

Each layer is one folder. A file in a folder may include its own folder and folders on a lower
row; folders on one row do not include each other. tests/<folder>/ counts as <folder>. The
headers of SDL, libsndfile, FFTW, ALSA, JACK and FFmpeg belong to the platform layer alone.

Usage: layer_check.py [ROOT]   (ROOT: the source tree, default the one holding this script)
Prints one line per fault and exits 1 when there is any.
"""
import os
import re
import sys

# Rows of the architecture page, lowest first.
LAYERS = [
    ["platform"],
    ["core"],
    ["data"],
    ["gfx", "script"],
    ["kernels"],
    ["mixer"],
    ["posteffects"],
    ["control"],
    ["show"],
    ["guikit"],
    ["sources"],
    ["tools"],
    ["gui"],
    ["app"],
]
RANK = {folder: row for row, folders in enumerate(LAYERS) for folder in folders}

# Third-party headers and the folders allowed to include them.
PLATFORM_ONLY = [
    ("SDL", re.compile(r"^(SDL2/|SDL[_.])")),
    ("libsndfile", re.compile(r"^sndfile")),
    ("FFTW", re.compile(r"^fftw3")),
    ("ALSA", re.compile(r"^(alsa/|asoundlib\.h)")),
    ("JACK", re.compile(r"^jack/")),
    ("FFmpeg", re.compile(r"^lib(avformat|avcodec|avutil|avdevice|avfilter|swscale|swresample)/")),
]
PLATFORM_FOLDERS = {"platform"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")


def folder_of(path):
    """The engine folder a project path belongs to, or None (tools-host, bench, ...)."""
    if path.startswith("tests/"):
        path = path[len("tests/"):]
    top = path.split("/")[0]
    return top if top in RANK else None


def check_file(root, rel):
    faults = []
    own = folder_of(rel)
    if own is None:
        return faults
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = f"{rel}:{number}"
            if kind == "<":
                for library, pattern in PLATFORM_ONLY:
                    if pattern.match(name) and own not in PLATFORM_FOLDERS:
                        faults.append(f"{where}: {library} header <{name}> outside the platform layer")
                continue
            target = folder_of(name)
            if target is None or target == own:
                continue
            if RANK[target] > RANK[own]:
                faults.append(f"{where}: {own}/ includes \"{name}\" of the higher layer {target}/")
            elif RANK[target] == RANK[own]:
                faults.append(f"{where}: {own}/ includes \"{name}\" of {target}/ on the same row")
    return faults


def check_tree(root):
    faults = []
    for top in sorted(set(RANK) | {"tests"}):
        base = os.path.join(root, top)
        for directory, subdirs, files in os.walk(base):
            subdirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    rel = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                    faults.extend(check_file(root, rel))
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check_tree(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} include(s) against the layers (docs/ARCHITECTURE.md)")
        return 1
    print("layer check: every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
