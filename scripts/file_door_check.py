#!/usr/bin/env python3
"""Fails when engine code outside the file layer opens a file, or acts on a name, by itself.

Every file the engine reads goes through the door of platform/file_open.h (it opens without
blocking and takes only a plain file), every save through core/atomic_file.h and the data file
functions of data/files.h, and so does every call that changes what stands at a name (its mode,
its name, its removal, a new folder). A raw call elsewhere would bypass them: a pipe planted at
its name would hang the program, a link would send a write, a mode or a removal out of its
folder. The check walks the whole source tree but for the tests' folders (tests/, bench/), the
build's tools (tools-host/), the build folder and hidden folders, in every C and C++ source and
header (.inl, .cxx and the like too), for the calls that open a file by name: open, openat,
creat, fopen, freopen, popen, the C++ file streams and file buffers (wide ones too, and every
type alias made for them, in a header or in the file), std::filesystem's writers (under any name
the namespace is given: an alias, an alias of an alias, one made in a header, "filesystem" where
std is opened, and bare where the namespace is opened or a using-declaration brings the name
in, and bare on a path, which argument-dependent lookup finds), mkstemp and tmpfile, opendir,
libsndfile's sf_open, FFmpeg's avformat_open_input and avio_open, the MP3 library's mpg123_open,
SDL's file readers, stb's path loaders and writers; for the calls that act on a name:
chmod, chown, rename, unlink, remove, rmdir, link, symlink, mkdir, mkfifo, mknod, truncate and
the utime family, with their *at forms; for the calls that run a program by its name: system,
posix_spawn and the exec family; and for raw system calls (syscall) of any of these or of a
number not named. A C library call named without being called (a table of calls that holds
::unlink, a pointer set to &::rename, a function that returns fopen or &fopen) counts as its
call. A library call that is handed the door's own descriptor by its name (file_fd_path) passes. A name declared or defined (`void open(State& s)`,
`Link link(a, b)`) is no call. EXCEPTIONS names the few functions allowed, by name and parameter types, each with the
kinds it may call and why: a call of that kind anywhere else in the same file, an overload of the
function's name among them, is a fault.

Usage: file_door_check.py [ROOT]   (ROOT: the source tree, default the one holding this script)
Prints one line per fault and exits 1 when there is any.
"""
import bisect
import os
import re
import sys

