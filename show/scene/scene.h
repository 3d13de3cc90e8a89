// The show's scene: the scene base, the show's particle-and-shader scene with its window
// schedule, the GLSL programs built from files under "shaders/", the particle system and the
// data textures.
//
// Thread: core thread with the GL context current, except the file readers
// (shader_source_read, voronoi_map_read, curl_field_read), which touch no GL and any thread may call.
// ParticleShare draws on threads of its own, each with a shared context current, while the
// core thread waits in ParticleShare::draw.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "show/framework/shaderset.h"
#include "show/show.h"

// ---- source files and their scrambled copies ----
// The ".sbn" copy's name: the first ".cpp" replaced (a name without one gets ".sbn" appended).
std::string shader_copy_name(const std::string& source);
// The text of a shader source: the plain file (rewriting its scrambled copy), else the copy
// unscrambled; nothing when neither can be read. The text is always zero-terminated.
std::optional<std::string> shader_source_read(std::string name);
// Scrambles or unscrambles bytes in place (the operation is its own inverse).
void shader_scramble(std::vector<uint8_t>& bytes);

// ---- one GLSL program ----
struct ShaderProgram {
    uint32_t fragment_shader = 0;
    uint32_t vertex_shader = 0;
    uint32_t program = 0;  // what the scenes make current
    uint8_t built = 0;     // set when a build starts
};
void shader_program_init(ShaderProgram& program);
// Builds the program from two source files, printing each shader's log (with the error
// banner when it failed or mentions "error") on standard output.
void show_shader_load(ShaderProgram& program, std::string vertex_file, std::string fragment_file);
void shader_report_vertex_log(const ShaderProgram& program);
void shader_report_fragment_log(const ShaderProgram& program);
// The banner printed before a failed shader's log.
constexpr const char* SHADER_ERROR_BANNER = "******************************** ERROR **************************";

// ---- data files ----
constexpr int CURL_W = 128, CURL_H = 256, CURL_D = 128;
constexpr size_t CURL_FLOATS = size_t{CURL_W} * CURL_H * CURL_D * 3;
constexpr size_t CURL_BYTES = CURL_FLOATS * 4;  // 50,331,648
static_assert(CURL_BYTES == 50331648);
// The curl field's floats; a missing or short file gives zeros for what it lacks (logged).
std::vector<float> curl_field_read(const char* path);

struct VoronoiMap {
    int32_t width = 1, height = 1;
    std::vector<float> values{0.0f};  // width x height, already times 0.0001
};
// Parses a Voronoi map file's bytes. A size outside 1..max_side or values past the data's
// end give a 1x1 zero map and false.
bool voronoi_map_parse(const uint8_t* data, size_t size, int32_t max_side, VoronoiMap& map);
bool voronoi_map_read(const char* path, int32_t max_side, VoronoiMap& map);

// ---- the particle system ----
struct ParticleSystem {
    uint32_t program = 0;  // the compute program
    uint32_t curl_texture = 0;
    uint32_t voronoi_texture = 0;
    uint32_t particle_buffers[3] = {};  // storage bindings 4, 5, 6
    uint32_t position_image = 0;        // image unit 0
    uint32_t colour_image = 0;          // image unit 2
    uint32_t state_image = 0;           // image unit 1
    int32_t width = 0;                  // particle grid, 1024 x 1024 in the show
    int32_t height = 0;
};
void particle_textures_load(ParticleSystem& system, std::string curl_file, std::string voronoi_file);
void compute_shader_load(ParticleSystem& system, std::string compute_file);
// The program half of compute_shader_load: read, print "Computer shader: " and the log, build.
void compute_program_build(ParticleSystem& system, const std::string& compute_file);
std::optional<std::string> particle_source_read(ParticleSystem& system, std::string name);
// Copies the first `count` 16-byte records of the first storage buffer to `destination`.
void particle_readback(ParticleSystem& system, void* destination, int32_t count);

// How the particle pass hands its points to GL, in batches of `batch` points in order: one
// draw call per batch (the plain form) or every batch in one multi-draw call. Both give the
// same pixels; the multi-draw form spares the renderer its per-call set-up.
enum class ParticleDraw : uint8_t { calls, multi };
constexpr int32_t PARTICLE_DRAW_BATCH = 64;
// Draws points 0 .. count - 1 of the bound vertex array, `batch` (>= 1) a batch.
void particle_points_draw(ParticleDraw form, int32_t count, int32_t batch);
// The same for points first .. end - 1, batches starting at `first`.
void particle_points_range(ParticleDraw form, int32_t first, int32_t end, int32_t batch);

