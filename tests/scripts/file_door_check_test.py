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
            # Writers brought in by a using-declaration.
            ("tools/f.cpp", "using std::filesystem::permissions; void f() { permissions(p, perms); }\n",
             "(filesystem)"),
            ("tools/g.cpp", "using std::filesystem::resize_file; void f() { resize_file(p, 0); }\n", "(filesystem)"),
            ("tools/h.cpp", "namespace fs = std::filesystem; using fs::remove_all; void f() { remove_all(p); }\n",
             "(filesystem)"),
            ("tools/i.cpp", "using std::filesystem::copy, std::filesystem::remove; void f() { remove(p, ec); }\n",
             "(filesystem)"),
            # An alias of an alias, in either order.
            ("tools/j.cpp", "namespace a = std::filesystem; namespace b = a; void f() { b::rename(x, y); }\n",
             "(filesystem)"),
            ("tools/k.cpp", "namespace b = a; namespace a = ::std::filesystem; void f() { b::remove_all(x); }\n",
             "(filesystem)"),
            # "filesystem::" where std is opened.
            ("tools/l.cpp", "using namespace std; void f() { filesystem::remove(p); }\n", "(filesystem)"),
            ("tools/m.cpp", "using namespace std; namespace n = filesystem; void f() { n::copy(a, b); }\n",
             "(filesystem)"),
            # Names an algorithm shares, with the namespace's own numbers of arguments.
            ("tools/n.cpp", "using namespace std::filesystem; void f() { remove(p, ec); }\n", "(filesystem)"),
            ("tools/o.cpp", "using namespace std::filesystem; void f() { copy(a, b); }\n", "(filesystem)"),
            ("tools/p.cpp", "using namespace std::filesystem; void f() { copy(a, b, copy_options::recursive); }\n",
             "(filesystem)"),
            ("tools/q.cpp", "using namespace std::filesystem; void f() { copy(a, b, ec); }\n", "(filesystem)"),
            # A call after a digit separator on its line (not the start of a character literal).
            ("control/sep.cpp", "const int n = 1'000; ::unlink(p);\n", "(unlink)"),
            ("control/sep2.cpp", "x = 0x7F'FFu; FILE* f = fopen(p, \"r\");\n", "(fopen)"),
            ("control/sep3.cpp", "auto t = 1'000.5; std::ofstream out(p);\n", "(stream)"),
            # Programs run by their names, and raw system calls.
            ("app/sh.cpp", "std::system(command.c_str());\n", "(system)"),
            ("app/sh2.cpp", "if (system(\"ls\") != 0) return;\n", "(system)"),
            ("app/spawn.cpp", "posix_spawn(&pid, path, nullptr, nullptr, argv, environ);\n", "(posix_spawn)"),
            ("app/spawn2.cpp", "::posix_spawnp(&pid, \"sh\", nullptr, nullptr, argv, environ);\n", "(posix_spawn)"),
            ("app/exec.cpp", "execvp(argv[0], argv);\n", "(exec)"),
            ("app/exec2.cpp", "::execl(\"/bin/sh\", \"sh\", nullptr);\n", "(exec)"),
            ("app/sys.cpp", "syscall(SYS_openat, AT_FDCWD, p, O_RDONLY);\n", "(syscall)"),
            ("app/sys2.cpp", "::syscall(__NR_unlink, p);\n", "(syscall)"),
            ("app/sys3.cpp", "long r = syscall(number, p);\n", "(syscall)"),
            ("app/sys4.cpp", "syscall(SYS_renameat2, AT_FDCWD, a, AT_FDCWD, b, 1);\n", "(syscall)"),
            # Every C and C++ source and header, in any folder of the tree.
            ("data/inline.inl", "inline void f() { ::unlink(p); }\n", "(unlink)"),
            ("data/other.cxx", "FILE* f = fopen(p, \"rb\");\n", "(fopen)"),
            ("data/other.hh", "std::ifstream in(p);\n", "(stream)"),
            ("data/other.cc", "::rename(a, b);\n", "(rename)"),
            ("audio/new.cpp", "FILE* f = fopen(p, \"rb\");\n", "(fopen)"),
            ("extras/deep/er/x.hpp", "::mkdir(p, 0777);\n", "(mkdir)"),
            ("main.cpp", "int fd = ::open(p, O_RDONLY);\n", "(open)"),
            # std::filesystem's writers called bare on a path, found by argument-dependent lookup.
            ("tools/adl.cpp", "void f(const std::filesystem::path& p) { remove_all(p); }\n", "(filesystem)"),
            ("tools/adl2.cpp", "void f(const fs::path& p) { create_directories(p / \"x\"); }\n", "(filesystem)"),
            ("tools/adl3.cpp", "if (!create_directory(dir, ec)) return;\n", "(filesystem)"),
            ("tools/adl4.cpp", "permissions(p, fs::perms::owner_all, fs::perm_options::add);\n", "(filesystem)"),
            ("tools/adl5.cpp", "const bool gone = remove(p, ec);\n", "(filesystem)"),
            ("tools/adl6.cpp", "copy_file(from, to, fs::copy_options::overwrite_existing);\n", "(filesystem)"),
            ("tools/adl7.cpp", "last_write_time(p, when);\n", "(filesystem)"),
            ("tools/adl8.cpp", "resize_file(p, 0);\n", "(filesystem)"),
            # Calls named without being called: a table of calls, a pointer to one.
            ("control/calls.cpp", "const Calls calls = {::openat, ::unlink, ::close};\n", "(unlink)"),
            ("control/calls2.cpp", "const Calls calls{real_openat, ::rename};\n", "(rename)"),
            ("control/calls3.cpp", "const Row rows[] = {{\"move\", &::renameat}};\n", "(rename)"),
            ("control/calls4.cpp", "int (*drop)(const char*) = unlink;\n", "(unlink)"),
            ("control/calls5.cpp", "std::function<int(const char*)> f(std::remove);\n", "(unlink)"),
            ("control/calls6.cpp", "hooks.make_folder = &mkdir;\n", "(mkdir)"),
            ("control/calls7.cpp", "auto mode = ::chmod;\n", "(chmod)"),
            # A call handed out by a function, bare or with `&`, or by either half of a choice.
            ("control/calls8.cpp", "FILE* (*opener())(const char*, const char*) { return fopen; }\n", "(fopen)"),
            ("control/calls9.cpp", "auto opener() { return &fopen; }\n", "(fopen)"),
            ("control/calls10.cpp", "auto opener() { return&freopen; }\n", "(fopen)"),
            ("control/calls11.cpp", "auto drop(bool raw) { return raw ? unlink : drop_own; }\n", "(unlink)"),
            ("control/calls12.cpp", "auto drop(bool raw) { return raw ? drop_own : rmdir; }\n", "(unlink)"),
            ("control/calls13.cpp", "auto* made = own ? own_fifo : &mkfifo;\n", "(mkfifo)"),
            # The MP3 library's open by name.
            ("platform/mp3.cpp", "if (mpg123_open(handle, path) != MPG123_OK) return;\n", "(mpg123_open)"),
            ("platform/mp3b.cpp", "mpg123_open_64(handle, name.c_str());\n", "(mpg123_open)"),
        ]
        for path, text, message in cases:
            with self.subTest(path=path, line=text.strip()):
                code, out = run_check({path: "// a file\n" + text})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:2:", out)
                self.assertIn(message, out)

    def test_what_a_header_declares_is_followed_into_the_files_that_use_it(self):
        cases = [
            ("an alias made in a header",
             {"core/fs_names.h": "namespace files = std::filesystem;\n"}, "core/use.cpp", "void f() { files::remove(p); }\n",
             "(filesystem)"),
            ("an alias of an alias made in another header",
             {"core/a.h": "namespace fsa = std::filesystem;\n", "gfx/b.hpp": "namespace fsb = fsa;\n"},
             "mixer/use.cpp", "void f() { fsb::resize_file(p, 0); }\n", "(filesystem)"),
            ("a using-declaration in a header",
             {"core/bring.h": "using std::filesystem::permissions;\n"}, "show/use.cpp",
             "void f() { permissions(p, perms); }\n", "(filesystem)"),
            ("the namespace opened in a header",
             {"core/open.h": "using namespace std::filesystem;\n"}, "show/use2.cpp", "void f() { copy(a, b); }\n",
             "(filesystem)"),
            ("std opened in a header", {"core/std.h": "using namespace std;\n"}, "show/use3.cpp",
             "void f() { filesystem::remove_all(p); }\n", "(filesystem)"),
            ("a stream type alias from a header",
             {"core/out.h": "using Out = std::ofstream;\n"}, "gui/use.cpp", "void f() { Out o(path); }\n", "(stream)"),
            ("an alias of a stream type alias from a header",
             {"core/out.inl": "typedef std::wifstream WideIn;\n", "core/out2.h": "using Reader = WideIn;\n"},
             "gui/use2.cxx", "void f() { Reader r(path); }\n", "(stream)"),
        ]
        for what, headers, path, text, message in cases:
            with self.subTest(what):
                files = dict(headers)
                files[path] = "// a file\n" + text
                code, out = run_check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:2: opens or changes a file by itself {message}", out)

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
            "platform/file_open.cpp": "int open_for_read(const char *file) {\n"
                                      "    return ::open(file, O_RDONLY | O_NONBLOCK);\n}\n",
            "platform/instance.cpp": "InstanceResult instance_acquire(const std::string& path) {\n"
                                     "    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0600);\n}\n",
            "platform/capture_device.cpp": "namespace {\nbool open_input(CaptureDevice* d, const char* kind, "
                                           "const char* url, const char* pix_name) {\n"
                                           "    avformat_open_input(&ctx, url, input_format, &options);\n}\n}\n",
            "core/atomic_file.cpp": "int real_renameat(int d, const char* a, int e, const char* b) {\n"
                                    "    return ::renameat(d, a, e, b);\n}\n"
                                    "int real_rename_new(int d, const char* a, int e, const char* b) {\n"
                                    "    if (::renameat2(d, a, e, b, 0) == 0) return 0;\n"
                                    "    if (::linkat(d, a, e, b, 0) != 0) return -1;\n    (void)::unlinkat(d, a, 0);\n}\n"
                                    "int real_mkdirat(int d, const char* p, mode_t mode) {\n"
                                    "    return ::mkdirat(d, p, mode);\n}\n",
            "data/files.cpp": "int delete_data_file(const char* name, bool dat_prefix) { return unlink(p); }\n"
                              "int set_data_file_mode(const char* name, int m) {\n"
                              "    return ::chmod(file_fd_path(fd).c_str(), m);\n}\n",
            "core/dirlist.cpp": "std::vector<DirEntry> dir_search(const std::string& path) {\n"
                                "    DIR* dir = ::opendir(folder.c_str());\n}\n",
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
            # The algorithms of the names the namespace shares; character literals; a system call
            # that touches no name; declarations of a call's name.
            "sources/algo.cpp": "using namespace std::filesystem;\nvoid f() { v.erase(remove(v.begin(), v.end(), 0), "
                                "v.end()); copy(v.begin(), v.end(), out); std::copy(a, b, c); }\n",
            "sources/chars.cpp": "char c = 'a'; auto u = u8'x'; const char* s = \"fopen(p)\"; char q = '\\'';\n",
            "sources/tid.cpp": "const long tid = syscall(SYS_gettid);\n",
            "sources/decl.cpp": "ActorSystem system(config);\nvoid system(int x);\n",
            # The MP3 library handed the door's descriptor, by its name or as a descriptor.
            "platform/audio_mp3.cpp": "mpg123_open(h, file_fd_path(fd).c_str()); mpg123_open_fd(h, fd);\n"
                                      "mpg123_open_handle(h, &io);\n",
            # Names of calls that stand for something else: a module's variables, members,
            # messages.
            "control/options.cpp": "slot_send(i, MSG_OPEN, &open); Options o{rename, link, system};\n"
                                   "auto m = &Menu::unlink; s.mkdir = x; int n = State::open;\n"
                                   "int o() { return open; } int* r() { return &rename; }\n"
                                   "auto h() { return calls.fopen; } auto g() { return &hooks->unlink; }\n"
                                   "bool k() { return fopen_count == 0 ? last_unlink : unlink_count; }\n",
            "platform/process.cpp": "void process_exec(const std::string& p, const std::vector<std::string>& w,\n"
                                    "                  const std::string& d) { ::execve(p.c_str(), a, e); }\n",
            # Folders the check leaves: hidden ones and the build's.
            ".cache/x.cpp": 'FILE* f = fopen(p, "rb");\n',
            "build/default/gen.cpp": 'FILE* f = fopen(p, "rb");\n',
            "tests/x.inl": "::unlink(p);\n",
            # Outside the engine's folders.
            "tests/data/x_test.cpp": 'std::ofstream(p) << "x";\nFILE* f = fopen(p, "rb");\n',
            "tools-host/packwriter.cpp": 'FILE* f = fopen(p, "wb");\n',
            "bench/x.cpp": "std::ifstream in(p);\n",
        })
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "")

    def test_an_exception_allows_only_what_it_names_where_it_names_it(self):
        for path, text in [
            # A kind its function is not allowed.
            ("platform/instance.cpp", 'InstanceResult instance_acquire(const std::string& p) {\n'
                                      '    FILE* f = fopen(p, "r");\n}\n'),
            ("platform/instance.cpp", "void instance_release() {\n    ::unlink(lock_path);\n}\n"),
            ("core/atomic_file.cpp", "bool atomic_set_mode(AtomicFile& f, int m) {\n    ::chmod(p, 0644);\n}\n"),
            ("core/atomic_file.cpp", "int real_open(const char* p) {\n    namespace fs = std::filesystem; "
                                     "fs::remove(p);\n}\n"),
            ("data/files.cpp", "int delete_data_file(const char* name, bool dat_prefix) {\n    rename(a, b);\n}\n"),
            ("platform/file_open.cpp", "int open_for_read(const char* path) {\n    ::mkdir(p, 0777);\n}\n"),
            # A kind the file is allowed, in a function of the file that is not named for it.
            ("data/files.cpp", "int load_file(const char* name) {\n    const int fd = open(p, O_RDONLY);\n}\n"),
            ("data/files.cpp", "int set_data_file_mode_later(const char* n) {\n    ::chmod(p, 0644);\n}\n"),
            ("data/files.cpp", "int delete_data_file(const char* n, bool d) { return 0; }\nvoid tidy() { ::unlink(p); }\n"),
            ("core/atomic_file.cpp", "bool atomic_write(AtomicFile& f) {\n    (void)::unlink(f.temp.c_str());\n}\n"),
            ("core/atomic_file.cpp", "namespace { int helper(const char* p) {\n    return ::open(p, O_RDONLY);\n} }\n"),
            ("core/atomic_file.cpp", "struct Writer {\n    int fd = ::open(p, O_RDONLY);\n};\n"),
            # Outside any function: a namespace's variable, or an initializer's lambda.
            ("core/atomic_file.cpp", "const int fd = 0;\nconst int other = ::open(p, O_RDONLY);\n"),
            ("core/atomic_file.cpp", "const auto real_open = [] {\n    return ::open(p, O_RDONLY);\n};\n"),
            # An overload of a function named for the kind: the exception names its parameters' types.
            ("platform/file_open.cpp", "int open_for_read(const char* path, int flags) {\n"
                                       "    return ::open(path, flags | O_NONBLOCK);\n}\n"),
            ("platform/file_open.cpp", "int open_for_read(const char* path) { return 0; }\n"
                                       "int open_for_read(int dir, const char* p) { return ::openat(dir, p, 0); }\n"),
            ("data/files.cpp", "int delete_data_file(const std::string& name, bool dat_prefix) {\n"
                               "    return ::unlink(name.c_str());\n}\n"),
            ("core/atomic_file.cpp", "namespace {\nint real_unlinkat(int dir, const char* name, int flags) { "
                                     "return ::unlinkat(dir, name, flags); }\n}\n"),
            # After a function named for the kind has ended.
            ("core/atomic_file.cpp", "int real_open(const char* p) { return 0; }\n(void)::open(p, O_RDONLY);\n"),
        ]:
            with self.subTest(path=path, text=text):
                code, out = run_check({path: text})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:2:", out)

    def test_every_exception_says_why_and_is_needed(self):
        found = importlib.util.spec_from_file_location("file_door_check", SCRIPT)
        check = importlib.util.module_from_spec(found)
        found.loader.exec_module(check)
        kinds = {kind for kind, _ in check.OPENS}
        for path, rows in dict(check.EXCEPTIONS).items():
            self.assertTrue(os.path.isfile(os.path.join(ROOT, path)), path)
            with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                text = f.read()
            for function, allowed in rows.items():
                for kind, why in allowed.items():
                    with self.subTest(path=path, function=function, kind=kind):
                        self.assertIn(kind, kinds)
                        self.assertGreater(len(why.split()), 4)
                        # Each exception is needed: without it the function's own calls of that kind
                        # are faults.
                        check.EXCEPTIONS[path] = dict(rows)
                        check.EXCEPTIONS[path][function] = {k: w for k, w in allowed.items() if k != kind}
                        try:
                            faults = check.check_file(path, text)
                        finally:
                            check.EXCEPTIONS[path] = rows
                        self.assertIn((kind, check.signature(function)),
                                      [(k, check.signature(f)) for _, k, _, f in faults if f],
                                      "an exception that matches nothing")

    def test_the_project_tree_passes(self):
        code, out = run_check({}, root=ROOT)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