# Top-level folders not walked: the tests' own (tests, benchmarks), the build's tools, the build.
SKIPPED_FOLDERS = {"tests", "bench", "tools-host", "build"}
HEADER_SUFFIXES = (".h", ".hh", ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tpp", ".tcc", ".ixx", ".cppm")
SOURCE_SUFFIXES = HEADER_SUFFIXES + (".c", ".cc", ".cpp", ".cxx", ".c++")

# (kind, pattern). `{fs}` stands for the names std::filesystem goes by in the file, `{fs_bare}`
# for the bare names of its writers that the file can call unqualified (from a using-directive
# or using-declarations), `{streams}` for the file stream types and their aliases.
CALL = r"(?<![\w.>$:])(?:::|std::)?"
BARE = r"(?<![\w.>$:])"
STREAM_TYPES = r"\b(?:basic_)?w?(?:[io]?fstream|filebuf)\b"
FILESYSTEM_WRITERS = ("copy", "copy_file", "copy_symlink", "create_directory", "create_directories",
                      "create_hard_link", "create_symlink", "create_directory_symlink", "rename", "remove",
                      "remove_all", "resize_file", "permissions", "last_write_time")
# std::filesystem's writers called bare on a path, which argument-dependent lookup finds without
# any using: the names no C library call or algorithm has; remove, copy and last_write_time only
# with the arguments of the namespace's own (ADL_ARGUMENTS); rename is the rename kind's.
ADL_WRITERS = BARE + r"(?:" + "|".join(w for w in FILESYSTEM_WRITERS if w != "rename") + r")\s*\("
OPENS = [
    ("open", CALL + r"(?:open|open64|openat|openat2)\s*\("),
    ("creat", CALL + r"creat(?:64)?\s*\("),
    ("fopen", CALL + r"(?:fopen|fopen64|freopen|freopen64)\s*\("),
    ("popen", CALL + r"popen\s*\("),
    ("stream", "{streams}"),
    ("filesystem", r"(?<![\w:])(?:::)?(?:{fs})::(?:" + "|".join(FILESYSTEM_WRITERS) + r")\s*\("),
    ("filesystem", BARE + r"(?:{fs_bare})\s*\("),
    ("filesystem", ADL_WRITERS),
    ("temp", CALL + r"(?:mkstemp|mkostemp|mkstemps|mkostemps|mkdtemp|tmpfile|tmpnam)\s*\("),
    ("opendir", CALL + r"(?:opendir|fdopendir)\s*\("),
    ("sf_open", r"\bsf_open\s*\("),
    ("avformat_open_input", r"\bavformat_open_input\s*\("),
    ("avio_open", r"\bavio_open2?\s*\("),
    ("mpg123_open", r"\bmpg123_open(?:_64|_32|_fixed|_fixed_64)?\s*\("),
    ("SDL", r"\bSDL_(?:RWFromFile|LoadBMP|SaveBMP|LoadWAV|LoadFile)\s*\("),
    ("stb", r"\bstbi_(?:load|load_16|loadf|info|write_png|write_bmp|write_tga|write_jpg|write_hdr)\s*\("),
    # The calls that act on a name.
    ("chmod", CALL + r"(?:chmod|lchmod|fchmodat|fchmodat2)\s*\("),
    ("chown", CALL + r"(?:chown|lchown|fchownat)\s*\("),
    ("rename", CALL + r"(?:rename|renameat|renameat2)\s*\("),
    ("unlink", CALL + r"(?:unlink|unlinkat|remove|rmdir)\s*\("),
    ("link", CALL + r"(?:link|linkat|symlink|symlinkat)\s*\("),
    ("mkdir", CALL + r"(?:mkdir|mkdirat)\s*\("),
    ("mkfifo", CALL + r"(?:mkfifo|mkfifoat|mknod|mknodat)\s*\("),
    ("truncate", CALL + r"truncate(?:64)?\s*\("),
    ("utime", CALL + r"(?:utime|utimes|lutimes|futimesat|utimensat)\s*\("),
    # The calls that run a program by its name, and raw system calls.
    ("system", CALL + r"system\s*\("),
    ("posix_spawn", CALL + r"posix_spawnp?\s*\("),
    ("exec", CALL + r"(?:execl|execlp|execle|execv|execvp|execvpe|execve|execveat|fexecve)\s*\("),
    ("syscall", CALL + r"syscall\s*\("),
]
# Bare names that a module may also give its own functions, counted only with the system
# call's number of arguments: open(path, flags[, mode]), remove(path) (std::remove the
# algorithm takes three), truncate(path, length).
ARGUMENTS = {"open": (2, 3), "open64": (2, 3), "remove": (1, 1), "truncate": (2, 2), "truncate64": (2, 2)}
# std::filesystem's names that an algorithm also has, as calls of the namespace: remove(p) and
# remove(p, ec) (std::remove takes three or four); copy(from, to), or with copy options or an
# error code (std::copy takes three or four iterators).
FILESYSTEM_ARGUMENTS = {"remove": lambda count, args: count in (1, 2),
                        "copy": lambda count, args: count == 2 or (count in (3, 4) and re.search(
                            r"\bcopy_options\b|\berror_code\b|\bec\b", args) is not None)}
# The same for a bare call that only argument-dependent lookup would make the namespace's: a one-
# argument remove(p) is the C library's (the unlink kind); last_write_time(p) and (p, ec) only read.
ADL_ARGUMENTS = {"remove": lambda count, args: count == 2,
                 "copy": FILESYSTEM_ARGUMENTS["copy"],
                 "last_write_time": lambda count, args: count == 3 or (count == 2 and re.search(
                     r"\berror_code\b|\bec\b", args) is None)}
# The system calls that open or act on a name or run a program: a raw syscall() of one, or of a
# number that is not a named one, is a fault.
NAME_SYSCALLS = {"open", "openat", "openat2", "creat", "rename", "renameat", "renameat2", "unlink", "unlinkat",
                 "rmdir", "link", "linkat", "symlink", "symlinkat", "mkdir", "mkdirat", "mknod", "mknodat",
                 "chmod", "fchmodat", "fchmodat2", "chown", "lchown", "fchownat", "truncate", "utime", "utimes",
                 "utimensat", "futimesat", "execve", "execveat", "open_by_handle_at"}
# Words after which a name and its parentheses are still a call, not a declaration.
NOT_A_TYPE = {"return", "else", "do", "case", "throw", "co_return", "co_yield", "sizeof", "decltype", "noexcept",
              "not", "and", "or"}
# The calls that pass when they are handed the door's descriptor by its name.
THROUGH_DOOR = {"sf_open", "avformat_open_input", "avio_open", "mpg123_open"}

# The C library's calls that open or act on a name, by kind, when they are named without being
# called: a table of calls (`{::unlink, ::rename}`, `fn = &::chmod`) calls them later, out of
# sight. Qualified (`::unlink`, `std::rename`) they are taken anywhere; bare with `&` (`return
# &fopen;`) anywhere too, and bare without it where a value stands (after `=`, `{`, `,`, `(`,
# `return` or a half of a `?:`, before `,`, `}`, `)`, `;` or a half of a `?:`: `return fopen;`);
# bare, only the names no module gives a variable of its own (not open, link, remove, rename,
# system, truncate).
REFERENCED = {
    "open": ("open", "open64", "openat", "openat2"), "creat": ("creat", "creat64"),
    "fopen": ("fopen", "fopen64", "freopen", "freopen64"), "popen": ("popen",),
    "temp": ("mkstemp", "mkostemp", "mkstemps", "mkostemps", "mkdtemp", "tmpfile", "tmpnam"),
    "opendir": ("opendir", "fdopendir"), "chmod": ("chmod", "lchmod", "fchmodat", "fchmodat2"),
    "chown": ("chown", "lchown", "fchownat"), "rename": ("rename", "renameat", "renameat2"),
    "unlink": ("unlink", "unlinkat", "remove", "rmdir"), "link": ("link", "linkat", "symlink", "symlinkat"),
    "mkdir": ("mkdir", "mkdirat"), "mkfifo": ("mkfifo", "mkfifoat", "mknod", "mknodat"),
    "truncate": ("truncate", "truncate64"), "utime": ("utime", "utimes", "lutimes", "futimesat", "utimensat"),
    "system": ("system",), "posix_spawn": ("posix_spawn", "posix_spawnp"),
    "exec": ("execl", "execlp", "execle", "execv", "execvp", "execvpe", "execve", "execveat", "fexecve"),
    "syscall": ("syscall",),
}
COMMON_WORDS = {"open", "open64", "link", "remove", "rename", "system", "truncate", "truncate64", "utime"}
VALUE_BEFORE = r"(?:[={,(?]|(?<!:):(?!:)|\b(?:co_)?return\b)"
REFERENCE_PATTERNS = [
    (kind, [re.compile(r"(?<![\w.>$:])(?:&\s*)?(?:::|std::)(" + "|".join(names) + r")\b(?!\s*\()")] +
     ([re.compile(r"&\s*\b(" + "|".join(bare) + r")\b(?!\s*[(:])"),
       re.compile(VALUE_BEFORE + r"\s*\b(" + "|".join(bare) + r")\b(?=\s*(?:[,});?]|:(?!:)))")] if bare else []))
    for kind, names in REFERENCED.items()
    for bare in [[n for n in names if n not in COMMON_WORDS]]]

# File: {function: {kind: why}}. Only the kinds named are allowed, and only in the function named:
# its name as defined, or its last part ("atomic_commit" or "Writer::commit"), with its parameters'
# types (names and defaults left out), so that an overload of the name is no exception.
EXCEPTIONS = {
    "platform/file_open.cpp": {
        "open_for_read(const char*)": {
            "open": "the door itself: the one read open, without blocking, of a plain file",
        },
        "names_but_for_case(const std::string&, const std::string&)": {
            "opendir": "the listing of a folder for a name in other letter case, which opens no file",
        },
        "file_own_write_open(const char*, FileOpenError*, bool, bool)": {
            "open": "the door's own writes: a plain file of one name, never through a link",
        },
    },
    "core/atomic_file.cpp": {
        "real_openat(int, const char*, int, mode_t)": {
            "open": "the file layer's writer: a save's folder, its temporary file in that folder's "
                    "descriptor and the look at its target, never through a link or into a FIFO",
        },
        "real_renameat(int, const char*, int, const char*)": {
            "rename": "the writer's commit: the finished temporary file takes its name in the folder it was "
                      "made in (a file tied to another's commit its waiting name first, at the next start "
                      "its own when a killed run left it due)",
        },
        "real_rename_new(int, const char*, int, const char*)": {
            "rename": "the commit of a new file, which never replaces one standing",
            "link": "the commit of a new file where the file system has no exclusive rename",
            "unlink": "the temporary name dropped after that commit by a second name",
        },
        "real_linkat(int, const char*, int, const char*)": {
            "link": "a setup backup's second name, in the folder the save opened",
        },
        "real_unlinkat(int, const char*)": {
            "unlink": "the writer's own temporary files (a killed run's at the next start, in the folder's "
                      "descriptor) and a removal its callers ask of it by a checked name",
        },
        "real_mkdirat(int, const char*, mode_t)": {
            "mkdir": "the file layer's folders: a folder is made only where nothing stands, in the "
                     "descriptor of the one before it, never through a link",
        },
    },
    "data/files.cpp": {
        "delete_data_file(const char*, bool)": {
            "unlink": "the data files' deletion, of a checked name in the data folders",
        },
        "set_data_file_mode(const char*, int)": {
            "open": "the look (O_PATH, no link followed) at the plain file whose mode it sets",
            "chmod": "a data file's mode, set through the /proc name of the descriptor of the plain file it "
                     "checked, never by the file's own name",
        },
    },
    "platform/instance.cpp": {
        "instance_acquire(const std::string&)": {
            "open": "the single-instance lock file in $XDG_RUNTIME_DIR, a lock, never read",
        },
    },
    "platform/capture_device.cpp": {
        "open_input(CaptureDevice*, const char*, const char*, const char*)": {
            "avformat_open_input": "live capture devices (/dev/videoN) and the test-only lavfi graph: "
                                   "devices, not files",
        },
    },
    "platform/audio_file.cpp": {
        "audio_file_create(const char*, AudioFileKind, int, int)": {
            "sf_open": "the sound writer of the build's content generators (tools-host); the engine never "
                       "calls it",
        },
    },
    "core/dirlist.cpp": {
        "dir_search(const std::string&)": {
            "opendir": "folder listings, which open no file",
        },
    },
    "platform/process.cpp": {
        "process_exec(const std::string&, const std::vector<std::string>&, const std::string&)": {
            "exec": "the setup screen's start of the program itself, by the path of its own executable",
        },
    },
}


def digit_separator(text, i):
    """Whether the quote at `i` separates the digits of a number (1'000'000, 0xFF'FF), not a
    character literal's start."""
    if i == 0 or i + 1 >= len(text) or not text[i - 1].isalnum() or not text[i + 1].isalnum():
        return False
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "_'."):
        j -= 1
    return text[j].isdigit()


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
        elif c == "'" and digit_separator(text, i):
            out.append(c)
            i += 1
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