// The particle draw split over shared GL contexts on threads of their own: the processor
// renderer shades and sets up every smoothed point on the thread that draws, so one context
// holds the frame to one core. Each context draws one run of the points, in order, into its
// own hidden window of the same pixel format; the depth test then picks, pixel by pixel, the
// nearest fragment, and on equal depth the earlier run's, which is the fragment one context
// drawing every point keeps. Same pixels.
// Steps the grid's rows [first_row, first_row + rows), whole 16-row groups of a grid
// `grid_width` wide, with the step program current (its other uniforms and bindings set), and
// makes the results visible to the draw.
void particle_step_rows(uint32_t program, int32_t grid_width, int32_t first_row, int32_t rows);
// One frame of the particles: what the step reads and writes, and the draw reads.
struct ParticleFrame {
    float ttime = 0, delta_time = 0, invocation = 0;
    uint32_t buffers[3] = {};  // storage bindings 4, 5, 6; the draw's vertex array is the first
    uint32_t curl_texture = 0, voronoi_texture = 0;  // the step's texture units 3 and 13
    // Image units 0, 1, 2 of the step; the draw reads position and colour on texture units 0, 1.
    uint32_t position_image = 0, state_image = 0, colour_image = 0;
};
// Makes the step program current with the frame's uniforms, buffers, textures and images
// bound, texture unit 13 left active: the same on every context.
void particle_step_bind(uint32_t program, const ParticleFrame& frame);
struct ParticleShareJob {
    // The draw program's shaders: each context links a program of its own from them, since
    // another context's uniform changes need not reach a program bound here.
    uint32_t vertex_shader = 0, fragment_shader = 0;
    float mvp[16] = {};
    ParticleFrame frame;
    int32_t count = 0;  // points
    int32_t batch = 1;
    ParticleDraw form = ParticleDraw::multi;
    // The particles' step, when each context takes its run's rows before drawing them (0: the
    // scene's context has stepped them all). Needs runs of whole 16-row groups (steps_split).
    uint32_t step_shader = 0;
    int32_t grid_width = 0;
};
class ParticleShare {
public:
    // Makes `contexts` shared contexts and their threads (core thread, the scene's context
    // current). False when the driver refuses one: then nothing is left.
    bool start(int32_t contexts);
    ParticleShare();
    ~ParticleShare();
    ParticleShare(const ParticleShare&) = delete;
    ParticleShare& operator=(const ParticleShare&) = delete;
    int32_t contexts() const { return static_cast<int32_t>(workers_.size()); }
    int32_t width() const;
    int32_t height() const;
    // Draws the job's points over the contexts and merges them into `merged` (width x height
    // BGRA words, bottom row first). Core thread; the caller has finished what the draw reads.
    // False when a context failed to draw (`merged` then holds nothing to use).
    bool draw(const ParticleShareJob& job);
    // Whether every context's run of `count` points in batches of `batch` is whole 16-row
    // groups of a grid `width` wide, so that each can step its own particles.
    bool steps_split(int32_t count, int32_t batch, int32_t width) const;
    // After a draw with a step: the points [first, end) of run `i`, and whether it was stepped.
    void run_points(int32_t i, int32_t count, int32_t batch, int32_t* first, int32_t* end) const;
    bool run_stepped(int32_t i) const;
    std::vector<uint32_t> merged;

private:
    struct Worker;
    void run(Worker& worker, int32_t index);
    // Waits until every context has read its picture back (false when one failed).
    bool all_read_back();
    void merge_rows(int32_t first, int32_t end);
    std::vector<std::unique_ptr<Worker>> workers_;
    // Counts the contexts that have read back this frame, so each can merge its band of rows
    // once all have; guarded by read_lock_.
    std::mutex read_lock_;
    // Held by a context while it links its copy of a program, and on through the first run of
    // its copy of the step program.
    std::mutex build_lock_;
    std::condition_variable read_wake_;
    int32_t read_back_ = 0, read_failed_ = 0;
    uint64_t frame_ = 0;  // frames handed out, guarded by read_lock_
};
constexpr int32_t PARTICLE_SHARE_CONTEXTS = 8;

// ---- the scenes ----
class Prototype_Part {
public:
    virtual void render_at(int32_t part, float show_time, float engine_time, float value1, float value2,
                           float value3, float value4) = 0;
    virtual void render_step(const double* dt, void* extra) = 0;
    virtual ~Prototype_Part();
    virtual void init(ShowPlayer& player) = 0;
    // Stops the threads the part draws with and gives back their GL contexts, while the window
    // they share with is still there; the part stays and starts them again when it next needs
    // them.
    virtual void end_threads() {}

    // Viewport of the output size, identity projection, texture and modelview matrices, 2D
    // textures off: how every part starts a frame.
    void shadowforest_viewport();
    // Reads the frame back into `pixels` (what the GL window holds of it) and unbinds `shaders`.
    void shadowforest_read_frame();

    std::vector<uint8_t> pixels;       // last read-back, out_width x out_height BGRA, bottom row first
    std::vector<uint8_t> held_pixels;  // the picture kept for the visual source in another slot
    ShaderSet shaders;                 // empty in the show: only used to unbind
    int32_t out_width = 0;
    int32_t out_height = 0;

protected:
    Prototype_Part();
};

