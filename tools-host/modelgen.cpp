// Model generator: the engine's ".3d" and 3DS models of the generated content, written
// below the generated folder given as the first argument:
//
//   pack/velmora/models/{cube,sphere,torus,logo,head}.3d
//   pack/velmora/models/{cube,sphere,torus,logo,head}.3ds   (stored raw, read in place)
//
// Deterministic: the shapes come from fixed parameters.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools-host/modelwriter.h"

namespace {

bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "modelgen: cannot write %s\n", path.string().c_str());
    return false;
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
    return ok ? 0 : 1;
}