def blank(text):
    return re.sub(r"[^\n]", " ", text)


def matching(code, i, opening="{", closing="}"):
    """The position of the bracket closing the one at `i` (or the text's last position)."""
    depth = 0
    for j in range(i, len(code)):
        if code[j] == opening:
            depth += 1
        elif code[j] == closing:
            depth -= 1
            if depth == 0:
                return j
    return len(code) - 1


def without_templates_heads(text):
    """`text` without a leading template head ("template <typename T>") or attributes."""
    text = re.sub(r"\[\[.*?\]\]", " ", text, flags=re.S)
    while True:
        m = re.match(r"\s*template\s*<", text)
        if not m:
            return text
        close = matching(text, m.end() - 1, "<", ">")
        text = text[close + 1:]


# Words whose parentheses come before a declaration's own name, or belong to no name.
BEFORE_NAME = {"decltype", "alignas", "__attribute__", "__declspec", "noexcept", "requires", "sizeof", "alignof",
               "static_assert", "if", "for", "while", "switch", "return"}


def function_name(chunk):
    """The name of the function whose definition `chunk` (the text before its body's brace) starts,
    or None for a namespace, class, enumeration or initializer."""
    text = without_templates_heads(chunk)
    if re.match(r"\s*(?:namespace|extern|asm)\b", text):
        return None
    if re.match(r"\s*(?:class|struct|union|enum)\b", text) and not re.match(
            r"\s*(?:class|struct|union|enum)\s+\w+[\s*&]+[\w:~]+\s*\(", text):
        return None
    i, angles = 0, 0
    while i < len(text):
        c = text[i]
        if c == "<":
            angles += 1
        elif c == ">" and text[i - 1] != "-":
            angles = max(0, angles - 1)
        elif c == "(" and angles > 0:  # a template argument's parentheses (void (*)(int))
            i = matching(text, i, "(", ")") + 1
            continue
        elif c == "(":
            before = text[:i]
            m = re.search(r"((?:::\s*)?(?:[A-Za-z_]\w*\s*(?:<[^()<>]*>)?\s*::\s*)*~?[A-Za-z_]\w*)\s*(?:<[^()]*>)?\s*$",
                          before)
            word = re.sub(r"\s+", "", m.group(1)) if m else ""
            last = word.split("::")[-1]
            if not m or last in BEFORE_NAME:
                i = matching(text, i, "(", ")") + 1
                continue
            if last == "operator":
                word += "()"
            if re.search(r"(?<![=!<>])=(?!=)", before):
                return None  # a variable's initializer, or a lambda given to one
            return word.lstrip(":") + text[i:matching(text, i, "(", ")") + 1]
        i += 1
    return None


