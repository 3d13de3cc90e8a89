#!/usr/bin/env python3
"""Fails when engine code outside the file layer opens a file by itself.

Every file the engine reads goes through the door of platform/file_open.h (it opens without
blocking and takes only a plain file), every save through core/atomic_file.h and the data file
functions of data/files.h. A raw open elsewhere would bypass them: a pipe planted at its name
would hang the program, a link would send a write out of its folder. The check looks at the
engine's folders (not tests/, tools-host/, bench/, content/) for the calls that open a file by
name: open, openat, creat, fopen, freopen, the C++ file streams, std::filesystem's writers,
mkstemp and tmpfile, opendir, libsndfile's sf_open, FFmpeg's avformat_open_input and avio_open,
SDL's file readers, stb's path loaders and writers. A library call that is handed the door's own
descriptor by its name (file_fd_path) passes. EXCEPTIONS names the few files allowed, each with
what it may open and why.

Usage: file_door_check.py [ROOT]   (ROOT: the source tree, default the one holding this script)
Prints one line per fault and exits 1 when there is any.
"""
import os
import re
import sys

ENGINE_FOLDERS = ["platform", "core", "data", "gfx", "script", "kernels", "mixer", "posteffects", "control",
                  "show", "guikit", "sources", "tools", "gui", "app"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")

# (kind, pattern). A bare "open" counts only when its arguments name an O_ flag, so that a
# module's own function called open (a source's MSG_OPEN) is not taken for the system call;
# "::open" always counts.
OPENS = [
    ("open", re.compile(r"(?<![\w.>])(?:::)?(?:open|open64|openat|openat2)\s*\(")),
    ("creat", re.compile(r"(?<![\w.>])(?:::)?creat(?:64)?\s*\(")),
    ("fopen", re.compile(r"(?<![\w.>])(?:std::|::)?(?:fopen|fopen64|freopen)\s*\(")),
    ("stream", re.compile(r"\b(?:std::)?(?:basic_)?[io]?fstream\b")),
    ("filesystem", re.compile(r"\b(?:std::filesystem|fs)::(?:copy|copy_file|copy_symlink|create_directory|"
                              r"create_directories|create_hard_link|create_symlink|create_directory_symlink|"
                              r"rename|remove|remove_all|resize_file|permissions|last_write_time)\s*\(")),
    ("temp", re.compile(r"(?<![\w.>])(?:std::|::)?(?:mkstemp|mkostemp|mkstemps|tmpfile|tmpnam)\s*\(")),
    ("opendir", re.compile(r"(?<![\w.>])(?:::)?(?:opendir|fdopendir)\s*\(")),
    ("sf_open", re.compile(r"\bsf_open\s*\(")),
    ("avformat_open_input", re.compile(r"\bavformat_open_input\s*\(")),
    ("avio_open", re.compile(r"\bavio_open2?\s*\(")),
    ("SDL", re.compile(r"\bSDL_(?:RWFromFile|LoadBMP|SaveBMP|LoadWAV|LoadFile)\s*\(")),
    ("stb", re.compile(r"\bstbi_(?:load|load_16|loadf|info|write_png|write_bmp|write_tga|write_jpg|write_hdr)\s*\(")),
]
# The calls that pass when they are handed the door's descriptor by its name.
THROUGH_DOOR = {"sf_open", "avformat_open_input", "avio_open"}

# File: {kind: why}. Only the kinds named are allowed there.
EXCEPTIONS = {
    "platform/file_open.cpp": {"open": "the door itself: the one read open and the log's own open"},
    "core/atomic_file.cpp": {"open": "the file layer's writer: whole-or-nothing saves and their folders",
                             "filesystem": "the file layer's writer: the copy of a file where no link can be made"},
    "data/files.cpp": {"open": "the file layer's data files: the numbered new files it creates"},
    "platform/instance.cpp": {"open": "the single-instance lock file in $XDG_RUNTIME_DIR, a lock, never read"},
    "platform/capture_device.cpp": {"avformat_open_input": "live capture devices (/dev/videoN) and the "
                                                           "test-only lavfi graph: devices, not files"},
    "platform/audio_file.cpp": {"sf_open": "the sound writer of the build's content generators (tools-host); "
                                           "the engine never calls it"},
    "core/dirlist.cpp": {"opendir": "folder listings, which open no file"},
}


def strip_comments_and_strings(text):
    """The text with comments and the insides of string and character literals blanked, line
    breaks kept, so that names in them are not taken for calls."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * (j - i - 2) + c if j - i >= 2 else text[i:j])
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def call_arguments(code, start):
    """The text from the '(' at or after `start` to its matching ')' (or the file's end)."""
    i = code.find("(", start)
    depth = 0
    for j in range(i, len(code)):
        if code[j] == "(":
            depth += 1
        elif code[j] == ")":
            depth -= 1
            if depth == 0:
                return code[i:j + 1]
    return code[i:]


def check_file(rel, text):
    """The faults of one file: (line, kind, the line's text)."""
    code = strip_comments_and_strings(text)
    allowed = EXCEPTIONS.get(rel, {})
    faults = []
    for kind, pattern in OPENS:
        if kind in allowed:
            continue
        for m in pattern.finditer(code):
            args = call_arguments(code, m.end() - 1) if code[m.end() - 1] == "(" else ""
            # "::open" is the system call whatever its flags; a bare "open" only with an O_ flag.
            if kind == "open" and not m.group(0).startswith("::") and not re.search(r"\bO_[A-Z]", args):
                continue
            if kind in THROUGH_DOOR and "file_fd_path(" in args:
                continue
            line = code.count("\n", 0, m.start()) + 1
            faults.append((line, kind, text.splitlines()[line - 1].strip()))
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    faults = []
    for folder in ENGINE_FOLDERS:
        for base, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(base, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                faults += [(rel, line, kind, shown) for line, kind, shown in check_file(rel, text)]
    for rel, line, kind, shown in sorted(faults):
        print(f"{rel}:{line}: opens a file by itself ({kind}), not through the file layer "
              f"(platform/file_open.h, core/atomic_file.h, data/files.h): {shown}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
