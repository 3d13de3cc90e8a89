// Running the built program from a binary test: ./velmora in the run folder with extra
// environment, its error output (and optionally its standard output) in files, killed when it
// outlives a limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

struct BinaryRun {
    std::vector<std::string> args = {"win"};  // after "./velmora"
    std::vector<std::string> env{};           // "NAME=value", added to the test's environment
    std::string errors{};                     // file for stderr
    std::string output{};                     // file for stdout; empty keeps the test's
    std::string folder{};                     // where ./velmora is started; empty: the run folder
    std::chrono::seconds limit{180};
    std::chrono::milliseconds poll{10};
    // Asked at every poll while the program runs: once true, the program is killed (SIGKILL),
    // so that a test kills it at a point of its run rather than after a time.
    std::function<bool()> kill_when{};
};

// The build's run folder, where ./velmora and its data lie.
std::string velmora_run_folder();

// Starts the program and waits for it: its exit code, or -1 when it ended by a signal, could
// not start, outlived the limit or met `kill_when` (then it is killed).
int run_velmora_binary(const BinaryRun& run);

// One headless run of the show in fixed steps into a fresh folder `dir`: its frames as
// dir/show.avi (every `sink_every`-th), its output in dir/stderr.txt and dir/stdout.txt, its log
// copied to dir/velmora.log, `ini_lines` added to the configuration. The exit code as above.
// A folder that already holds the run of the same program and settings is kept as it is (its
// exit code was kept with it), so the tests of one suite, each in its own process, share it.
int run_show_scenario(const std::string& dir, int32_t step_ms, int32_t frames, int32_t sink_every,
                      const std::string& ini_lines, std::chrono::seconds limit);

// A file's whole bytes; empty when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path);
// What a shell command prints on its standard output (empty when it cannot be started).
std::string command_output(const std::string& command);

// What a folder holds, one sorted line a name: its kind, its mode, a plain file's bytes, a
// link's target (links not followed), so that two calls show any change to what is there.
std::vector<std::string> folder_state(const std::filesystem::path& folder);

// The time stamps ("DDMMYY-HHMMSS", local time) the saves of a run started now may take: the
// previous second's and the next two minutes'.
std::vector<std::string> coming_stamps();

// A stand-in run folder in `path` (made when missing): what the run folder holds, as links, but
// with no configuration or log file, and with the folders `real` names ("dat", "dat/js") made
// as folders of their own whose entries are links in turn, so that a test plants names where
// the program writes without touching the run folder itself. `real` lists parents first.
void make_run_stand_in(const std::filesystem::path& path, const std::vector<std::string>& real);

// A 24- or 32-bit TGA the frame sink wrote, as blue, green, red bytes with rows top-down.
struct SinkFrame {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;
    uint32_t at(int x, int y) const;  // 0xRRGGBB
    // The pixels of 8x8 text cell (cx, cy).
    std::vector<uint32_t> cell(int cx, int cy) const;
    bool cell_has_colour(int cx, int cy) const;
};

// An empty frame when the file is missing, short or not of 24/32 bits.
SinkFrame read_sink_frame(const std::filesystem::path& path);

// The sink's file of frame `n` ("frameNNNNNN.tga").
std::filesystem::path sink_frame_path(const std::filesystem::path& sink, int n);

// Every frame the sink wrote into `sink`, in order, up to the first number missing.
std::vector<SinkFrame> read_sink_frames(const std::filesystem::path& sink);

// One headless run of the VJ GUI in 40 ms steps (the GUI display primary, the output secondary,
// "interactive" and "nosound", then `ini_lines`), with `input` as its scripted input: its exit
// code, its error output and its kept frames (every `sink_every`-th), in a folder it removes.
struct GuiScenario {
    int code = -1;
    std::string errors;
    std::vector<SinkFrame> frames;
};
GuiScenario run_gui_scenario(const std::string& input, int32_t frames, int32_t sink_every, const std::string& ini_lines);

// An X server of its own (Xvfb, 1920 x 1080) on a display number nothing else on the machine
// holds, ended with the object; `display` (":N") is empty when none came up.
struct XServer {
    pid_t pid = -1;
    std::string display;
    XServer();
    ~XServer() { end(); }
    void end();  // ends the server now (a program on it loses its connection)
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
};

// True when the log has the line "> midi < KIND N open: NAME..." (KIND "input" or "output"), at
// any device number N: other clients of the same JACK server (another test's peer) may be
// listed before the test's own.
bool midi_opened(const std::string& log, const std::string& kind, const std::string& name);

// Waits until the file holds `text`, at most `seconds`; true when it does.
bool file_shows(const std::filesystem::path& file, const std::string& text, int seconds);