def function_regions(code):
    """The functions defined in `code`: sorted (start, end, name), each from the start of its
    declaration to its body's closing brace. Preprocessor lines are left out."""
    code = re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: blank(m.group(0)), code)
    regions = []
    i, n = 0, len(code)
    chunk, paren = 0, 0
    while i < n:
        c = code[i]
        if c == "(":
            paren += 1
        elif c == ")":
            paren = max(0, paren - 1)
        elif c == ";" and paren == 0:
            chunk = i + 1
        elif c == "}":
            chunk, paren = i + 1, 0
        elif c == "{":
            if paren > 0:  # a default argument's braces: part of the declaration
                i = matching(code, i) + 1
                continue
            text = code[chunk:i]
            name = function_name(text)
            if name is None:
                if re.search(r"(?<![=!<>])=(?!=)", without_templates_heads(text)):
                    i = matching(code, i) + 1  # an initializer's braces hold no definitions
                    continue
                chunk = i + 1  # a namespace or class: its definitions follow
            else:
                params = text.find("(")
                after = text[matching(text, params, "(", ")") + 1:] if params >= 0 else ""
                if re.search(r"(?<!:):(?!:)", after) and re.search(r"[\w>]\s*$", text):
                    i = matching(code, i) + 1  # a member's braces in a constructor's initializer list
                    continue
                close = matching(code, i)
                regions.append((chunk, close + 1, name))
                i, chunk = close + 1, close + 1
                continue
        i += 1
    return regions