// What the window schedule draws at a scene time.
enum class ShowRoutine : uint8_t {
    fractal1, effect1, effect2, normaltunnel, holetunnel, squaretunnel, effect3, plasma, plasma2, twirl, twirl2,
    particles, closing0, closing1, closing3, none,
};
// The window of `time` (seconds, the show time + 0.01): below 30 s fractal1, ... 500 s on none.
ShowRoutine show_schedule(double time);
const char* show_routine_name(ShowRoutine routine);

// The fixed uniforms of the full-screen scenes.
constexpr float SHOW_RESOLUTION[3] = {1280.0f, 720.0f, 0.0f};

class Part_ParticleShadowForest : public Prototype_Part {
public:
    Part_ParticleShadowForest();
    ~Part_ParticleShadowForest() override;
    void render_at(int32_t part, float show_time, float engine_time, float value1, float value2, float value3,
                   float value4) override;
    void render_step(const double* dt, void* extra) override;
    void init(ShowPlayer& player) override;
    void end_threads() override { particle_share.reset(); }

    void shadowforest_setup();
    void shadowforest_alloc_pixels();
    // Runs the routine of the window table for `time`; with none the frame is cleared.
    void shadowforest_draw(ShowRoutine routine);

    void shadowforest_fractal1();
    void shadowforest_effect1();
    void shadowforest_effect2();
    void shadowforest_normaltunnel();
    void shadowforest_holetunnel();
    void shadowforest_squaretunnel();
    void shadowforest_effect3();
    void shadowforest_plasma();
    void shadowforest_plasma2();
    void shadowforest_twirl();
    void shadowforest_twirl2();
    void shadowforest_closing(int32_t mode);
    void shadowforest_particles();

    // Pixel accessors of the read-back: x, y in GL's orientation (y = 0 is the bottom row),
    // the 32-bit value as the engine's frames hold it (blue in the low byte).
    uint32_t pixel_at(int32_t x, int32_t y) const;
    const uint32_t* frame_words() const { return reinterpret_cast<const uint32_t*>(pixels.data()); }

    ShaderProgram unused_programs[2];
    ShaderProgram prog_ssao, prog_particles, prog_twirl, prog_twirl2, prog_effect1, prog_effect2, prog_effect3,
        prog_plasma, prog_plasma2, prog_normaltunnel, prog_holetunnel, prog_squaretunnel, prog_fractal1;
    ShaderProgram unused_program_last;
    ParticleSystem particle_system;
    float delta_time = 0;
    float time = 0;
    float mouse[2] = {0, 0};
    ShaderProgram prog_new[4];
    float slider1 = 0;
    float slider2 = 0;

    ShowRoutine last_routine = ShowRoutine::none;  // what the last render drew
    ParticleDraw particle_draw = ParticleDraw::multi;
    int32_t particle_batch = PARTICLE_DRAW_BATCH;
    // Contexts the particle draw is split over; 0 draws every point on the scene's own.
    int32_t particle_contexts = PARTICLE_SHARE_CONTEXTS;
    std::unique_ptr<ParticleShare> particle_share;  // made at the first split draw
    bool particle_share_refused = false;            // the driver refused: drawn on the scene's own

private:
    // Clear, matrices, depth and blending off, the program current.
    void fullscreen_begin(const ShaderProgram& program);
    void set_uniform(const ShaderProgram& program, const char* name, float value);
    void set_common_uniforms(const ShaderProgram& program);
    void fullscreen_quad();
    void single_window_scene(const ShaderProgram& program, float scene_time, bool with_slider);
    void release_gl();
    // Draws the pass's points over particle_share into the back buffer; false when they are
    // to be drawn here (split off, or the driver refused it).
    // With a step shader, each context steps its run's particles first (the scene's has not).
    bool particle_points_shared(const float (&mvp)[16], const ParticleFrame& frame, uint32_t step_shader);
    // The split draw's contexts, made at the first use; null when the points draw here.
    ParticleShare* particle_share_ready();
};

// The engine time of the previous render_at (seconds).
extern float prev_engine_time;

// The scene's files, in the order setup builds them.
struct ShowProgramRow {
    ShaderProgram Part_ParticleShadowForest::*member;  // null for prog_new rows and the compute row
    int32_t new_index;                                 // prog_new entry, -1 otherwise
    const char* vertex;                                // null for the compute row
    const char* source;
};
constexpr int SHOW_PROGRAM_ROWS = 18;
extern const ShowProgramRow show_program_rows[SHOW_PROGRAM_ROWS];
constexpr const char* SHOW_CURL_FILE = "shaders/velocity.dat";
constexpr const char* SHOW_VORONOI_FILE = "shaders/voronoimap.bin";
