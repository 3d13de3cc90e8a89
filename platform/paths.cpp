// Name rules shared by the file layers.
#include "platform/paths.h"

std::string path_lower(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string path_to_disk(std::string_view name) {
    std::string out = path_lower(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool path_is_confined(std::string_view name) {
    if (name.empty()) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    if (name.find(':') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string path_join(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    const char last = out.back();
    if (last != '/' && last != '\\') out += (out.find('/') != std::string::npos) ? '/' : '\\';
    out += name;
    return out;
}