def function_at(regions, starts, pos):
    """The name of the function that `pos` lies in, or None."""
    k = bisect.bisect_right(starts, pos) - 1
    if k >= 0 and regions[k][0] <= pos < regions[k][1]:
        return regions[k][2]
    return None


def parameter_types(params):
    """The types of a parameter list "(...)", each without its name and default, blanks only
    where they part two words: "(const char *path, int n = 0)" gives ["const char*", "int"]."""
    inner = params[1:-1] if params.endswith(")") else params[1:]
    parts, depth, current = [], 0, ""
    for c in inner:
        depth += c in "([{<"
        depth -= c in ")]}>"
        if c == "," and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += c
    parts.append(current)
    types = []
    for part in parts:
        part = re.split(r"(?<![=!<>])=(?!=)", part)[0]
        part = re.sub(r"\s+", " ", part).strip()
        part = re.sub(r"\s*([*&:<>,()\[\]])\s*", r"\1", part)
        # A word after the type (after a blank, a * or an &) is the parameter's own name: dropped.
        named = re.match(r"(.*?[\w*&>])\s*\b[A-Za-z_]\w*$", part)
        if named and (" " in part or named.group(1)[-1] in "*&>"):
            part = named.group(1)
        if part and part != "void":
            types.append(part)
    return types


