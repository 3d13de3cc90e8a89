#!/usr/bin/env python3
"""Fails on an include that runs up the layers of docs/ARCHITECTURE.md, and on a pixel kernel
that reads a global of core's other than the few its contract allows.

Each layer is one folder. A file in a folder may include its own folder and folders on a lower
row; folders on one row do not include each other. tests/<folder>/ counts as <folder>. The
headers of SDL, libsndfile, FFTW, ALSA, JACK and FFmpeg belong to the platform layer alone.
Files of kernels/ may name only the core globals of KERNEL_CORE_READS (kernels/kernels.h says
why); core's globals are the variables its headers declare extern.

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

# The core globals a pixel kernel may read: the size of every frame it is given, its channel's
# output and second scratch frames, and the work frame of the kernels that default to it.
KERNEL_FOLDER = "kernels"
KERNEL_CORE_READS = {"screen_width", "screen_height", "frame_scratch", "frame_scratch2", "frame_current"}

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


# An extern variable of a core header: its name is the last word before an optional array
# bound, initialiser or the semicolon (functions, with their parentheses, are not matched).
EXTERN_VARIABLE = re.compile(r'^\s*extern\s+(?!"C")[^;(){}]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\]\s*)*(?:=[^;]*)?;', re.M)
# Comments, string and character literals: blanked out (their line breaks kept) before a kernel
# file's names are read, so that a comment may still name any global.
NOT_CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
NAME = re.compile(r"\b[A-Za-z_]\w*\b")


def code_only(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return NOT_CODE.sub(lambda m: "\n" * m.group(0).count("\n"), f.read())


def core_globals(root):
    names = set()
    for directory, subdirs, files in os.walk(os.path.join(root, "core")):
        for name in files:
            if name.endswith((".h", ".hpp")):
                names.update(EXTERN_VARIABLE.findall(code_only(os.path.join(directory, name))))
    return names


def check_kernel_reads(root, rel, forbidden):
    faults = []
    for number, line in enumerate(code_only(os.path.join(root, rel)).split("\n"), 1):
        for name in sorted(set(NAME.findall(line)) & forbidden):
            faults.append(f"{rel}:{number}: a kernel reads core's global `{name}`; kernels may read only "
                          f"{', '.join(sorted(KERNEL_CORE_READS))} (kernels/kernels.h)")
    return faults


def check_tree(root):
    faults = []
    kernel_forbidden = core_globals(root) - KERNEL_CORE_READS
    for top in sorted(set(RANK) | {"tests"}):
        base = os.path.join(root, top)
        for directory, subdirs, files in os.walk(base):
            subdirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    rel = os.path.relpath(os.path.join(directory, name), root).replace(os.sep, "/")
                    faults.extend(check_file(root, rel))
                    if top == KERNEL_FOLDER:
                        faults.extend(check_kernel_reads(root, rel, kernel_forbidden))
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check_tree(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"layer check: {len(faults)} fault(s) against the layers (docs/ARCHITECTURE.md)")
        return 1
    print("layer check: every include points down; the kernels read only the core globals they may")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
