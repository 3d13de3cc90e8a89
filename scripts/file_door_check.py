#!/usr/bin/env python3
"""Fails when engine code outside the file layer opens a file, or acts on a name, by itself.

Every file the engine reads goes through the door of platform/file_open.h (it opens without
blocking and takes only a plain file), every save through core/atomic_file.h and the data file
functions of data/files.h, and so does every call that changes what stands at a name (its mode,
its name, its removal, a new folder). A raw call elsewhere would bypass them: a pipe planted at
its name would hang the program, a link would send a write, a mode or a removal out of its
folder. The check looks at the engine's folders (not tests/, tools-host/, bench/, content/) for
the calls that open a file by name: open, openat, creat, fopen, freopen, popen, the C++ file
streams and file buffers (wide ones too), std::filesystem's writers (under any name the
namespace is given), mkstemp and tmpfile, opendir, libsndfile's sf_open, FFmpeg's
avformat_open_input and avio_open, SDL's file readers, stb's path loaders and writers; and for
the calls that act on a name: chmod, chown, rename, unlink, remove, rmdir, link, symlink, mkdir,
mkfifo, mknod, truncate and the utime family, with their *at forms. A library call that is
handed the door's own descriptor by its name (file_fd_path) passes. A name declared or defined
(`void open(State& s)`, `Link link(a, b)`) is no call. EXCEPTIONS names the few files allowed,
each with what it may do and why.

Usage: file_door_check.py [ROOT]   (ROOT: the source tree, default the one holding this script)
Prints one line per fault and exits 1 when there is any.
"""
import os
import re
import sys

ENGINE_FOLDERS = ["platform", "core", "data", "gfx", "script", "kernels", "mixer", "posteffects", "control",
                  "show", "guikit", "sources", "tools", "gui", "app"]
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")

# (kind, pattern). `{fs}` stands for the names std::filesystem goes by in the file: its own and
# the aliases the file gives it ("namespace fs = std::filesystem;"); `{fs_bare}` for a bare call
# where the file opens the namespace, else for nothing.
CALL = r"(?<![\w.>$:])(?:::|std::)?"
OPENS = [
    ("open", CALL + r"(?:open|open64|openat|openat2)\s*\("),
    ("creat", CALL + r"creat(?:64)?\s*\("),
    ("fopen", CALL + r"(?:fopen|fopen64|freopen|freopen64)\s*\("),
    ("popen", CALL + r"popen\s*\("),
    ("stream", r"\b(?:basic_)?w?(?:[io]?fstream|filebuf)\b"),
    ("filesystem", r"\b(?:{fs})::(?:copy|copy_file|copy_symlink|create_directory|create_directories|"
                   r"create_hard_link|create_symlink|create_directory_symlink|rename|remove|remove_all|"
                   r"resize_file|permissions|last_write_time)\s*\("),
    # The same names bare where the file opens the namespace ("using namespace std::filesystem;"),
    # but for those another kind or an algorithm of the same name already takes (copy, remove,
    # rename).
    ("filesystem", r"{fs_bare}(?:copy_file|copy_symlink|create_directory|create_directories|create_hard_link|"
                   r"create_symlink|create_directory_symlink|remove_all|resize_file|permissions|"
                   r"last_write_time)\s*\("),
    ("temp", CALL + r"(?:mkstemp|mkostemp|mkstemps|mkostemps|mkdtemp|tmpfile|tmpnam)\s*\("),
    ("opendir", CALL + r"(?:opendir|fdopendir)\s*\("),
    ("sf_open", r"\bsf_open\s*\("),
    ("avformat_open_input", r"\bavformat_open_input\s*\("),
    ("avio_open", r"\bavio_open2?\s*\("),
    ("SDL", r"\bSDL_(?:RWFromFile|LoadBMP|SaveBMP|LoadWAV|LoadFile)\s*\("),
    ("stb", r"\bstbi_(?:load|load_16|loadf|info|write_png|write_bmp|write_tga|write_jpg|write_hdr)\s*\("),
    # The calls that act on a name.
    ("chmod", CALL + r"(?:chmod|lchmod|fchmodat)\s*\("),
    ("chown", CALL + r"(?:chown|lchown|fchownat)\s*\("),
    ("rename", CALL + r"(?:rename|renameat|renameat2)\s*\("),
    ("unlink", CALL + r"(?:unlink|unlinkat|remove|rmdir)\s*\("),
    ("link", CALL + r"(?:link|linkat|symlink|symlinkat)\s*\("),
    ("mkdir", CALL + r"(?:mkdir|mkdirat)\s*\("),
    ("mkfifo", CALL + r"(?:mkfifo|mkfifoat|mknod|mknodat)\s*\("),
    ("truncate", CALL + r"truncate(?:64)?\s*\("),
    ("utime", CALL + r"(?:utime|utimes|lutimes|futimesat|utimensat)\s*\("),
]
# Bare names that a module may also give its own functions, counted only with the system
# call's number of arguments: open(path, flags[, mode]), remove(path) (std::remove the
# algorithm takes three), truncate(path, length).
ARGUMENTS = {"open": (2, 3), "open64": (2, 3), "remove": (1, 1), "truncate": (2, 2), "truncate64": (2, 2)}
# Words after which a name and its parentheses are still a call, not a declaration.
NOT_A_TYPE = {"return", "else", "do", "case", "throw", "co_return", "co_yield", "sizeof", "decltype", "noexcept",
              "not", "and", "or"}
