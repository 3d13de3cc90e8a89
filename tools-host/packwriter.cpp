// The build's pack writer: packs content trees into "velmora.dat" and appends the same pack
// to a copy of the linked program.
//
//   velmora_packwriter --exe IN --out-exe OUT --out-dat DAT [--raw-list FILE] TREE...
//
// Every file below a TREE becomes one entry; its path below the tree, lower-cased and with
// '/' turned into '\', is the entry's name. Files and folders whose name starts with '.'
// are skipped. A name found in two trees fails the build, as do more than
// DATAPACK_MAX_ENTRIES entries and a pack over 2 GB.
//
// Entries are stored as compressed blocks, except those whose readers read straight from
// the pack file through a handle, which are stored raw:
//   - JPEG pictures (they start with FF D8 FF),
//   - TrueType and OpenType fonts (00 01 00 00, "true", "OTTO" or "ttcf"),
//   - 3DS models (every ".3ds" name, and any file that is one main chunk 4D 4D),
//   - every name matched by a pattern of the raw list (one fnmatch pattern a line over the
//     entry name, e.g. "velmora\launcher\*.txt"; '#' starts a comment line): the text
//     lists that are read line by line through open_data_file.
// OUT is IN with the pack appended, written anew from IN each time (never appended twice).
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::string exe, out_exe, out_dat, raw_list;
    std::vector<std::string> trees;
};

bool read_file(const fs::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes next to `path` and renames, so a failed run never leaves half a file.
bool write_file(const fs::path& path, const std::vector<uint8_t>& head, const std::vector<uint8_t>& tail) {
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
        if (!out.good()) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

bool read_raw_list(const std::string& path, std::vector<std::string>& patterns) {
    if (path.empty()) return true;
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        patterns.push_back(path_lower(line));
    }
    return true;
}

bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--exe") {
            if (!value(options.exe)) return false;
        } else if (arg == "--out-exe") {
            if (!value(options.out_exe)) return false;
        } else if (arg == "--out-dat") {
            if (!value(options.out_dat)) return false;
        } else if (arg == "--raw-list") {
            if (!value(options.raw_list)) return false;
        } else if (arg.starts_with("--")) {
            return false;
        } else {
            options.trees.push_back(arg);
        }
    }
    return !options.out_dat.empty() && options.exe.empty() == options.out_exe.empty();
}

bool hidden(const fs::path& relative) {
    for (const fs::path& part : relative)
        if (part.string().starts_with(".")) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--exe IN --out-exe OUT] --out-dat DAT [--raw-list FILE] TREE...\n",
                     argc > 0 ? argv[0] : "velmora_packwriter");
        return 2;
    }
    std::vector<std::string> raw_patterns;
    if (!read_raw_list(options.raw_list, raw_patterns)) {
        std::fprintf(stderr, "packwriter: can't read the raw list %s\n", options.raw_list.c_str());
        return 1;
    }

    std::vector<DatapackInput> entries;
    for (const std::string& tree : options.trees) {
        if (!fs::is_directory(tree)) continue;  // a tree nobody has filled yet
        std::vector<fs::path> files;
        for (const auto& item : fs::recursive_directory_iterator(tree))
            if (item.is_regular_file() && !hidden(fs::relative(item.path(), tree))) files.push_back(item.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            DatapackInput entry;
            std::string name = path_lower(fs::relative(file, tree).generic_string());
            std::replace(name.begin(), name.end(), '/', '\\');
            entry.name = name;
            if (!read_file(file, entry.bytes)) {
                std::fprintf(stderr, "packwriter: can't read %s\n", file.c_str());
                return 1;
            }
            entry.raw = datapack_stored_raw(name, entry.bytes);
            for (const std::string& pattern : raw_patterns)
                if (fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0) entry.raw = true;
            entries.push_back(std::move(entry));
        }
    }

    std::vector<uint8_t> pack;
    std::string error;
    if (!datapack_build(entries, pack, &error)) {
        std::fprintf(stderr, "packwriter: %s\n", error.c_str());
        return 1;
    }
    if (!write_file(options.out_dat, {}, pack)) {
        std::fprintf(stderr, "packwriter: can't write %s\n", options.out_dat.c_str());
        return 1;
    }
    if (!options.exe.empty()) {
        std::vector<uint8_t> program;
        struct stat info {};
        if (!read_file(options.exe, program) || stat(options.exe.c_str(), &info) != 0) {
            std::fprintf(stderr, "packwriter: can't read %s\n", options.exe.c_str());
            return 1;
        }
        if (!write_file(options.out_exe, program, pack) || chmod(options.out_exe.c_str(), info.st_mode & 07777) != 0) {
            std::fprintf(stderr, "packwriter: can't write %s\n", options.out_exe.c_str());
            return 1;
        }
    }
    const auto raw = std::count_if(entries.begin(), entries.end(), [](const DatapackInput& e) { return e.raw; });
    std::printf("packwriter: %zu entries (%td raw), %zu bytes\n", entries.size(), raw, pack.size());
    return 0;
}
