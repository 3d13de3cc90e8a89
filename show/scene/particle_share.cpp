// The particle draw split over shared GL contexts, each on a thread of its own, and the merge
// of their pictures by depth.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/log.h"
#include "platform/gl.h"
#include "platform/gl_context.h"
#include "show/scene/scene.h"

// Thread: `gl` is made and destroyed on the core thread and current only on `thread`; the
// fields below the lock are handed over under it, the pictures are the worker's until it
// reports done and the core thread's afterwards.
struct ParticleShare::Worker {
    GlSharedContext gl;
    std::thread thread;
    mutable std::mutex lock;
    std::condition_variable wake;
    bool go = false;    // a job is waiting
    bool done = false;  // the job is drawn and read back
    bool quit = false;
    bool ok = false;       // the last job drew
    uint32_t program = 0;  // linked here from the job's shaders
    uint32_t linked_from[2] = {};
    uint32_t step_program = 0;  // linked here from the job's step shader
    uint32_t step_linked_from[2] = {};
    bool stepped = false;  // the last job stepped the run's particles
    ParticleShareJob job;
    int32_t first = 0, end = 0;  // the worker's run of points
    std::vector<uint32_t> colour, depth;
};

bool ParticleShare::start(int32_t contexts) {
    for (int32_t i = 0; i < contexts; ++i) {
        auto worker = std::make_unique<Worker>();
        if (!gl_shared_create(worker->gl)) {
            log_printf("> show < no shared GL context (%s): the particles draw on one",
                       gl_context_error().c_str());
            for (auto& made : workers_) gl_shared_destroy(made->gl);
            workers_.clear();
            return false;
        }
        const size_t pixels = static_cast<size_t>(worker->gl.width) * static_cast<size_t>(worker->gl.height);
        worker->colour.resize(pixels);
        worker->depth.resize(pixels);
        workers_.push_back(std::move(worker));
    }
    merged.resize(workers_.empty() ? 0 : workers_[0]->colour.size());
    for (size_t i = 0; i < workers_.size(); ++i)
        workers_[i]->thread =
            std::thread([this, w = workers_[i].get(), i] { run(*w, static_cast<int32_t>(i)); });
    return !workers_.empty();
}

ParticleShare::ParticleShare() = default;

ParticleShare::~ParticleShare() {
    for (auto& worker : workers_) {
        {
            std::lock_guard<std::mutex> hold(worker->lock);
            worker->quit = true;
        }
        worker->wake.notify_all();
        if (worker->thread.joinable()) worker->thread.join();
        gl_shared_destroy(worker->gl);
    }
}

int32_t ParticleShare::width() const {
    return workers_.empty() ? 0 : workers_[0]->gl.width;
}
int32_t ParticleShare::height() const {
    return workers_.empty() ? 0 : workers_[0]->gl.height;
}

namespace {
// This context's copy of a program of the scene's shaders (the second 0 for a step program),
// linked again when they change. A link takes `building` first, one context at a time: a link
// that finds no such program in the driver's cache compiles the shared shaders again in place
// when their compile was put off (the driver had seen their text before), unguarded against
// another context's doing the same. The caller may keep `building` over the program's first use.
uint32_t own_program(uint32_t first, uint32_t second, uint32_t& program, uint32_t (&linked_from)[2],
                     std::unique_lock<std::mutex>& building) {
    if (program && linked_from[0] == first && linked_from[1] == second) return program;
    building.lock();
    if (program) glDeleteProgram(program);
    program = glCreateProgram();
    glAttachShader(program, first);
    if (second) glAttachShader(program, second);
    glLinkProgram(program);
    linked_from[0] = first;
    linked_from[1] = second;
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        program = 0;
    }
    return program;
}

// The particles' step for the rows of points [first, end), as the scene's context steps the
// whole grid.
bool step_run(const ParticleShareJob& job, uint32_t program, int32_t first, int32_t end) {
    particle_step_bind(program, job.frame);
    particle_step_rows(program, job.grid_width, first / job.grid_width, (end - first) / job.grid_width);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_3D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    return glGetError() == GL_NO_ERROR;
}

}  // namespace