def signature(text):
    """(name, parameter types) of a function's name and parameter list as written ("f(int a)")."""
    name, _, params = text.partition("(")
    return re.sub(r"\s+", "", name), parameter_types("(" + params)


def allowed_in(rows, function, kind):
    """Whether the exception rows of a file let `function` (its name and parameter list) call
    `kind`. A row names the function with its parameters' types, so that an overload of the same
    name is not let through with it."""
    if function is None:
        return False
    name, types = signature(function)
    for row, kinds in rows.items():
        row_name, row_types = signature(row)
        same = name == row_name if "::" in row_name else name.split("::")[-1] == row_name
        if same and types == row_types and kind in kinds:
            return True
    return False


# What a file declares that gives std::filesystem's names, or the file stream types, other names.
DECLARATIONS = [
    ("alias", re.compile(r"\bnamespace\s+(\w+)\s*=\s*((?:::)?[\w:]+)\s*;")),
    ("opens", re.compile(r"\busing\s+namespace\s+((?:::)?[\w:]+)\s*;")),
    ("brings", re.compile(r"\busing\s+(?!namespace\b)((?:::)?[\w:]+::\w+(?:\s*,\s*(?:::)?[\w:]+::\w+)*)\s*;")),
    ("type", re.compile(r"\busing\s+(\w+)\s*=\s*([^;]+);")),
    ("type", re.compile(r"\btypedef\s+([^;]*?)\b(\w+)\s*(?:\[[^;]*\])?\s*;")),
]


def declarations(code):
    """(what, name, target) of every declaration of DECLARATIONS in `code`."""
    found = []
    for what, pattern in DECLARATIONS:
        for m in pattern.finditer(code):
            if what == "brings":
                found += [("brings", None, name.strip()) for name in m.group(1).split(",")]
            elif what == "opens":
                found.append(("opens", None, m.group(1)))
            elif pattern.pattern.startswith(r"\btypedef"):
                found.append(("type", m.group(2), m.group(1)))
            else:
                found.append((what, m.group(1), m.group(2)))
    return found


class Names:
    """The names std::filesystem, its writers and the file stream types go by in one file."""

    def __init__(self, found):
        self.filesystem = {"std::filesystem", "std::experimental::filesystem", "std::__fs::filesystem", "fs"}
        self.bare = set()
        self.streams = set()
        opened_std = opened_fs = False
        changed = True
        while changed:  # aliases of aliases, in any order
            before = (len(self.filesystem), len(self.bare), len(self.streams), opened_std, opened_fs)
            for what, name, target in found:
                target = re.sub(r"\s+", "", target).lstrip(":") if what != "type" else target
                if what == "alias" and target in self.filesystem:
                    self.filesystem.add(name)
                elif what == "opens" and target == "std":
                    opened_std = True
                    self.filesystem.add("filesystem")
                elif what == "opens" and target in self.filesystem:
                    opened_fs = True
                elif what == "brings":
                    space, _, last = target.rpartition("::")
                    if space in self.filesystem and last in FILESYSTEM_WRITERS:
                        self.bare.add(last)
                elif what == "type" and (re.search(STREAM_TYPES, target) or any(
                        re.search(r"\b" + re.escape(s) + r"\b", target) for s in self.streams)):
                    self.streams.add(name)
            if opened_fs:
                self.bare.update(FILESYSTEM_WRITERS)
            changed = before != (len(self.filesystem), len(self.bare), len(self.streams), opened_std, opened_fs)

    def pattern(self, pattern):
        spaces = "|".join(re.escape(s) for s in sorted(self.filesystem, key=len, reverse=True))
        bare = "|".join(sorted(self.bare, key=len, reverse=True)) or "(?!)"
        streams = STREAM_TYPES + "".join(r"|\b" + re.escape(s) + r"\b" for s in sorted(self.streams))
        return pattern.replace("{fs}", spaces).replace("{fs_bare}", bare).replace("{streams}", streams)


