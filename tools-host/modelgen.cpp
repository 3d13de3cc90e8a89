// Model generator: the engine's ".3d" and 3DS models of the generated content, written
// below the generated folder given as the first argument:
//
//   pack/velmora/models/{cube,sphere,torus,logo,head}.3d
//   pack/velmora/models/{cube,sphere,torus,logo,head}.3ds   (stored raw, read in place)
//   pack/3dview/{cube,sphere,torus,logo,head,blob1,blob2}.3d and pack/3dview/torus.3ds: the
//       model viewer's models; the blobs are the sphere pushed out along two radial waves,
//       vertex for vertex, so a sequence can morph between the three
//   pack/spectrum/{sphere,geosph,pyramid}.3d: the spectrum source's shapes
//   pack/velmora/quimbo/quimbo.3d: the logo again, for the about screen
//   pack/demos/nadrel/{head,human_angle,human_angle2..4,head2,titles}.3ds: the extra 3D
//       source's model set, one object each
//   pack/gridconnect/grid.3d: an 11 x 11 grid 200 wide in the x-z plane
//
// Deterministic: the shapes come from fixed parameters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools-host/modelwriter.h"

namespace {
// The about screen sees its logo about 100 units away at a focal length of 4096 pixels: 4
// units stand about 160 pixels tall.
constexpr float QUIMBO_LOGO_HEIGHT = 4;

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "modelgen: cannot write %s\n", path.string().c_str());
    return false;
}

// The sphere with every vertex moved along its radius by a wave of the longitude and latitude.
ModelMesh radial_wave(const ModelMesh& sphere, float amount, int lobes, int bands) {
    ModelMesh m = sphere;
    for (size_t i = 0; i + 2 < m.positions.size(); i += 3) {
        const float x = m.positions[i], y = m.positions[i + 1], z = m.positions[i + 2];
        const float r = std::sqrt(x * x + y * y + z * z);
        if (r <= 0) continue;
        const float lon = std::atan2(z, x), lat = std::asin(std::clamp(y / r, -1.0f, 1.0f));
        const float f = 1.0f + amount * std::sin(float(lobes) * lon) * std::cos(float(bands) * lat);
        m.positions[i] = x * f, m.positions[i + 1] = y * f, m.positions[i + 2] = z * f;
    }
    return m;
}

// A square pyramid standing on the x-z plane, faces wound outwards.
ModelMesh pyramid(float half, float height) {
    ModelMesh m;
    m.name = "pyramid";
    const uint16_t a = m.add_vertex(-half, -height / 2, -half, 0, 0), b = m.add_vertex(half, -height / 2, -half, 1, 0);
    const uint16_t c = m.add_vertex(half, -height / 2, half, 1, 1), d = m.add_vertex(-half, -height / 2, half, 0, 1);
    const uint16_t top = m.add_vertex(0, height / 2, 0, 0.5f, 0.5f);
    m.add_face(a, b, c);
    m.add_face(a, c, d);
    m.add_face(a, top, b);
    m.add_face(b, top, c);
    m.add_face(c, top, d);
    m.add_face(d, top, a);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "pack" / "velmora" / "models";
    const struct {
        const char* name;
        std::vector<ModelMesh> meshes;
    } models[] = {
        {"cube", {model_cube(100)}},
        {"sphere", {model_sphere(100, 16, 24)}},
        {"torus", {model_torus(100, 35, 48, 24)}},
        {"logo", {model_logo(200, 40)}},
        {"head", model_head()},
    };
    bool ok = true;
    for (const auto& model : models) {
        ok = write_file(folder / (std::string(model.name) + ".3d"), model3d_file_bytes(model.meshes)) && ok;
        ok = write_file(folder / (std::string(model.name) + ".3ds"), model3ds_file_bytes(model.meshes)) && ok;
    }
    const std::filesystem::path pack = std::filesystem::path(argv[1]) / "pack";
    const ModelMesh sphere = model_sphere(100, 16, 24);
    const struct {
        const char* path;
        std::vector<ModelMesh> meshes;
    } viewer[] = {
        {"3dview/cube.3d", {model_cube(100)}},
        {"3dview/sphere.3d", {sphere}},
        {"3dview/blob1.3d", {radial_wave(sphere, 0.35f, 3, 2)}},
        {"3dview/blob2.3d", {radial_wave(sphere, 0.3f, 5, 3)}},
        {"3dview/torus.3d", {model_torus(100, 35, 48, 24)}},
        {"3dview/logo.3d", {model_logo(200, 40)}},
        {"3dview/head.3d", model_head()},
        // The spectrum source looks at its shapes from 125 units: a few units fill the frame.
        {"spectrum/sphere.3d", {model_sphere(8, 16, 24)}},
        {"spectrum/geosph.3d", {model_sphere(8, 10, 10)}},
        {"spectrum/pyramid.3d", {pyramid(6, 12)}},
        {"velmora/quimbo/quimbo.3d", {model_logo(QUIMBO_LOGO_HEIGHT, QUIMBO_LOGO_HEIGHT / 5)}},
    };
    for (const auto& model : viewer) ok = write_file(pack / model.path, model3d_file_bytes(model.meshes)) && ok;
    ok = write_file(pack / "3dview/torus.3ds", model3ds_file_bytes({model_torus(100, 35, 48, 24)})) && ok;
    for (auto [name, mesh] : extra3d_model_set()) {
        std::replace(name.begin(), name.end(), '\\', '/');
        ok = write_file(pack / name, model3ds_file_bytes({mesh})) && ok;
    }
    ok = write_file(pack / "gridconnect/grid.3d", model3d_file_bytes({model_grid(200, 10)})) && ok;
    return ok ? 0 : 1;
}
