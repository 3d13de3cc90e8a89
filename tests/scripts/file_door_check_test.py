#!/usr/bin/env python3
"""The file door check over small planted trees, and over the project's own tree."""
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
        ]
        for path, text, message in cases:
            with self.subTest(path=path, line=text.strip()):
                code, out = run_check({path: "// a file\n" + text})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:2:", out)
                self.assertIn(message, out)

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
            "core/dirlist.cpp": "DIR* dir = ::opendir(folder.c_str());\n",
            # Outside the engine's folders.
            "tests/data/x_test.cpp": 'std::ofstream(p) << "x";\nFILE* f = fopen(p, "rb");\n',
            "tools-host/packwriter.cpp": 'FILE* f = fopen(p, "wb");\n',
            "bench/x.cpp": "std::ifstream in(p);\n",
        })
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "")

    def test_an_exception_allows_only_what_it_names(self):
        code, out = run_check({"platform/instance.cpp": 'FILE* f = fopen(p, "r");\n'})
        self.assertEqual(code, 1, out)
        self.assertIn("platform/instance.cpp:1:", out)

    def test_the_project_tree_passes(self):
        code, out = run_check({}, root=ROOT)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
