// Program entry: command line, configuration and start banner.
#include <cstring>

#include "app/app.h"
#include "core/ini.h"
#include "core/log.h"
#include "data/datapack.h"

int app_main(int argc, char** argv) {
    bool windowed = false, second_display = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "0") || !std::strcmp(argv[i], "win")) windowed = true;
        if (!std::strcmp(argv[i], "2")) second_display = true;
        if (!std::strcmp(argv[i], "1") || !std::strcmp(argv[i], "fs")) second_display = false;
    }
    log_open_file("velmora.log");
    // A pack that is there but fails its checks ends the run; no pack at all is allowed.
    if (datapack_open("/proc/self/exe") != 0) {
        log_line("Quimbo Velmora 1.0 linux: FATAL: DONT MESS WITH QUIMBO DATAPACK - LEET THE RITES");
        log_close_file();
        return 1;
    }
    ini_load("velmora.ini", windowed, second_display);
    ini_add_line("%config=velmora.ini");
    log_banner();
    log_close_file();
    return 0;
}