void particle_step_bind(uint32_t program, const ParticleFrame& frame) {
    glUseProgram(program);
    glUniform1f(glGetUniformLocation(program, "ttime"), frame.ttime);
    glUniform1f(glGetUniformLocation(program, "DeltaT"), frame.delta_time);
    glUniform1f(glGetUniformLocation(program, "Invocation"), frame.invocation);
    glUniform1f(glGetUniformLocation(program, "_Bounce"), 0.0f);
    glUniform1f(glGetUniformLocation(program, "PosY"), 0.0f);
    for (int i = 0; i < 3; ++i) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 4 + i, frame.buffers[i]);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_3D, frame.curl_texture);
    glUniform1i(glGetUniformLocation(program, "CurlTexture"), 3);
    glActiveTexture(GL_TEXTURE13);
    glBindTexture(GL_TEXTURE_2D, frame.voronoi_texture);
    glUniform1i(glGetUniformLocation(program, "VoronoiTexture"), 13);
    glBindImageTexture(0, frame.position_image, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
    glBindImageTexture(1, frame.state_image, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
    glBindImageTexture(2, frame.colour_image, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
}

void particle_step_rows(uint32_t program, int32_t grid_width, int32_t first_row, int32_t rows) {
    glUniform1ui(glGetUniformLocation(program, "FirstRow"), static_cast<GLuint>(first_row));
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    glDispatchCompute(static_cast<GLuint>(grid_width / 16), static_cast<GLuint>(rows / 16), 1);
    // The draw reads the buffer as vertices and the images as textures: those barriers too.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT |
                    GL_TEXTURE_FETCH_BARRIER_BIT);
}

namespace {
// One run of the points into the current context's back buffer, read back with its depth.
// The state is the scene's for the pass: the depth test on, smoothed points sized by the
// program, the vertex array of the first storage buffer.
bool draw_run(const ParticleShareJob& job, uint32_t program, int32_t first, int32_t end, int32_t width,
              int32_t height, uint32_t* colour, uint32_t* depth) {
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // Bound afresh every frame: what the scene's context changed in the shared objects shows
    // here only once they are bound again.
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "MVP"), 1, GL_FALSE, job.mvp);
    glUniform1i(glGetUniformLocation(program, "PositionTexture"), 0);
    glUniform1i(glGetUniformLocation(program, "ColorTexture"), 1);
    glUniform1f(glGetUniformLocation(program, "ttime"), job.frame.ttime);
    glUniform1f(glGetUniformLocation(program, "Invocation"), job.frame.invocation);
    glBindBuffer(GL_ARRAY_BUFFER, job.frame.buffers[0]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, job.frame.colour_image);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, job.frame.position_image);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_PROGRAM_POINT_SIZE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, nullptr);
    particle_points_range(job.form, first, end, job.batch);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, colour);
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    return glGetError() == GL_NO_ERROR;
}
}  // namespace

bool ParticleShare::all_read_back() {
    std::unique_lock<std::mutex> hold(read_lock_);
    const uint64_t frame = frame_;
    if (++read_back_ == contexts()) read_wake_.notify_all();
    read_wake_.wait(hold, [&] { return read_back_ == contexts() || frame_ != frame; });
    return read_failed_ == 0;
}

void ParticleShare::run(Worker& worker, int32_t index) {
    const bool bound = gl_shared_bind(&worker.gl) != 0;
    std::unique_lock<std::mutex> hold(worker.lock);
    for (;;) {
        worker.wake.wait(hold, [&] { return worker.go || worker.quit; });
        if (worker.quit) break;
        worker.go = false;
        const ParticleShareJob job = worker.job;
        const int32_t first = worker.first, end = worker.end;
        hold.unlock();
        // Unstepped particles must not be drawn: the scene's context steps and draws them.
        bool stepped = false;
        if (bound && job.step_shader && end > first) {
            // A context's first step with a program builds the driver's form of it, which the
            // driver does not guard against the other contexts' doing the same: one at a time.
            std::unique_lock<std::mutex> building(build_lock_, std::defer_lock);
            const uint32_t step =
                own_program(job.step_shader, 0, worker.step_program, worker.step_linked_from, building);
            stepped = step && step_run(job, step, first, end);
        }
        uint32_t program = 0;
        if (bound) {
            std::unique_lock<std::mutex> building(build_lock_, std::defer_lock);
            program = own_program(job.vertex_shader, job.fragment_shader, worker.program, worker.linked_from,
                                  building);
        }
        bool ok = program && (!job.step_shader || end <= first || stepped) &&
                  draw_run(job, program, first, end, worker.gl.width, worker.gl.height, worker.colour.data(),
                           worker.depth.data());
        if (!ok) {
            std::lock_guard<std::mutex> failed(read_lock_);
            ++read_failed_;
        }
        // Every context merges its band of rows once all pictures are there.
        if (all_read_back() && ok) {
            const int32_t n = contexts(), h = height();
            merge_rows(h * index / n, h * (index + 1) / n);
        }
        hold.lock();
        worker.ok = ok;
        worker.stepped = stepped;
        worker.done = true;
        worker.wake.notify_all();
    }
    hold.unlock();
    if (worker.program) glDeleteProgram(worker.program);
    if (worker.step_program) glDeleteProgram(worker.step_program);
    gl_shared_bind(nullptr);
}

