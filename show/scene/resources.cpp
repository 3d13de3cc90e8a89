// The scene's resources: the curl field and Voronoi map textures, the particle buffers and
// images, and the program list that setup builds in order.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "platform/file_open.h"
#include "platform/gl.h"
#include "show/scene/scene.h"

using Scene = Part_ParticleShadowForest;

// Two halves meet in shadowforest_setup, which first loads the data textures, then builds the
// compute program with its buffers and images, and last walks this table for the vertex and
// fragment programs. The file readers touch no GL and hand back plain vectors, with zeros standing
// in for what could not be read, so the upload code has no failure path of its own. GL names end
// up in the ParticleSystem passed along, whose width and height must be set before its buffers and
// images are sized. Row 0 has to stay the compute row, since setup takes it by position.
const ShowProgramRow show_program_rows[SHOW_PROGRAM_ROWS] = {
    {nullptr, -1, nullptr, "shaders/ComputeShader1.cpp"},
    {&Scene::prog_particles, -1, "shaders/v_particles.cpp", "shaders/f_particles.cpp"},
    {&Scene::prog_normaltunnel, -1, "shaders/v_postprocess.cpp", "shaders/f_effect_normaltunnel.cpp"},
    {&Scene::prog_holetunnel, -1, "shaders/v_postprocess.cpp", "shaders/f_effect_holetunnel.cpp"},
    {&Scene::prog_squaretunnel, -1, "shaders/v_postprocess.cpp", "shaders/f_effect_squaretunnel.cpp"},
    {&Scene::prog_fractal1, -1, "shaders/v_postprocess.cpp", "shaders/f_effect_fractal1.cpp"},
    {&Scene::prog_twirl, -1, "shaders/v_postprocess.cpp", "shaders/f_effecttwirl.cpp"},
    {&Scene::prog_twirl2, -1, "shaders/v_postprocess.cpp", "shaders/f_effecttwirl2.cpp"},
    {&Scene::prog_plasma, -1, "shaders/v_postprocess.cpp", "shaders/f_effectplasma.cpp"},
    {&Scene::prog_plasma2, -1, "shaders/v_postprocess.cpp", "shaders/f_effectplasma2.cpp"},
    {&Scene::prog_effect1, -1, "shaders/v_postprocess.cpp", "shaders/f_effect1.cpp"},
    {&Scene::prog_effect2, -1, "shaders/v_postprocess.cpp", "shaders/f_effect2.cpp"},
    {&Scene::prog_effect3, -1, "shaders/v_postprocess.cpp", "shaders/f_effect3.cpp"},
    {&Scene::prog_ssao, -1, "shaders/v_postprocess.cpp", "shaders/f_postprocessSSAO.cpp"},
    {nullptr, 0, "shaders/v_postprocess.cpp", "shaders/f_effect_new0.cpp"},
    {nullptr, 1, "shaders/v_postprocess.cpp", "shaders/f_effect_new1.cpp"},
    {nullptr, 2, "shaders/v_postprocess.cpp", "shaders/f_effect_new2.cpp"},
    {nullptr, 3, "shaders/v_postprocess.cpp", "shaders/f_effect_new3.cpp"},
};

std::vector<float> curl_field_read(const char* path) {
    std::vector<float> field(CURL_FLOATS, 0.0f);
    FILE* file = file_read_stream(path);
    if (!file) {
        log_printf("> show < no curl field %s: the particles get a still field", path);
        return field;
    }
    const size_t got = std::fread(field.data(), 1, CURL_BYTES, file);
    std::fclose(file);
    if (got != CURL_BYTES) {
        // A part-read float would be garbage: everything from the first incomplete float is zero.
        const size_t whole = got - got % 4;
        // Reading 10 bytes, for example, gives whole = 8, so the two stray bytes of the third
        // float are cleared along with the rest of the field.
        std::memset(reinterpret_cast<uint8_t*>(field.data()) + whole, 0, CURL_BYTES - whole);
        log_printf("> show < curl field %s is short (%zu bytes): the rest is still", path, got);
    }
    return field;
}

// The map is reset first and its fields are filled only after all checks pass, so a refused file
// leaves the 1x1 zero map. The layout is two 32-bit sides, then the floats, in the machine's own
// byte order.
bool voronoi_map_parse(const uint8_t* data, size_t size, int32_t max_side, VoronoiMap& map) {
    map = VoronoiMap{};
    // Also keeps size - 8 below from wrapping round, as size_t is unsigned.
    if (size < 8) return false;
    int32_t w = 0, h = 0;
    std::memcpy(&w, data, 4);
    std::memcpy(&h, data + 4, 4);
    if (w < 1 || h < 1 || w > max_side || h > max_side) return false;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Whole floats are counted: a 2x3 map needs 8 + 24 = 32 bytes, and with 31 the test is 23 / 4
    // = 5 < 6, a refusal. Extra bytes at the end are ignored.
    if ((size - 8) / 4 < count) return false;
    map.width = w;
    map.height = h;
    map.values.resize(count);
    std::memcpy(map.values.data(), data + 8, count * 4);
    for (float& value : map.values) value *= 0.0001f;
    return true;
}

