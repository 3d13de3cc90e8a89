// Per-module list files: loading through the data pack and writing under "dat/".
#include "data/confman_files.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/ini.h"
#include "core/log.h"
#include "data/files.h"

int confman_open(ConfmanDesc& desc) {
    const char* key = desc.config_key;
    bool configured = key && ini_has_value(key) == 1;
    for (;;) {
        std::string path = desc.folder ? desc.folder : "";
        path += configured ? std::string(ini_get_str(key)) : desc.default_file;
        char* text = nullptr;
        const int32_t size = load_file(path.c_str(), &text, false);
        if (size >= 0) {
            desc.buffer.assign(text, text + size);
            free_file(text, size);
            desc.size = size;
            confman_open_buffer(desc);
            return 1;
        }
        desc.size = -1;
        if (configured) {
            log_printf("%s: can't open config: %s defined by '%s'", desc.name, path.c_str(), key);
            configured = false;
            continue;
        }
        log_printf("%s: can't open default config: %s", desc.name, path.c_str());
        return 0;
    }
}

namespace {

// One column as text. Types that the reader ignores get a placeholder so that the columns
// after them stay in place.
std::string column_text(const ConfmanField& field, bool first) {
    switch (field.type) {
        case CONFMAN_BYTE:
            if (auto p = std::get_if<uint8_t*>(&field.destination); p && *p) return std::to_string(unsigned{**p});
            return "0";
        case CONFMAN_INT:
            if (auto p = std::get_if<int32_t*>(&field.destination); p && *p) return std::to_string(**p);
            return "0";
        case CONFMAN_KEY:
            if (auto p = std::get_if<char*>(&field.destination); p && *p) return std::string(1, **p);
            return "";
        case CONFMAN_TEXT:
            if (auto p = std::get_if<std::string*>(&field.destination); p && *p) {
                // Only a column after the first may be quoted to hold blanks.
                if (!first && (*p)->find(' ') != std::string::npos) return "\"" + **p + "\"";
                return **p;
            }
            return "";
        case CONFMAN_WORD:
            if (auto p = std::get_if<std::string*>(&field.destination); p && *p) return **p;
            return "";
        default:
            return "0";
    }
}

}  // namespace

bool confman_save_list(ConfmanDesc& desc, ConfmanField* fields, int32_t count,
                       const std::function<void(int32_t index)>& fill) {
    std::string path = desc.folder ? desc.folder : "";
    if (!path.empty() && path.back() != '\\') path += '\\';
    path += desc.default_file;
    AtomicFile out;  // the earlier list stays until the new one is whole
    if (!data_save_open(out, path.c_str(), true)) {
        log_printf("confman: error saving config %s to file %s: %s", desc.name, desc.default_file.c_str(),
                   atomic_reason(out).c_str());
        note_save_failure();
        return false;
    }
    bool ok = true;
    for (int32_t index = 0; index < count && ok; ++index) {
        if (fill) fill(index);
        std::string line;
        for (const ConfmanField* field = fields; field && field->type != CONFMAN_END; ++field) {
            if (field != fields) line += ' ';
            line += column_text(*field, field == fields);
        }
        line += "\r\n";
        ok = atomic_write(out, line.data(), line.size());
    }
    if (ok && atomic_commit(out)) return true;
    atomic_abort(out);
    log_printf("confman: error saving config %s to file %s: %s", desc.name, desc.default_file.c_str(),
               atomic_reason(out).c_str());
    note_save_failure();
    return false;
}