// Runs of whole batches, so that every context draws the batches one context would.
void ParticleShare::run_points(int32_t i, int32_t count, int32_t batch, int32_t* first, int32_t* end) const {
    const int32_t n = contexts();
    const int64_t batches = (int64_t{count} + batch - 1) / batch;
    *first = static_cast<int32_t>(std::min<int64_t>(batches * i / n * batch, count));
    *end = static_cast<int32_t>(std::min<int64_t>(batches * (i + 1) / n * batch, count));
}

bool ParticleShare::steps_split(int32_t count, int32_t batch, int32_t width) const {
    if (workers_.empty() || count <= 0 || batch <= 0 || width < 16 || width % 16 != 0) return false;
    const int64_t group = int64_t{width} * 16;
    for (int32_t i = 0; i < contexts(); ++i) {
        int32_t first = 0, end = 0;
        run_points(i, count, batch, &first, &end);
        if (first % group != 0 || end % group != 0) return false;
    }
    return true;
}

bool ParticleShare::run_stepped(int32_t i) const {
    const Worker& worker = *workers_[static_cast<size_t>(i)];
    std::lock_guard<std::mutex> hold(worker.lock);
    return worker.stepped;
}

bool ParticleShare::draw(const ParticleShareJob& job) {
    if (workers_.empty() || job.count <= 0 || job.batch <= 0) return false;
    if (job.step_shader && !steps_split(job.count, job.batch, job.grid_width)) {
        for (auto& worker : workers_) {
            std::lock_guard<std::mutex> hold(worker->lock);
            worker->stepped = false;  // nothing stepped: the scene's context steps every run
        }
        return false;
    }
    const int32_t n = contexts();
    for (int32_t i = 0; i < n; ++i) {
        Worker& worker = *workers_[static_cast<size_t>(i)];
        int32_t first = 0, end = 0;
        run_points(i, job.count, job.batch, &first, &end);
        std::lock_guard<std::mutex> hold(worker.lock);
        worker.job = job;
        worker.first = first;
        worker.end = end;
        worker.stepped = false;
        worker.go = true;
        worker.done = false;
        worker.wake.notify_all();
    }
    bool ok = true;
    for (auto& worker : workers_) {
        std::unique_lock<std::mutex> hold(worker->lock);
        worker->wake.wait(hold, [&] { return worker->done; });
        ok = ok && worker->ok;
    }
    std::lock_guard<std::mutex> hold(read_lock_);
    ok = ok && read_failed_ == 0;
    read_back_ = read_failed_ = 0;
    ++frame_;
    return ok;
}

// The nearest fragment wins, on equal depth the earlier run's: the depth test of one context
// passes a fragment only when it is nearer than all before it. The depth so far is kept in
// the first context's picture, which is not read again this frame.
void ParticleShare::merge_rows(int32_t first, int32_t end) {
    const size_t from = static_cast<size_t>(first) * static_cast<size_t>(width());
    const size_t to = static_cast<size_t>(end) * static_cast<size_t>(width());
    Worker& lead = *workers_[0];
    uint32_t* out = merged.data();
    uint32_t* nearest = lead.depth.data();
    std::copy(lead.colour.data() + from, lead.colour.data() + to, out + from);
    for (size_t k = 1; k < workers_.size(); ++k) {
        const uint32_t* depth = workers_[k]->depth.data();
        const uint32_t* colour = workers_[k]->colour.data();
        for (size_t p = from; p < to; ++p) {
            const bool nearer = depth[p] < nearest[p];
            nearest[p] = nearer ? depth[p] : nearest[p];
            out[p] = nearer ? colour[p] : out[p];
        }
    }
}
