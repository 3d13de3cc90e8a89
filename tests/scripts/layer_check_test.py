#!/usr/bin/env python3
"""The layer check over small planted trees: what it must refuse and what it must let pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "layer_check.py")


def run_check(files):
    """Writes {path: text} into a fresh tree and runs the check over it: (exit code, output)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class LayerCheck(unittest.TestCase):
    def test_refuses_what_runs_up_or_sideways(self):
        cases = [
            ("core/hooks.cpp", '#include "mixer/mixer.h"\n', "higher layer mixer/"),
            ("mixer/hooks.cpp", '#include "posteffects/posteffects.h"\n', "higher layer posteffects/"),
            ("kernels/blur.cpp", '#include "posteffects/posteffects.h"\n', "higher layer"),
            ("gfx/blit.cpp", '  #  include "script/script.h"\n', "same row"),
            ("control/hotkeys.cpp", '#include "sources/picture/picwave.h"\n', "higher layer sources/"),
            ("tests/core/x_test.cpp", '#include "tests/mixer/fixture.h"\n', "higher layer mixer/"),
            ("data/picture.cpp", "#include <SDL.h>\n", "SDL header"),
            ("app/sound.cpp", "#include <SDL2/SDL_audio.h>\n", "SDL header"),
            ("app/video.cpp", "#include <libavformat/avformat.h>\n", "FFmpeg header"),
            ("mixer/fft.cpp", "#include <fftw3.h>\n", "FFTW header"),
            ("control/midi.cpp", "#include <alsa/asoundlib.h>\n", "ALSA header"),
            ("data/sound.cpp", "#include <sndfile.h>\n", "libsndfile header"),
            ("guikit/core/window.cpp", '#include "sources/sources.h"\n', "higher layer sources/"),
            ("guikit/widgets/buttons.cpp", '#include "gui/gui.h"\n', "higher layer gui/"),
            ("control/osc.cpp", '#include "guikit/core/grid.h"\n', "higher layer guikit/"),
        ]
        for path, text, message in cases:
            with self.subTest(path=path, include=text.strip()):
                code, out = run_check({path: "// a file\n" + text})
                self.assertEqual(code, 1, out)
                self.assertIn(f"{path}:2:", out)
                self.assertIn(message, out)

    def test_lets_downward_includes_and_the_platforms_own_headers_pass(self):
        code, out = run_check({
            "platform/audio.cpp": "#include <SDL.h>\n#include <sndfile.h>\n#include <fftw3.h>\n",
            "tests/platform/keymap_test.cpp": "#include <SDL_scancode.h>\n",
            "core/hooks.cpp": '#include "core/hooks.h"\n#include "platform/clock.h"\n',
            "mixer/hooks.cpp": '#include "kernels/kernels.h"\n#include "gfx/gfx.h"\n',
            "posteffects/hooks.cpp": '#include "kernels/kernels.h"\n#include "mixer/mixer.h"\n',
            "app/hooks_install.cpp": '#include "gui/gui.h"\n#include "sources/sources.h"\n',
            "tests/mixer/slot_frame_test.cpp": '#include "tests/core/module_fixture.h"\n#include <vector>\n',
            "tools-host/packwriter.cpp": '#include "data/datapack_writer.h"\n',
            "gfx/shaders/glshaders_gl.cpp": '#include "platform/gl.h"\n',
            "guikit/core/window.cpp": '#include "guikit/widgets/widgets.h"\n#include "control/control.h"\n',
            "guikit/widgets/dispatch.cpp": '#include "guikit/core/window.h"\n',
            "sources/picture/picwave.cpp": '#include "guikit/core/gui_core.h"\n',
            "gui/hooks.cpp": '#include "guikit/core/gui_core.h"\n',
        })
        self.assertEqual(code, 0, out)

    def test_kernels_read_no_core_global_beyond_their_list(self):
        core = {"core/engine.h": "extern int32_t screen_width;  // pixels\nextern uint32_t* frame_scratch[6];\n"
                                 "extern MixerState mixer_state;\nextern std::atomic<int32_t> time_now;\n"
                                 "int32_t frame_count();\n"}
        cases = [
            ("int f() { return mixer_state.x; }\n", ["mixer_state"]),
            ("int f(int a) {\n  return a + time_now;\n}\n", ["time_now"]),
            ("int f() { return screen_width + frame_count(); }\nuint32_t* g() { return frame_scratch[0]; }\n", []),
            ("// mixer_state and time_now are not read here\nconst char* s = \"time_now\";\n", []),
        ]
        for text, names in cases:
            with self.subTest(text=text):
                code, out = run_check({**core, "kernels/blur.cpp": text, "mixer/blur.cpp": text})
                self.assertEqual(code, 1 if names else 0, out)
                for name in names:
                    self.assertIn(f"kernels/blur.cpp:{text[:text.index(name)].count(chr(10)) + 1}: a kernel reads "
                                  f"core's global `{name}`", out)
                # Only the kernels are held to the list.
                self.assertNotIn("mixer/blur.cpp", out)

    def test_the_project_tree_passes(self):
        done = subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stdout)


if __name__ == "__main__":
    unittest.main()