def prepared(text):
    """The code of a file as the check reads it: comments, texts and includes blanked."""
    code = strip_comments_and_strings(text)
    # An include opens nothing: only what the file does with it counts.
    return re.sub(r"(?m)^[ \t]*#[ \t]*include[^\n]*", lambda m: " " * len(m.group(0)), code)


def check_file(rel, text, shared=()):
    """The faults of one file: (line, kind, the line's text, the function it stands in or None).
    `shared` holds the declarations of the tree's headers, which reach every file."""
    code = prepared(text)
    names = Names(list(shared) + declarations(code))
    rows = EXCEPTIONS.get(rel, {})
    regions = function_regions(code)
    starts = [r[0] for r in regions]
    lines = text.splitlines()
    faults, seen = [], set()
    for kind, pattern in OPENS:
        for m in re.finditer(names.pattern(pattern), code):
            args = call_arguments(code, m.end() - 1) if code[m.end() - 1] == "(" else ""
            if args:
                name = re.sub(r"^(?:::|std::)", "", m.group(0)).rstrip("( \t\n")
                qualified = m.group(0).startswith(("::", "std::"))
                if not qualified and declared(code, m.start()):
                    continue
                count = top_level_arguments(args)
                if pattern is ADL_WRITERS:
                    if name in ADL_ARGUMENTS and not ADL_ARGUMENTS[name](count, args):
                        continue
                elif kind == "filesystem" and "::" not in m.group(0) and name in FILESYSTEM_ARGUMENTS:
                    if not FILESYSTEM_ARGUMENTS[name](count, args):
                        continue
                # "::name" is the system's call whatever it is given; std::remove may be the algorithm.
                elif kind != "filesystem" and not m.group(0).startswith("::") and name in ARGUMENTS:
                    low, high = ARGUMENTS[name]
                    if not low <= count <= high:
                        continue
                if kind == "syscall":
                    number = re.match(r"\(\s*(?:SYS_|__NR_)(\w+)\s*[,)]", args)
                    if number and number.group(1) not in NAME_SYSCALLS:
                        continue
            if kind in THROUGH_DOOR and "file_fd_path(" in args:
                continue
            function = function_at(regions, starts, m.start())
            if allowed_in(rows, function, kind):
                continue
            line = code.count("\n", 0, m.start()) + 1
            if m.start() in seen or (line, kind) in seen:
                continue
            seen.update({m.start(), (line, kind)})
            faults.append((line, kind, lines[line - 1].strip() if line <= len(lines) else "", function))
    for kind, patterns in REFERENCE_PATTERNS:
        for pattern in patterns:
            for m in pattern.finditer(code):
                start = m.start(1)
                function = function_at(regions, starts, start)
                line = code.count("\n", 0, start) + 1
                if allowed_in(rows, function, kind) or start in seen or (line, kind) in seen:
                    continue
                seen.update({start, (line, kind)})
                faults.append((line, kind, lines[line - 1].strip() if line <= len(lines) else "", function))
    return sorted(faults)


def source_files(root):
    """The tree's sources and headers, as paths relative to `root` with '/'."""
    for base, folders, files in os.walk(root):
        rel_base = os.path.relpath(base, root)
        folders[:] = sorted(f for f in folders if not f.startswith(".") and
                            not (rel_base == "." and f in SKIPPED_FOLDERS))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/")


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    texts = {}
    for rel in source_files(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            texts[rel] = f.read()
    # What a header declares (an alias, a using-declaration, an opened namespace) reaches the
    # files that include it: here, every file.
    shared = [d for rel, text in texts.items() if rel.endswith(HEADER_SUFFIXES) for d in declarations(prepared(text))]
    faults = []
    for rel, text in texts.items():
        faults += [(rel, line, kind, shown, function) for line, kind, shown, function in check_file(rel, text, shared)]
    for rel, line, kind, shown, function in sorted(faults, key=lambda f: f[:3]):
        where = f"in {function}" if function else "outside any function"
        print(f"{rel}:{line}: opens or changes a file by itself ({kind}) {where}, not through the file layer "
              f"(platform/file_open.h, core/atomic_file.h, data/files.h): {shown}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