bool voronoi_map_read(const char* path, int32_t max_side, VoronoiMap& map) {
    map = VoronoiMap{};
    FILE* file = file_read_stream(path);
    if (!file) {
        log_printf("> show < no Voronoi map %s: a 1x1 zero map instead", path);
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    // The size test follows the insert, so the vector can pass the limit by up to one chunk; the
    // parser tolerates the surplus.
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        // Past the largest map any texture could hold nothing more is read.
        if (bytes.size() > 8 + size_t{4} * static_cast<size_t>(max_side) * static_cast<size_t>(max_side)) break;
    }
    std::fclose(file);
    if (voronoi_map_parse(bytes.data(), bytes.size(), max_side, map)) return true;
    log_printf("> show < Voronoi map %s unreadable: a 1x1 zero map instead", path);
    return false;
}

void particle_textures_load(ParticleSystem& system, std::string curl_file, std::string voronoi_file) {
    {
        // The inner block frees this 50 MB vector before the Voronoi map is read; glTexImage3D has
        // copied the data by then.
        const std::vector<float> field = curl_field_read(curl_file.c_str());
        glGenTextures(1, &system.curl_texture);
        glBindTexture(GL_TEXTURE_3D, system.curl_texture);
        glTexImage3D(GL_TEXTURE_3D, 0, GL_RGB16F, CURL_W, CURL_H, CURL_D, 0, GL_RGB, GL_FLOAT, field.data());
        // Only level 0 is uploaded, and the default minifying filter expects mipmaps, so without
        // this the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_MIRRORED_REPEAT);
    }
    GLint max_side = 1;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_side);
    VoronoiMap map;
    // The result can be ignored because a failed read still leaves a valid 1x1 map to upload.
    voronoi_map_read(voronoi_file.c_str(), max_side, map);
    glGenTextures(1, &system.voronoi_texture);
    glBindTexture(GL_TEXTURE_2D, system.voronoi_texture);
    // Rows are tightly packed floats. With an alignment of 8, a map 3 wide would have its 12-byte
    // rows read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16F, map.width, map.height, 0, GL_RED, GL_FLOAT, map.values.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
}

namespace {
// Allocates storage without contents, and leaves the texture bound both to the active texture unit
// and, for shader writes, to the given image unit.
void make_image(uint32_t& image, int32_t width, int32_t height, GLuint unit) {
    glGenTextures(1, &image);
    glBindTexture(GL_TEXTURE_2D, image);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindImageTexture(unit, image, 0, GL_FALSE, 0, GL_WRITE_ONLY, GL_RGBA32F);
}
}  // namespace

void compute_shader_load(ParticleSystem& system, std::string compute_file) {
    compute_program_build(system, compute_file);
    // The cast comes first so the product is formed in GLsizeiptr; a 1024 x 1024 grid gives
    // 16,777,216 bytes per buffer, 16 per particle.
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(system.width) * system.height * 16;
    for (uint32_t& buffer : system.particle_buffers) {
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
        glBufferData(GL_SHADER_STORAGE_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
    }
    glActiveTexture(GL_TEXTURE8);
    make_image(system.position_image, system.width, system.height, 0);
    // Both remaining images are made on this unit, so the colour image replaces the state image as
    // its 2D texture. Image units 0, 1 and 2 are separate bindings and keep all three.
    glActiveTexture(GL_TEXTURE9);
    make_image(system.state_image, system.width, system.height, 1);
    make_image(system.colour_image, system.width, system.height, 2);
}

// The destination must have room for the smaller of count and the grid's records, times 16 bytes.
// It is left untouched when mapping fails or count is not positive.
void particle_readback(ParticleSystem& system, void* destination, int32_t count) {
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, system.particle_buffers[0]);
    const void* mapped = glMapBuffer(GL_SHADER_STORAGE_BUFFER, GL_READ_ONLY);
    const int64_t records = int64_t{system.width} * system.height;
    // Testing count > 0 keeps a negative value from becoming a huge size_t, and the minimum keeps
    // the copy inside the buffer: asking for 2,000,000 records of a 1024 x 1024 grid copies
    // 1,048,576.
    if (mapped && count > 0) std::memcpy(destination, mapped, static_cast<size_t>(std::min<int64_t>(count, records)) * 16);
    if (mapped) glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
}

void Part_ParticleShadowForest::shadowforest_setup() {
    particle_textures_load(particle_system, SHOW_CURL_FILE, SHOW_VORONOI_FILE);
    compute_shader_load(particle_system, show_program_rows[0].source);
    // Starts at 1 because row 0 has neither a member nor a usable new_index; here it would index
    // prog_new at -1.
    for (int i = 1; i < SHOW_PROGRAM_ROWS; ++i) {
        const ShowProgramRow& row = show_program_rows[i];
        ShaderProgram& program = row.member ? this->*row.member : prog_new[row.new_index];
        show_shader_load(program, row.vertex, row.source);
    }
}
