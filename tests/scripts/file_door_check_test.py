#!/usr/bin/env python3
"""The file door check over small planted trees, and over the project's own tree."""
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "file_door_check.py")


def run_check(files, root=None):
    """Writes {path: text} into a fresh tree (or checks `root`): (exit code, output)."""
    if root is not None:
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout
    with tempfile.TemporaryDirectory() as tree:
        for path, text in files.items():
            full = os.path.join(tree, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, tree], capture_output=True, text=True)
        return done.returncode, done.stdout


class FileDoorCheck(unittest.TestCase):
    def test_refuses_a_file_opened_by_itself(self):
        cases = [
            ("data/picture_new.cpp", 'std::FILE* f = std::fopen(path, "rb");\n', "(fopen)"),
            ("sources/plain/banner.cpp", "FILE* f = fopen(name.c_str(), \"r\");\n", "(fopen)"),
            ("control/save.cpp", "const int fd = ::open(p, O_WRONLY | O_CREAT, 0644);\n", "(open)"),
            ("show/mesh.cpp", "int fd = open(p,\n             O_RDONLY);\n", "(open)"),
            ("control/flags.cpp", "const int fd = ::open(p, flags, 0644);\n", "(open)"),
            ("tools/gif.cpp", "int fd = openat(dir, name, O_RDONLY);\n", "(open)"),
            ("gui/x.cpp", "int fd = creat(p, 0644);\n", "(creat)"),
            ("app/x.cpp", "freopen(p, \"w\", stderr);\n", "(fopen)"),
            ("gfx/x.cpp", "std::ifstream in(path);\n", "(stream)"),
            ("mixer/x.cpp", "std::ofstream out(path, std::ios::binary);\n", "(stream)"),
            ("script/x.cpp", "std::fstream io(path);\n", "(stream)"),
            ("posteffects/x.cpp", "std::filesystem::copy_file(a, b);\n", "(filesystem)"),
            ("kernels/x.cpp", "namespace fs = std::filesystem; fs::rename(a, b);\n", "(filesystem)"),
            ("guikit/x.cpp", "std::FILE* t = std::tmpfile();\n", "(temp)"),
            ("platform/sound.cpp", "SNDFILE* f = sf_open(path, SFM_READ, &info);\n", "(sf_open)"),
            ("platform/clip.cpp", "avformat_open_input(&ctx, url.c_str(), avi, &o);\n", "(avformat_open_input)"),
            ("platform/window.cpp", "SDL_RWops* rw = SDL_RWFromFile(path, \"rb\");\n", "(SDL)"),
            ("data/stb.cpp", "uint8_t* p = stbi_load(path, &w, &h, &n, 4);\n", "(stb)"),
            ("core/list.cpp", "DIR* d = opendir(path);\n", "(opendir)"),
            ("data/x.h", "inline FILE* f(const char* p) { return fopen(p, \"rb\"); }\n", "(fopen)"),
            # Flags in a variable, bare: the form of a replacing branch.
            ("data/replace.cpp", "const int fd = open(disk_path(wanted).c_str(), flags, 0666);\n", "(open)"),
            ("control/bare.cpp", "int fd = open(p, flags);\n", "(open)"),
            ("gui/at.cpp", "int fd = openat(dir, p, 0);\n", "(open)"),
            ("gui/at2.cpp", "if (openat(dir, name.c_str(), how) < 0) return;\n", "(open)"),
            ("app/p.cpp", "FILE* pipe = popen(command, \"r\");\n", "(popen)"),
            ("app/p2.cpp", "FILE* pipe = ::popen(command, \"w\");\n", "(popen)"),
            ("sources/buf.cpp", "std::filebuf buffer; buffer.open(path, std::ios::in);\n", "(stream)"),
            ("sources/wbuf.cpp", "std::wfilebuf buffer;\n", "(stream)"),
            ("sources/wide.cpp", "std::wifstream in(path);\n", "(stream)"),
            ("sources/wideout.cpp", "std::wofstream out(path);\n", "(stream)"),
            ("sources/wideio.cpp", "std::wfstream io(path);\n", "(stream)"),
            ("sources/basic.cpp", "std::basic_ofstream<char> out(path);\n", "(stream)"),
            # The calls that act on a name.
            ("control/mode.cpp", "(void)::chmod(disk.c_str(), 0644);\n", "(chmod)"),
            ("control/mode2.cpp", "return chmod(path, mode) == 0;\n", "(chmod)"),
            ("control/mode3.cpp", "fchmodat(AT_FDCWD, p, 0644, 0);\n", "(chmod)"),
            ("control/own.cpp", "::chown(p, uid, gid);\n", "(chown)"),
            ("control/ren.cpp", "std::rename(from, to);\n", "(rename)"),
            ("control/ren2.cpp", "if (rename(a, b) != 0) return;\n", "(rename)"),
            ("control/ren3.cpp", "::renameat(dir, a, dir, b);\n", "(rename)"),
            ("control/ren4.cpp", "renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_NOREPLACE);\n", "(rename)"),
            ("control/del.cpp", "(void)::unlink(p);\n", "(unlink)"),
            ("control/del2.cpp", "unlinkat(dir, name, 0);\n", "(unlink)"),
            ("control/del3.cpp", "std::remove(path.c_str());\n", "(unlink)"),
            ("control/del4.cpp", "if (remove(path) != 0) log(x);\n", "(unlink)"),
            ("control/del5.cpp", "::rmdir(folder);\n", "(unlink)"),
            ("control/del6.cpp", "if (ok && unlink(p) == 0) return;\n", "(unlink)"),
            ("control/del7.cpp", "ok = ok&&rename(a, b) == 0;\n", "(rename)"),
            ("control/del8.cpp", "const bool gone = !exists || remove(p) == 0;\n", "(unlink)"),
            ("control/ln.cpp", "::link(a, b);\n", "(link)"),
            ("control/ln2.cpp", "if (symlink(target, at) != 0) return;\n", "(link)"),
            ("control/ln3.cpp", "linkat(AT_FDCWD, a, AT_FDCWD, b, 0);\n", "(link)"),
            ("control/dir.cpp", "(void)::mkdir(folder.c_str(), 0777);\n", "(mkdir)"),
            ("control/dir2.cpp", "if (mkdir(p, 0755) != 0) return;\n", "(mkdir)"),
            ("control/dir3.cpp", "mkdirat(dir, name, 0755);\n", "(mkdir)"),
            ("control/fifo.cpp", "::mkfifo(p, 0644);\n", "(mkfifo)"),
            ("control/node.cpp", "mknod(p, S_IFIFO | 0644, 0);\n", "(mkfifo)"),
            ("control/cut.cpp", "::truncate(p, 0);\n", "(truncate)"),
            ("control/cut2.cpp", "if (truncate(path, size) != 0) return;\n", "(truncate)"),
            ("control/time.cpp", "utimensat(AT_FDCWD, p, times, 0);\n", "(utime)"),
            ("control/time2.cpp", "::utime(p, &times);\n", "(utime)"),
            ("control/time3.cpp", "utimes(p, tv);\n", "(utime)"),
            # std::filesystem's removal and rename under any name the namespace is given.
            ("tools/a.cpp", "std::filesystem::remove(p);\n", "(filesystem)"),
            ("tools/b.cpp", "namespace stdfs = std::filesystem; void f() { stdfs::rename(a, b); }\n", "(filesystem)"),
            ("tools/c.cpp", "namespace files = ::std::filesystem; void f() { files::remove_all(p); }\n", "(filesystem)"),
            ("tools/d.cpp", "std::filesystem::permissions(p, perms);\n", "(filesystem)"),
            ("tools/e.cpp", "using namespace std::filesystem; void f() { create_directories(p); }\n",
             "(filesystem)"),
        ]
        for path, text, message in cases:
            with self.subTest(path=path, line=text.strip()):
                code, out = run_check({path: "// a file\n" + text})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:2:", out)
                self.assertIn(message, out)

    def test_every_planted_form_is_found_where_it_stands(self):
        # Several forms in one file, each line its own fault.
        text = ("// a file\n"
                "int fd = open(p, flags, 0666);\n"
                "(void)::chmod(p, 0644);\n"
                "std::wifstream in(p);\n"
                "namespace nfs = std::filesystem;\n"
                "void g() { nfs::remove(p); }\n")
        code, out = run_check({"control/many.cpp": text})
        self.assertEqual(code, 1, out)
        for line, kind in [(2, "open"), (3, "chmod"), (4, "stream"), (6, "filesystem")]:
            self.assertIn(f"control/many.cpp:{line}: opens or changes a file by itself ({kind})", out)
        self.assertEqual(len(out.splitlines()), 4, out)

    def test_lets_the_door_the_exceptions_and_other_code_pass(self):
        code, out = run_check({
            # Through the door, and libraries handed the door's descriptor by its name.
            "data/picture.cpp": "std::FILE* f = file_read_stream(path);\nint fd = file_read_open(p);\n",
            "platform/audio.cpp": "SNDFILE* f = sf_open(file_fd_path(fd).c_str(), SFM_READ, &info);\n",
            "platform/video_file.cpp": 'avformat_open_input(&c, ("file:" + file_fd_path(fd)).c_str(), a, &o);\n',
            # A module's own function named open, and methods of that name.
            "sources/picture/picblur.cpp": "void open(State& s) {}\ncase MSG_OPEN: open(*state); break;\n"
                                           "file.open(name); f->open(name);\n",
            # Names in comments and texts are no calls.
            "core/text.cpp": '// fopen(path, "r") is not used here\nconst char* w = "fopen(x) std::ifstream";\n'
                             "/* ::open(p, O_RDONLY) */\n",
            # The named exceptions, for what they are allowed.
            "platform/file_open.cpp": "fd = ::open(path, O_RDONLY | O_NONBLOCK);\n",
            "platform/instance.cpp": "const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);\n",
            "platform/capture_device.cpp": "avformat_open_input(&ctx, url, input_format, &options);\n",
            "core/atomic_file.cpp": "std::rename(a, b); ::renameat2(AT_FDCWD, a, AT_FDCWD, b, 0); ::link(a, b);\n"
                                    "::unlink(t); ::mkdir(p, 0777);\n",
            "data/files.cpp": "unlink(p); mkdir(f, 0777); ::chmod(file_fd_path(fd).c_str(), m);\n",
            "core/dirlist.cpp": "DIR* dir = ::opendir(folder.c_str());\n",
            # An include opens nothing; a module's own functions and variables of a call's name are
            # declarations, not calls; std::remove the algorithm; methods of these names.
            "sources/only_include.cpp": "#include <fstream>\n#include <filesystem>\n",
            "core/generator.cpp": "int64_t truncate(double d) { return 0; }\nint64_t w = truncate(x * 2.0);\n",
            "control/state_scripts.cpp": 'const RecordChainLink link("insert," + name, command);\n',
            "control/chain.cpp": "static bool link(Node& a, Node& b);\n",
            "gui/list.cpp": "v.erase(std::remove(v.begin(), v.end(), x), v.end());\n",
            "script/values.cpp": "entry_unlink(e, m); index_link(ix, m); node->rename(a, b); s.remove(x);\n",
            "core/ini.cpp": "void ini_remove(const char* key) {}\n",
            "core/timing.cpp": "int32_t t = wrap_truncate(ms);\n",
            "sources/mode.cpp": "(void)::fchmod(fd, 0644); ::ftruncate(fd, 0); ::futimens(fd, times);\n",
            # Outside the engine's folders.
            "tests/data/x_test.cpp": 'std::ofstream(p) << "x";\nFILE* f = fopen(p, "rb");\n',
            "tools-host/packwriter.cpp": 'FILE* f = fopen(p, "wb");\n',
            "bench/x.cpp": "std::ifstream in(p);\n",
        })
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "")

    def test_an_exception_allows_only_what_it_names(self):
        for path, text in [("platform/instance.cpp", 'FILE* f = fopen(p, "r");\n'),
                           ("platform/instance.cpp", "::unlink(lock_path);\n"),
                           ("core/atomic_file.cpp", "::chmod(p, 0644);\n"),
                           ("core/atomic_file.cpp", "namespace fs = std::filesystem; fs::remove(p);\n"),
                           ("data/files.cpp", "rename(a, b);\n"),
                           ("platform/file_open.cpp", "::mkdir(p, 0777);\n")]:
            with self.subTest(path=path, line=text.strip()):
                code, out = run_check({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:1:", out)

    def test_every_exception_says_why_and_is_needed(self):
        found = importlib.util.spec_from_file_location("file_door_check", SCRIPT)
        check = importlib.util.module_from_spec(found)
        found.loader.exec_module(check)
        kinds = {kind for kind, _ in check.OPENS}
        for path, allowed in dict(check.EXCEPTIONS).items():
            self.assertTrue(os.path.isfile(os.path.join(ROOT, path)), path)
            with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                text = f.read()
            for kind, why in allowed.items():
                with self.subTest(path=path, kind=kind):
                    self.assertIn(kind, kinds)
                    self.assertGreater(len(why.split()), 4)
                    # Each exception is needed: without it the file's own calls of that kind are faults.
                    check.EXCEPTIONS[path] = {k: w for k, w in allowed.items() if k != kind}
                    try:
                        faults = check.check_file(path, text)
                    finally:
                        check.EXCEPTIONS[path] = allowed
                    self.assertIn(kind, [k for _, k, _ in faults], "an exception that matches nothing")

    def test_the_project_tree_passes(self):
        code, out = run_check({}, root=ROOT)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
