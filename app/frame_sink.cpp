// The frame sink: presented frames to TGA files or one AVI, or kept in memory.
#include "app/frame_sink.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "app/app.h"
#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/log.h"
#include "data/avi_writer.h"
#include "data/tga.h"

namespace {
// The system's text for an error number (0: the cause was not the system's).
std::string reason_of(int error, const char* otherwise) {
    return error ? std::generic_category().message(error) : otherwise;
}
// The writer's words for a failure of the AVI (what stands at its name, say), else the above.
std::string reason_of(const AviFailureInfo& failure, const char* otherwise) {
    return failure.reason.empty() ? reason_of(failure.system_error, otherwise) : failure.reason;
}

// A failure ends the writing for the run; the run goes on, and its exit code reports the
// failure once it has shut down, so that a script driving it never takes missing frames for
// a success.
void stop_writing(const std::string& what) {
    log_line(("frame sink: " + what + ", writing stopped").c_str());
    app_exit_code = 1;
}

struct Sink {
    SinkKind kind = SinkKind::none;
    std::string path;
    int32_t every = 1;
    int32_t fps = 25;
    bool configured = false;
    bool stopped = false;  // a write failed or the AVI is full: nothing more is written
    bool avi_open = false;
    int32_t width = 0, height = 0;  // the size of the AVI's frames
    int32_t presented = 0;
    int32_t written = 0;
    int32_t keep = 0;
    std::vector<std::vector<uint32_t>> kept;

    void close_avi() {
        if (!avi_open) return;
        avi_open = false;
        if (avi_write_close() != 0)
            stop_writing("can't finish " + path + ": " + reason_of(avi_write_failure(), "write error"));
    }

    void fail(const std::string& what) {
        stop_writing(what);
        close_avi();
        stopped = true;
    }
};
Sink sink;

void write_tga(const uint32_t* frame, int32_t width, int32_t height) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.tga", sink.written);
    const std::string file = sink.path + "/" + name;
    std::vector<uint8_t> bytes;
    if (!tga_encode(bytes, frame, width, height, 2)) return sink.fail("can't encode " + file);
    // Whole or not at all; not synced: a sync a frame costs ten times the write itself. The
    // frame's name is the sink's own: a link, a FIFO or a folder there stops the writing rather
    // than being written through or replaced, and no frame takes another's number.
    AtomicFile out;
    if (!atomic_open(out, file, 0644))
        return sink.fail("can't create " + file + ": " + (out.error ? atomic_reason(out) : "unknown error"));
    if (atomic_write(out, bytes.data(), bytes.size()) && atomic_commit(out, false)) return;
    atomic_abort(out);
    sink.fail("can't write " + file + ": " + (out.error ? atomic_reason(out) : "short write"));
}

void write_avi(const uint32_t* frame, int32_t width, int32_t height) {
    if (!sink.avi_open) {
        if (avi_write_open(sink.path.c_str(), width, height, sink.fps) != 0) {
            const AviFailureInfo failure = avi_write_failure();
            const char* verb = failure.kind == AviFailure::write ? "can't write " : "can't create ";
            return sink.fail(verb + sink.path + ": " + reason_of(failure, "frame size not recordable"));
        }
        sink.avi_open = true;
        // A run that ends without frame_sink_stop still leaves a complete file. Registered
        // after the writer's own statics exist, so it runs before they go.
        static const bool finish_at_exit = (std::atexit([] { sink.close_avi(); }), true);
        (void)finish_at_exit;
        sink.width = width;
        sink.height = height;
    }
    if (width != sink.width || height != sink.height)
        return sink.fail("frames of " + std::to_string(width) + " x " + std::to_string(height) + " don't fit " +
                         sink.path);
    if (avi_write_frame(reinterpret_cast<const uint8_t*>(frame), width * 4) >= 0) return;
    // What was written stays a complete file.
    const AviFailureInfo failure = avi_write_failure();
    if (failure.kind == AviFailure::full) return sink.fail(sink.path + " is full at 4 GiB");
    sink.fail("can't write " + sink.path + ": " + reason_of(failure, "write error"));
}
}  // namespace

void frame_sink_configure(SinkKind kind, const std::string& path, int32_t every, int32_t fps) {
    sink.close_avi();
    sink.kind = path.empty() ? SinkKind::none : kind;
    sink.path = path;
    sink.every = every > 0 ? every : 1;
    sink.fps = fps > 0 ? fps : 1;
    sink.configured = true;
    sink.stopped = false;
    sink.presented = sink.written = 0;
    sink.kept.clear();
    if (const int error = sink.kind == SinkKind::tga_folder ? atomic_make_folder(path, 0755) : 0; error != 0) {
        if (error != EEXIST) sink.fail("can't create folder " + path + ": " + atomic_error_reason(path, error));
    }
}

void frame_sink_configure_from_run_hooks() {
    const int32_t every = run_hooks.sink_every > 0 ? run_hooks.sink_every : 1;
    const int32_t rate = run_hooks.step_ms > 0 ? (1000 + run_hooks.step_ms / 2) / run_hooks.step_ms
                                               : (engine_options.fps_max > 0 ? engine_options.fps_max : 50);
    frame_sink_configure(run_hooks.sink_kind, run_hooks.sink, every, (rate + every / 2) / every);
}

void frame_sink_present(const uint32_t* frame, int32_t width, int32_t height) {
    if (!sink.configured) frame_sink_configure_from_run_hooks();
    if (!frame || width <= 0 || height <= 0) return;
    const int32_t index = sink.presented++;
    if (index % sink.every != 0) return;
    if (sink.kind == SinkKind::none && sink.keep == 0) return;
    if (sink.stopped) return;
    if (sink.kind == SinkKind::tga_folder) write_tga(frame, width, height);
    if (sink.kind == SinkKind::avi) write_avi(frame, width, height);
    if (sink.stopped) return;
    if (static_cast<int32_t>(sink.kept.size()) < sink.keep)
        sink.kept.emplace_back(frame, frame + int64_t{width} * height);
    ++sink.written;
}

void frame_sink_stop() {
    sink.close_avi();
    sink.stopped = true;
}

void frame_sink_keep(int32_t count) {
    sink.keep = count > 0 ? count : 0;
}
const std::vector<std::vector<uint32_t>>& frame_sink_kept() {
    return sink.kept;
}
int32_t frame_sink_presented_count() {
    return sink.presented;
}
int32_t frame_sink_written_count() {
    return sink.written;
}

void frame_sink_reset_for_test() {
    sink.close_avi();
    sink = {};
}