# The calls that pass when they are handed the door's descriptor by its name.
THROUGH_DOOR = {"sf_open", "avformat_open_input", "avio_open"}

# File: {kind: why}. Only the kinds named are allowed there.
EXCEPTIONS = {
    "platform/file_open.cpp": {"open": "the door itself: the one read open and the own writes' open",
                               "opendir": "the door's look for a missing name in other letter case, which "
                                          "opens no file"},
    "core/atomic_file.cpp": {"open": "the file layer's writer: whole-or-nothing saves and their folders",
                             "rename": "the writer's commit: the finished temporary file takes its name",
                             "link": "the commit of a new file where the file system has no exclusive "
                                     "rename, and a setup backup's second name",
                             "unlink": "the writer's own temporary files, and the stale ones of its pattern "
                                       "that a killed run left",
                             "mkdir": "the file layer's folders (atomic_make_folder): a folder is made only "
                                      "where nothing stands, never through a link"},
    "data/files.cpp": {"open": "the file layer's data files: the numbered new files it creates, and the "
                               "look at a file whose mode it sets",
                       "unlink": "the data files' deletion, of a checked name in the data folders",
                       "mkdir": "the data folders on the way to a checked name",
                       "chmod": "a data file's mode, set through the /proc name of the descriptor of the plain "
                                "file it checked, never by the file's own name"},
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


def top_level_arguments(args):
    """How many arguments the text "(...)" holds, commas inside brackets not counted."""
    inner = args[1:-1] if args.endswith(")") else args[1:]
    if not inner.strip():
        return 0
    depth, count = 0, 1
    for c in inner:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            count += 1
    return count


def declared(code, start):
    """Whether the name at `start` follows a type's name (a declaration or a definition)."""
    m = re.search(r"([\w>*&]+)\s*$", code[max(0, start - 200):start])
    if not m:
        return False
    word = m.group(1)
    if word in NOT_A_TYPE or word.endswith("&&") or not re.search(r"[A-Za-z_]", word):
        return False  # a keyword, a logical and, an operator: what follows is a call
    return bool(re.match(r"[A-Za-z_]\w*$", word)) or word.endswith((">", "*", "&"))


def filesystem_names(code):
    """The names std::filesystem goes by in `code`: its own, "fs", and every alias made for it."""
    names = {r"std::filesystem", "fs"}
    for m in re.finditer(r"\bnamespace\s+(\w+)\s*=\s*(?:::)?std::(?:__fs::)?filesystem\s*;", code):
        names.add(m.group(1))
    return "|".join(sorted(names, key=len, reverse=True))


def check_file(rel, text):
    """The faults of one file: (line, kind, the line's text)."""
    code = strip_comments_and_strings(text)
    # An include opens nothing: only what the file does with it counts.
    code = re.sub(r"(?m)^[ \t]*#[ \t]*include[^\n]*", lambda m: " " * len(m.group(0)), code)
    allowed = EXCEPTIONS.get(rel, {})
    fs_names = filesystem_names(code)
    faults = []
    for kind, pattern in OPENS:
        if kind in allowed:
            continue
        opened = re.search(r"\busing\s+namespace\s+(?:::)?std::(?:__fs::)?filesystem\s*;", code)
        pattern = pattern.replace("{fs}", fs_names).replace("{fs_bare}", CALL if opened else "(?!)")
        for m in re.finditer(pattern, code):
            args = call_arguments(code, m.end() - 1) if code[m.end() - 1] == "(" else ""
            if args:
                name = re.sub(r"^(?:::|std::)", "", m.group(0)).rstrip("( \t\n")
                qualified = m.group(0).startswith(("::", "std::"))
                if not qualified and declared(code, m.start()):
                    continue
                # "::name" is the system's call whatever it is given; std::remove may be the algorithm.
                if not m.group(0).startswith("::") and name in ARGUMENTS:
                    low, high = ARGUMENTS[name]
                    if not low <= top_level_arguments(args) <= high:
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
        print(f"{rel}:{line}: opens or changes a file by itself ({kind}), not through the file layer "
              f"(platform/file_open.h, core/atomic_file.h, data/files.h): {shown}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
